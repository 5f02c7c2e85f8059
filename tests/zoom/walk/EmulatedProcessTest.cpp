// The test build of the program run as a process of its own, as the benchmarks and a developer run it.

#include <gtest/gtest.h>

#include "cmn/app/QuitSignals.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

// After the other headers: Xlib defines macros (None, Bool, Status) that clash with their names.
#include "support/ProcessWindows.h"
#include "support/WindowManager.h"
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <optional>
#include <csignal>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** How long the program, a process of its own, is given to end by itself or to take what the test hands it
    (a file, a signal): room for a busy machine and the sanitizers, whose leak check runs at the end. The
    waits end with the event; a hang is what they catch. */
constexpr int endsWithinMs = 60000;
constexpr int takesWithinMs = 30000;

/** The processes whose parent is the pid. */
juce::Array<int> childrenOf (pid_t pid)
{
    juce::Array<int> children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() > 2 && fields[2].getIntValue() == (int)pid)
            children.add (entry.getFile().getFileName().getIntValue());
    }

    return children;
}

bool isRunning (int pid)
{
    // A zombie is a process that has ended, waiting only for its parent to read its status.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isNotEmpty() && ! stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWith ("Z");
}

/** Asks the process's main window (its largest) to close, as a click on the window manager's close button
    does. Returns the number of windows asked. */
int closeWindowsOf (pid_t pid)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;

    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    const auto windows = kz::test::viewableWindowsOf (display, pid, pidAtom);
    const auto area = [] (const kz::test::ProcessWindow& w) { return (long)w.attributes.width * w.attributes.height; };
    const auto main = std::max_element (windows.begin(), windows.end(),
                                        [&] (const auto& a, const auto& b) { return area (a) < area (b); });
    int asked = 0;

    if (main != windows.end())
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = main->window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)deleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, main->window, False, NoEventMask, &event);
        ++asked;
    }

    XFlush (display);
    XCloseDisplay (display);
    return asked;
}

/** The test build started on user folders of its own with the given emulated pedals, opening the first;
    it writes the ready file once every cell of that pedal is read. */
struct EmulatedRun
{
    explicit EmulatedRun (const juce::String& pedalList)
        : pedals{ "KZ_EMULATED_PEDALS", pedalList }
    {
    }

    const juce::File binary = kz::test::builtProgram ("KestrumZoomEmulated");
    kz::test::ScopedConfigHome config;
    kz::test::TempFolder runtime, dataHome, scratch;
    kz::test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", runtime.get() };
    kz::test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", dataHome.get() };
    kz::test::ScopedEnvironment pedals;
    kz::test::ScopedEnvironment open{ "KZ_EMULATED_OPEN", juce::String ("first") };
    const juce::File ready = scratch.get().getChildFile ("ready");
    kz::test::ScopedEnvironment readyVariable{ "KZ_EMULATED_READY_FILE", ready };
};

/** A value of the settings file on disk, or "(no settings file)". */
juce::String storedSetting (const kz::test::ScopedConfigHome& config, const juce::String& key)
{
    const auto settings = juce::parseXML (config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg"));
    if (settings == nullptr)
        return "(no settings file)";

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");

    return {};
}

/** The exit report shows the pedal put in edit mode while the program ran and taken out of it on the way out. */
void expectPedalLeftEditMode (const juce::File& report)
{
    const auto lines = juce::StringArray::fromLines (report.loadFileAsString());
    EXPECT_TRUE (lines.contains ("pedal 0 edit-mode off")) << lines.joinIntoString ("\n");
    juce::StringArray editModeMessages;
    for (auto& line : lines)
    {
        const auto bytes = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("sent ", false, false), " ", {});
        if (line.startsWith ("sent ") && bytes.size() == 6 && bytes[0] == "F0" && bytes[1] == "52" &&
            (bytes[4] == "50" || bytes[4] == "51"))
            editModeMessages.add (bytes[4]);
    }
    EXPECT_TRUE (editModeMessages.contains ("50")) << editModeMessages.joinIntoString (" ");
    EXPECT_EQ (editModeMessages[editModeMessages.size() - 1], "51") << editModeMessages.joinIntoString (" ");
}

/** Ends a process that is still running and reaps it. */
void killIfRunning (pid_t pid, int code)
{
    if (code < 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

/** Signals as desktop events send them: each after the one before by the gap. */
struct SignalCase
{
    const char* event;
    std::vector<int> signals;
    int gapMs;
};

void PrintTo (const SignalCase& signalCase, std::ostream* out) { *out << signalCase.event; }

class EmulatedProgramSignals : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P (EmulatedProgramSignals, QuitAsTheCloseButtonDoesSavingTheSettingsAndFreeingThePedal)
{
    const auto& signalCase = GetParam();
    EmulatedRun run ("zg3n");
    const auto &binary = run.binary, &ready = run.ready;
    const auto& config = run.config;
    const auto& scratch = run.scratch;
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    const auto report = scratch.get().getChildFile ("report");
    kz::test::ScopedEnvironment reportVariable{ "KZ_EMULATED_EXIT_REPORT", report };
    kz::test::ScopedEnvironment changeVariable{ "KZ_EMULATED_SETTING_FILE", scratch.get().getChildFile ("change") };

    const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
    ASSERT_GT (pid, 0);
    const auto readyInTime = kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
    EXPECT_TRUE (readyInTime && ready.existsAsFile());

    // A preference changed while the program runs; the settings file saves it a few seconds later, so
    // the signals come before that.
    const auto change = scratch.get().getChildFile ("change");
    change.replaceWithText ("backup.name.template=%dev signalled");
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! change.existsAsFile(); }, takesWithinMs))
        << "the change was taken";

    for (size_t i = 0; i < signalCase.signals.size(); ++i)
    {
        if (i > 0)
            ::usleep ((useconds_t)signalCase.gapMs * 1000);
        ::kill (pid, signalCase.signals[i]);
    }

    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);

    EXPECT_EQ (code, 0) << "the program quits by itself with status 0";

    EXPECT_EQ (storedSetting (config, "backup.name.template"), "%dev signalled")
        << "the settings file holds the change";
    expectPedalLeftEditMode (report);
}

INSTANTIATE_TEST_SUITE_P (DesktopEvents, EmulatedProgramSignals,
                          ::testing::Values (SignalCase{ "shutdown", { SIGTERM }, 0 },
                                             SignalCase{ "logout", { SIGTERM, SIGHUP }, 5 },
                                             SignalCase{ "closedTerminal", { SIGHUP, SIGHUP }, 5 },
                                             SignalCase{ "ctrlCTwiceQuickly", { SIGINT, SIGINT }, 20 }),
                          [] (const ::testing::TestParamInfo<SignalCase>& info)
                          { return std::string (info.param.event); });

/** The pedal's memory as the test build writes it: each cell's image, in cell order. */
std::vector<juce::String> readPedalMemory (const juce::File& file)
{
    std::vector<juce::String> cells;
    for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.isNotEmpty())
            cells.push_back (line.fromFirstOccurrenceOf (" ", false, false));
    return cells;
}

std::vector<juce::String> sorted (std::vector<juce::String> cells)
{
    std::sort (cells.begin(), cells.end());
    return cells;
}

TEST (EmulatedProgram, CtrlCPressedAgainDuringAPatchMoveEndsTheProgramOnlyBetweenTwoExchanges)
{
    EmulatedRun run ("zg3n");
    const auto &binary = run.binary, &ready = run.ready;
    const auto& scratch = run.scratch;
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    const auto memory = scratch.get().getChildFile ("memory");
    const auto move = scratch.get().getChildFile ("move");
    kz::test::ScopedEnvironment memoryVariable{ "KZ_EMULATED_MEMORY_FILE", memory };
    kz::test::ScopedEnvironment moveVariable{ "KZ_EMULATED_MOVE_FILE", move };
    // Slow enough that moving a patch 40 places takes far longer than the two signals.
    kz::test::ScopedEnvironment latency{ "KZ_EMULATED_LATENCY_MS", juce::String (200) };

    const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
    ASSERT_GT (pid, 0);
    const auto readyInTime = kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
    ASSERT_TRUE (readyInTime && ready.existsAsFile());

    const auto before = readPedalMemory (memory);
    ASSERT_GT (before.size(), 40u);
    const auto patches = sorted (before);

    // The patch at the first position goes to position 40: 40 exchanges of two stores each.
    move.replaceWithText ("40");
    const auto moving = kz::test::waitUntil ([&] { return readPedalMemory (memory) != before; }, takesWithinMs);
    ASSERT_TRUE (moving) << "the move reached the pedal";

    ::kill (pid, SIGINT);
    const auto firstAt = juce::Time::getMillisecondCounter();
    juce::Thread::sleep (4000);
    ASSERT_TRUE (isRunning (pid)) << "a first Ctrl+C waits for the move";

    // The second Ctrl+C lands between the two stores of an exchange: one patch is on the pedal twice and
    // the one it displaced nowhere, until the second store.
    const auto halfDone = kz::test::waitUntil (
        [&]
        {
            const auto now = readPedalMemory (memory);
            return now.size() == before.size() && sorted (now) != patches;
        },
        takesWithinMs);
    ASSERT_TRUE (halfDone);
    ASSERT_GT (juce::Time::getMillisecondCounter() - firstAt, 4000u);
    ASSERT_TRUE (isRunning (pid)) << "the move still runs";
    ::kill (pid, SIGINT);
    const auto secondAt = juce::Time::getMillisecondCounter();

    // A forced end waits for the exchange under way, and at most the step limit; the rest of the move
    // would take many seconds more. The room beyond the limit is for a busy machine.
    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);
    EXPECT_EQ (code, cmn::QuitSignals::exitStatusFor (SIGINT)) << "a forced end";
    EXPECT_LT (juce::Time::getMillisecondCounter() - secondAt, cmn::QuitSignals::stepWaitLimitSeconds * 1000 + 5000)
        << "within the wait for one exchange";

    const auto after = readPedalMemory (memory);
    EXPECT_NE (after, before) << "the move had begun";
    EXPECT_TRUE (sorted (after) == patches) << "every patch that was on the pedal is there exactly once";
}

TEST (EmulatedProgram, ReadsEveryCellOfTheFirstPedalAndEndsCleanlyWhenItsWindowIsClosed)
{
    EmulatedRun run ("zg3n,Ms50g");
    const auto &binary = run.binary, &ready = run.ready;
    const auto& config = run.config;
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
    ASSERT_GT (pid, 0);

    const auto readyInTime = kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
    EXPECT_TRUE (readyInTime && ready.existsAsFile()) << "every cell of the opened pedal read";

    // Whatever the program started of its own goes with it.
    const auto children = childrenOf (pid);

    int asked = 0;
    kz::test::waitUntil ([&] { return (asked = closeWindowsOf (pid)) > 0 || ! isRunning (pid); }, takesWithinMs);
    EXPECT_GT (asked, 0) << "the program's window was found";

    const int code = kz::test::waitForExit (pid, endsWithinMs);
    if (code < 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    EXPECT_EQ (code, 0) << "the program ends by itself with status 0";
    EXPECT_FALSE (isRunning (pid));
    for (auto child : children)
        EXPECT_TRUE (kz::test::waitUntil ([&] { return ! isRunning (child); }, endsWithinMs))
            << "process " << child << " left behind";

    // The settings were written on the way out.
    EXPECT_TRUE (config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg").existsAsFile());
}
/** The boxes the test build noted ("shown|<title>|<buttons...>", "closed|<title>"). */
juce::StringArray boxLog (const juce::File& log)
{
    return juce::StringArray::fromLines (log.loadFileAsString().trim());
}

bool isQuitQuestion (const juce::String& line)
{
    const auto fields = juce::StringArray::fromTokens (line, "|", {});
    return fields[0] == "shown" && fields.contains ("Yes") && fields.contains ("Discard changes");
}

int countQuitQuestions (const juce::File& log)
{
    int count = 0;
    for (auto& line : boxLog (log))
        count += isQuitQuestion (line) ? 1 : 0;
    return count;
}

/** How a quit is asked for. */
enum class QuitBy
{
    closeButton,
    ctrlC
};

void askToQuit (pid_t pid, QuitBy by)
{
    if (by == QuitBy::closeButton)
        EXPECT_EQ (closeWindowsOf (pid), 1) << "the main window was found";
    else
        ::kill (pid, SIGINT);
}

/** The test build with its box log and answer file, its pedal's memory on disk and a name typed on request. */
struct WatchedRun : EmulatedRun
{
    WatchedRun()
        : EmulatedRun ("zg3n")
    {
    }

    const juce::File memory = scratch.get().getChildFile ("memory");
    const juce::File boxes = scratch.get().getChildFile ("boxes");
    const juce::File answer = scratch.get().getChildFile ("answer");
    const juce::File rename = scratch.get().getChildFile ("rename");
    const juce::File report = scratch.get().getChildFile ("report");
    const juce::File change = scratch.get().getChildFile ("change");
    const juce::File select = scratch.get().getChildFile ("select");
    kz::test::ScopedEnvironment memoryVariable{ "KZ_EMULATED_MEMORY_FILE", memory };
    kz::test::ScopedEnvironment boxesVariable{ "KZ_EMULATED_BOX_LOG", boxes };
    kz::test::ScopedEnvironment answerVariable{ "KZ_EMULATED_ANSWER_FILE", answer };
    kz::test::ScopedEnvironment renameVariable{ "KZ_EMULATED_RENAME_FILE", rename };
    kz::test::ScopedEnvironment reportVariable{ "KZ_EMULATED_EXIT_REPORT", report };
    kz::test::ScopedEnvironment changeVariable{ "KZ_EMULATED_SETTING_FILE", change };
    kz::test::ScopedEnvironment selectVariable{ "KZ_EMULATED_SELECT_FILE", select };

    /** Starts the program and waits until every cell of the pedal is read; 0 when it did not get there. What
        the program writes to its standard error goes into the file, when one is given. */
    pid_t start (const juce::File& standardError = {})
    {
        if (! binary.existsAsFile())
            return 0;
        // A user who has seen the quick-start guide and has made a backup: neither the guide nor the
        // reminder to make a backup stands in front of the question.
        const auto folder = config.get().getChildFile ("Kestrum Zoom");
        folder.createDirectory();
        folder.getChildFile ("Kestrum Zoom.cfg")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"plim.dont.show.quick.start\" val=\"1\"/>\n"
                              "  <VALUE name=\"have.any.backup\" val=\"1\"/>\n</PROPERTIES>\n");
        const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() }, standardError);
        if (pid <= 0)
            return 0;
        kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
        if (! ready.existsAsFile())
        {
            killIfRunning (pid, -1);
            return 0;
        }
        return pid;
    }

    /** Types a new name into the shown patch's name field: an edit the program has not stored. Returns once
        the window shows the patch as changed. */
    bool editTheShownPatch (const juce::String& name)
    {
        rename.replaceWithText (name);
        return kz::test::waitUntil ([&] { return ! rename.existsAsFile(); }, takesWithinMs);
    }

    /** Changes a preference, which the settings file saves only seconds later (or at the end). */
    bool changeASetting()
    {
        change.replaceWithText ("backup.name.template=%dev quit");
        return kz::test::waitUntil ([&] { return ! change.existsAsFile(); }, takesWithinMs);
    }
};

class EmulatedProgramQuitDuringAMove : public ::testing::TestWithParam<QuitBy>
{
};

TEST_P (EmulatedProgramQuitDuringAMove, EndsWithoutAQuestionOnceTheMoveHasEnded)
{
    WatchedRun run;
    kz::test::ScopedEnvironment latency{ "KZ_EMULATED_LATENCY_MS", juce::String (200) };
    const auto move = run.scratch.get().getChildFile ("move");
    kz::test::ScopedEnvironment moveVariable{ "KZ_EMULATED_MOVE_FILE", move };
    const pid_t pid = run.start();
    ASSERT_GT (pid, 0) << run.binary.getFullPathName();

    const auto before = readPedalMemory (run.memory);
    constexpr int target = 6;
    ASSERT_GT (before.size(), (size_t)target);
    // The shown patch, at the first position, goes to the target; the ones between move up one place.
    auto moved = before;
    std::rotate (moved.begin(), moved.begin() + 1, moved.begin() + target + 1);

    move.replaceWithText (juce::String (target));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return readPedalMemory (run.memory) != before; }, takesWithinMs))
        << "the move reached the pedal";
    askToQuit (pid, GetParam());

    // The progress box goes only when the move has ended.
    std::vector<juce::String> memoryWhenTheBoxWent;
    kz::test::waitUntil (
        [&]
        {
            if (memoryWhenTheBoxWent.empty() && boxLog (run.boxes).contains ("closed|Moving patch..."))
                memoryWhenTheBoxWent = readPedalMemory (run.memory);
            return ! isRunning (pid);
        },
        60000);
    const int code = kz::test::waitForExit (pid, 1000);
    killIfRunning (pid, code);

    EXPECT_EQ (code, 0) << "the quit went on after the move";
    EXPECT_EQ (countQuitQuestions (run.boxes), 0) << boxLog (run.boxes).joinIntoString ("\n");
    EXPECT_TRUE (readPedalMemory (run.memory) == moved) << "the move ended whole, every patch once";
    EXPECT_TRUE (memoryWhenTheBoxWent == moved) << "the progress box stayed until the move had ended";
}

INSTANTIATE_TEST_SUITE_P (DesktopEvents, EmulatedProgramQuitDuringAMove,
                          ::testing::Values (QuitBy::closeButton, QuitBy::ctrlC),
                          [] (const ::testing::TestParamInfo<QuitBy>& info)
                          { return std::string (info.param == QuitBy::closeButton ? "closeButton" : "ctrlC"); });

/** A quit asked for with an edit not yet stored, and how the question (if any) is met. */
struct UnsavedEditCase
{
    const char* event;
    /** How the quit is asked for first; none: only the signals below. */
    std::optional<QuitBy> askFirst;
    /** Sent once the question is on screen (or at once without askFirst), each 5 ms after the one before. */
    std::vector<int> signals;
    /** The button clicked instead, when no signals. */
    const char* answer;
    /** True when the edit ends on the pedal (stored), false when the pedal's memory stays as it was. */
    bool stored;
};

void PrintTo (const UnsavedEditCase& editCase, std::ostream* out) { *out << editCase.event; }

class EmulatedProgramUnsavedEdit : public ::testing::TestWithParam<UnsavedEditCase>
{
};

TEST_P (EmulatedProgramUnsavedEdit, QuitsWithStatusZeroSettingsSavedAndThePedalFreed)
{
    const auto& editCase = GetParam();
    WatchedRun run;
    const pid_t pid = run.start();
    ASSERT_GT (pid, 0) << run.binary.getFullPathName();

    const auto before = readPedalMemory (run.memory);
    ASSERT_TRUE (run.changeASetting());
    ASSERT_TRUE (run.editTheShownPatch ("QuitTest"));

    if (editCase.askFirst)
    {
        askToQuit (pid, *editCase.askFirst);
        kz::test::waitUntil ([&] { return countQuitQuestions (run.boxes) == 1 || ! isRunning (pid); }, takesWithinMs);
        ASSERT_EQ (countQuitQuestions (run.boxes), 1)
            << "the question is asked" << (isRunning (pid) ? "" : " (the program ended without it)") << ": "
            << boxLog (run.boxes).joinIntoString ("\n");
        juce::Thread::sleep (300);
        ASSERT_TRUE (isRunning (pid)) << "the question waits for its answer";
    }

    if (editCase.signals.empty())
        run.answer.replaceWithText (editCase.answer);
    for (size_t i = 0; i < editCase.signals.size(); ++i)
    {
        if (i > 0)
            ::usleep (5000);
        ::kill (pid, editCase.signals[i]);
    }

    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);
    EXPECT_EQ (code, 0) << "the program quits by itself with status 0";
    EXPECT_EQ (countQuitQuestions (run.boxes), editCase.askFirst ? 1 : 0) << boxLog (run.boxes).joinIntoString ("\n");

    EXPECT_EQ (storedSetting (run.config, "backup.name.template"), "%dev quit") << "the settings were saved";
    expectPedalLeftEditMode (run.report);

    const auto after = readPedalMemory (run.memory);
    ASSERT_EQ (after.size(), before.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.push_back (i);

    if (editCase.stored)
    {
        ASSERT_EQ (changed.size(), 1u) << "only the edited patch is stored";
        const auto name = juce::String ("QuitTest");
        EXPECT_TRUE (
            after[changed[0]].containsIgnoreCase (juce::String::toHexString (name.toRawUTF8(), name.length(), 0)))
            << "with its new name";
    }
    else
    {
        EXPECT_TRUE (changed.empty()) << "the pedal's memory is as it was";
    }
}

INSTANTIATE_TEST_SUITE_P (
    DesktopEvents, EmulatedProgramUnsavedEdit,
    ::testing::Values (
        UnsavedEditCase{ "logout", std::nullopt, { SIGTERM, SIGHUP }, "", false },
        UnsavedEditCase{ "shutdownWhileTheCloseButtonAsks", QuitBy::closeButton, { SIGTERM }, "", false },
        UnsavedEditCase{ "logoutWhileTheCloseButtonAsks", QuitBy::closeButton, { SIGTERM, SIGHUP }, "", false },
        UnsavedEditCase{ "yesToTheCloseButtonsQuestion", QuitBy::closeButton, {}, "Yes", true },
        UnsavedEditCase{ "yesToTheQuestionOfCtrlC", QuitBy::ctrlC, {}, "Yes", true },
        UnsavedEditCase{ "closedTerminalWhileCtrlCAsks", QuitBy::ctrlC, { SIGHUP }, "", false },
        UnsavedEditCase{ "discardToTheCloseButtonsQuestion", QuitBy::closeButton, {}, "Discard changes", false }),
    [] (const ::testing::TestParamInfo<UnsavedEditCase>& info) { return std::string (info.param.event); });

/** How the pedal meets the program's store of an edited patch. */
struct FailedStoreCase
{
    const char* name;
    /** The test build's KZ_EMULATED_STORE_FAULT. */
    const char* fault;
    /** What the program tells the user. */
    const char* error;
    /** True when the pedal still answers after it, so that the edit can be saved later. */
    bool pedalKept;
    /** What a quit nobody attends says of the edit: a store left unanswered may have been kept. */
    const char* notSaved;
};

void PrintTo (const FailedStoreCase& storeCase, std::ostream* out) { *out << storeCase.name; }

class EmulatedProgramFailedStore : public ::testing::TestWithParam<FailedStoreCase>
{
};

TEST_P (EmulatedProgramFailedStore, YesToTheCloseButtonsQuestionKeepsTheProgramAndTheEditAndShowsWhy)
{
    const auto& storeCase = GetParam();
    kz::test::ScopedEnvironment fault{ "KZ_EMULATED_STORE_FAULT", juce::String (storeCase.fault) };
    WatchedRun run;
    const pid_t pid = run.start();
    ASSERT_GT (pid, 0) << run.binary.getFullPathName();
    const auto before = readPedalMemory (run.memory);
    ASSERT_TRUE (run.editTheShownPatch ("KeptEdit"));

    askToQuit (pid, QuitBy::closeButton);
    kz::test::waitUntil ([&] { return countQuitQuestions (run.boxes) == 1 || ! isRunning (pid); }, takesWithinMs);
    ASSERT_EQ (countQuitQuestions (run.boxes), 1)
        << "the question is asked" << (isRunning (pid) ? "" : " (the program ended without it)") << ": "
        << boxLog (run.boxes).joinIntoString ("\n");
    run.answer.replaceWithText ("Yes");

    // A pedal that does not answer is waited for as long as any request.
    const auto errorLine = juce::String ("text|Error|") + storeCase.error;
    EXPECT_TRUE (kz::test::waitUntil ([&] { return boxLog (run.boxes).contains (errorLine) || ! isRunning (pid); },
                                      takesWithinMs))
        << boxLog (run.boxes).joinIntoString ("\n");
    juce::Thread::sleep (1000);
    ASSERT_TRUE (isRunning (pid)) << "the program stays with the error on screen";
    EXPECT_TRUE (readPedalMemory (run.memory) == before) << "the pedal's memory holds what it held";

    // Closed again, the program asks again about the edit it still holds, as long as the pedal is there to
    // take it; "Discard changes" then ends it.
    askToQuit (pid, QuitBy::closeButton);
    if (storeCase.pedalKept)
    {
        EXPECT_TRUE (kz::test::waitUntil ([&] { return countQuitQuestions (run.boxes) == 2; }, takesWithinMs))
            << boxLog (run.boxes).joinIntoString ("\n");
        run.answer.replaceWithText ("Discard changes");
    }

    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);
    EXPECT_EQ (code, 0) << "the program ends by itself with status 0";
    EXPECT_EQ (countQuitQuestions (run.boxes), storeCase.pedalKept ? 2 : 1) << boxLog (run.boxes).joinIntoString ("\n");
    EXPECT_TRUE (readPedalMemory (run.memory) == before) << "the pedal's memory holds what it held";
}

TEST_P (EmulatedProgramFailedStore, AShutDownWithAutoSaveGoesOnAndSaysOnStandardErrorWhatWasNotSaved)
{
    const auto& storeCase = GetParam();
    kz::test::ScopedEnvironment fault{ "KZ_EMULATED_STORE_FAULT", juce::String (storeCase.fault) };
    WatchedRun run;
    const auto errors = run.scratch.get().getChildFile ("errors");
    const pid_t pid = run.start (errors);
    ASSERT_GT (pid, 0) << run.binary.getFullPathName();
    const auto before = readPedalMemory (run.memory);
    run.change.replaceWithText ("auto.save.changes=1");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! run.change.existsAsFile(); }, takesWithinMs));
    ASSERT_TRUE (run.editTheShownPatch ("LostEdit"));

    ::kill (pid, SIGTERM);
    // A pedal that does not answer is waited for as long as any request.
    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);
    EXPECT_EQ (code, 0) << "the program quits by itself with status 0";
    EXPECT_EQ (countQuitQuestions (run.boxes), 0) << boxLog (run.boxes).joinIntoString ("\n");
    EXPECT_TRUE (readPedalMemory (run.memory) == before) << "the pedal's memory holds what it held";

    juce::StringArray said;
    for (auto& line : juce::StringArray::fromLines (errors.loadFileAsString()))
        if (line.startsWith ("Kestrum Zoom: the changes to patch \""))
            said.add (line);
    ASSERT_EQ (said.size(), 1) << errors.loadFileAsString();
    EXPECT_TRUE (said[0].endsWith (juce::String ("\" ") + storeCase.notSaved + ": " + storeCase.error)) << said[0];
}

INSTANTIATE_TEST_SUITE_P (DesktopEvents, EmulatedProgramFailedStore,
                          ::testing::Values (FailedStoreCase{ "refused", "refuse",
                                                              "Device response error: Flash Write Error Defect", true,
                                                              "were not saved" },
                                             FailedStoreCase{ "unanswered", "silent", "Device response timeout", false,
                                                              "may not have been saved" }),
                          [] (const ::testing::TestParamInfo<FailedStoreCase>& info)
                          { return std::string (info.param.name); });
} // namespace

namespace
{
/** Stand-ins for the desktop's database tools, found on $PATH as the real ones are: each notes its name
    in the log and leaves the database the real one would build. */
juce::File writeDesktopTools (const juce::File& folder, const juce::File& log)
{
    const juce::String script = "#!/bin/sh\n"
                                "echo \"${0##*/}\" >> '" +
                                log.getFullPathName() +
                                "'\n"
                                "case \"${0##*/}\" in\n"
                                "update-mime-database) : > \"$1/mime.cache\" ;;\n"
                                "update-desktop-database) : > \"$1/mimeinfo.cache\" ;;\n"
                                "esac\n";

    for (auto* name : { "update-mime-database", "update-desktop-database", "xdg-icon-resource" })
    {
        const auto tool = folder.getChildFile (name);
        tool.replaceWithText (script, false, false, "\n");
        tool.setExecutePermission (true);
    }

    return folder;
}

/** The lines of the file, which is removed. */
juce::StringArray takeLines (const juce::File& file)
{
    auto lines = juce::StringArray::fromLines (file.loadFileAsString().trim());
    lines.removeEmptyStrings();
    file.deleteFile();
    return lines;
}
} // namespace

TEST (EmulatedProgram, AFirstStartEndedBeforeTheDesktopToolsRanIsCaughtUpByTheNextStart)
{
    EmulatedRun run ("zg3n");
    const auto &binary = run.binary, &ready = run.ready;
    const auto& scratch = run.scratch;
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    const auto log = scratch.get().getChildFile ("tools.log");
    const auto noTools = scratch.get().getChildFile ("empty");
    const auto tools = scratch.get().getChildFile ("tools");
    ASSERT_TRUE (noTools.createDirectory() && tools.createDirectory());
    writeDesktopTools (tools, log);
    const auto packages = run.dataHome.get().getChildFile ("mime/packages");

    // The first start writes the file types and is killed before a tool could run: none is installed yet.
    {
        kz::test::ScopedEnvironment path{ "PATH", noTools };
        const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
        ASSERT_GT (pid, 0);
        EXPECT_TRUE (kz::test::waitUntil (
            [&] { return packages.getNumberOfChildFiles (juce::File::findFiles, "*.xml") == 15 || ! isRunning (pid); },
            60000));
        EXPECT_TRUE (kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    ASSERT_EQ (packages.getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 15);
    ASSERT_FALSE (run.dataHome.get().getChildFile ("mime/mime.cache").exists());

    // Each later start runs with the tools installed until every cell of the pedal is read, and until the
    // databases have been refreshed when that is expected; it is then closed as a user closes it.
    const auto startAndQuit = [&] (bool refreshExpected)
    {
        ready.deleteFile();
        kz::test::ScopedEnvironment path{ "PATH", tools };
        const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
        if (pid <= 0)
            return false;
        // Reading every cell takes far longer than looking over the files an earlier start wrote; icons an
        // earlier start left unwritten are drawn first, and only then do the tools run.
        const auto readyInTime = kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
        if (refreshExpected)
            kz::test::waitUntil ([&] { return log.loadFileAsString().contains ("update-desktop-database"); }, 60000);
        ::kill (pid, SIGTERM);
        const int code = kz::test::waitForExit (pid, endsWithinMs);
        killIfRunning (pid, code);
        return readyInTime && ready.existsAsFile() && code == 0;
    };

    ASSERT_TRUE (startAndQuit (true));
    const auto second = takeLines (log);
    EXPECT_TRUE (second.contains ("update-mime-database")) << second.joinIntoString (" ");
    EXPECT_TRUE (second.contains ("update-desktop-database")) << second.joinIntoString (" ");
    EXPECT_TRUE (run.dataHome.get().getChildFile ("mime/mime.cache").existsAsFile());

    ASSERT_TRUE (startAndQuit (false));
    EXPECT_EQ (takeLines (log), juce::StringArray()) << "nothing changed since the last start";
}

namespace kz::test
{
void PrintTo (const ScreenBounds& b, std::ostream* out)
{
    *out << b.x << " " << b.y << " " << b.width << " " << b.height;
}
} // namespace kz::test

namespace
{
/** The text the program's settings file holds under the key; empty without one. */
juce::String storedSetting (const juce::File& configHome, const juce::String& key)
{
    const auto settings = juce::parseXML (configHome.getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg"));

    if (settings != nullptr)
        for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}

/** Where the process's main window (the one with the program's name as its title) is once it has stayed
    put for a moment; nothing when it does not show. */
std::optional<kz::test::WindowPlacement> settledMainWindowOf (pid_t pid)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto mainWindow = [&]() -> std::optional<kz::test::WindowPlacement>
    {
        for (const auto& found : kz::test::viewableWindowsOf (display, pid, pidAtom))
        {
            if (kz::test::windowTitle (display, found.window) == "Kestrum Zoom")
                return kz::test::placementOf (display, found.window);
        }
        return std::nullopt;
    };
    std::optional<kz::test::WindowPlacement> last;

    for (int waited = 0; waited < 10000; waited += 250)
    {
        const auto now = mainWindow();

        if (now && last && now->inner == last->inner && now->outer == last->outer)
            break;

        last = now;
        juce::Thread::sleep (250);
    }

    XCloseDisplay (display);
    return last;
}
} // namespace

TEST (EmulatedProgram, UnderAWindowManagerTheWindowComesBackWhereAndAsLargeAsItWasLeft)
{
    kz::test::WindowManager windowManager;
    if (! windowManager.start())
        GTEST_SKIP() << "needs the openbox window manager, which draws a frame around the window: "
                     << windowManager.why();

    EmulatedRun run ("zg3n");
    const auto &binary = run.binary, &ready = run.ready;
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    struct Start
    {
        kz::test::WindowPlacement window;
        juce::String stored;
    };
    std::vector<Start> starts;

    // Three starts in a row, each left as it came and closed with the frame's close button.
    for (int i = 0; i < 3; ++i)
    {
        ready.deleteFile();
        const pid_t pid = kz::test::spawnProcess ({ binary.getFullPathName() });
        ASSERT_GT (pid, 0);
        const auto readyInTime = kz::test::waitUntil ([&] { return ready.existsAsFile() || ! isRunning (pid); }, 60000);
        EXPECT_TRUE (readyInTime && ready.existsAsFile());

        const auto window = settledMainWindowOf (pid);
        EXPECT_TRUE (window.has_value()) << "start " << i + 1 << ": the window showed";
        EXPECT_GT (closeWindowsOf (pid), 0);
        const int code = kz::test::waitForExit (pid, endsWithinMs);
        killIfRunning (pid, code);
        ASSERT_EQ (code, 0) << "start " << i + 1 << " ends by itself";
        ASSERT_TRUE (window.has_value());

        starts.push_back ({ *window, storedSetting (run.config.get(), "wnd.pos") });
    }

    const auto& first = starts.front().window;
    EXPECT_NE (first.inner, first.outer) << "the window manager framed the window";

    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_EQ (starts[i].window.inner, first.inner) << "start " << i + 1;
        EXPECT_EQ (starts[i].window.outer, first.outer) << "start " << i + 1;
        EXPECT_EQ (starts[i].stored, starts.front().stored) << "start " << i + 1;
    }

    // What is stored is the window's own area, inside the frame.
    for (const auto& start : starts)
    {
        const auto numbers = juce::StringArray::fromTokens (start.stored, " ", {});
        ASSERT_GE (numbers.size(), 4) << start.stored;
        EXPECT_EQ ((kz::test::ScreenBounds{ numbers[0].getIntValue(), numbers[1].getIntValue(),
                                            numbers[2].getIntValue(), numbers[3].getIntValue() }),
                   start.window.inner)
            << start.stored;
    }
}

namespace
{
/** The process's viewable top-level windows as the window manager stacks them, the lowest first: each with
    its title and where it is. */
struct StackedWindow
{
    Window window;
    std::string title;
    kz::test::WindowPlacement placement;
};

std::vector<StackedWindow> stackedWindowsOf (Display* display, pid_t pid)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto windows = kz::test::viewableWindowsOf (display, pid, pidAtom);

    // The root's children come lowest first; under a window manager each holds one program window.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<StackedWindow> stacked;

    if (! XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count))
        return stacked;

    for (unsigned int i = 0; i < count; ++i)
    {
        for (const auto& w : windows)
        {
            Window top = w.window;
            for (;;)
            {
                Window r = 0, p = 0, *c = nullptr;
                unsigned int n = 0;
                if (! XQueryTree (display, top, &r, &p, &c, &n))
                    break;
                if (c != nullptr)
                    XFree (c);
                if (p == 0 || p == r)
                    break;
                top = p;
            }

            if (top == children[i])
                stacked.push_back (
                    { w.window, kz::test::windowTitle (display, w.window), kz::test::placementOf (display, w.window) });
        }
    }

    if (children != nullptr)
        XFree (children);

    return stacked;
}

/** The title of the box the log shows as the last one still open; empty when none is. */
juce::String openBoxTitle (const juce::StringArray& log)
{
    juce::StringArray open;
    for (auto& line : log)
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", {});
        if (fields[0] == "shown")
            open.add (fields[1]);
        else if (fields[0] == "closed")
            for (int i = open.size(); --i >= 0;)
                if (open[i] == fields[1])
                {
                    open.remove (i);
                    break;
                }
    }
    return open.isEmpty() ? juce::String() : open[open.size() - 1];
}

/** Clicks the left button at the screen position through the X server, as the user's mouse does. */
void clickAt (Display* display, int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (100);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (50);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

/** The area of the button of the box, inside the box's window, as the box log gives it for the latest box of
    that title. */
std::optional<juce::Rectangle<int>> buttonArea (const juce::StringArray& log, const juce::String& title,
                                                const juce::String& button)
{
    std::optional<juce::Rectangle<int>> area;

    for (auto& line : log)
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", {});
        if (fields.size() == 4 && fields[0] == "button" && fields[1] == title && fields[2] == button)
        {
            const auto n = juce::StringArray::fromTokens (fields[3], " ", {});
            if (n.size() == 4)
                area = juce::Rectangle<int> (n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(),
                                             n[3].getIntValue());
        }
    }

    return area;
}

TEST (EmulatedProgram, UnderAWindowManagerBoxesComeOneAtATimeAboveTheWindowAndTheirOkEndsEach)
{
    kz::test::WindowManager windowManager;
    if (! windowManager.start())
        GTEST_SKIP() << "needs the openbox window manager, which stacks the windows: " << windowManager.why();

    // A pedal that falls silent at the first store: the store waits for its time-out, the pedal is then
    // taken for lost, and each says so in a box.
    kz::test::ScopedEnvironment fault{ "KZ_EMULATED_STORE_FAULT", juce::String ("silent") };
    WatchedRun run;
    const pid_t pid = run.start();
    ASSERT_GT (pid, 0) << run.binary.getFullPathName();
    run.change.replaceWithText ("auto.save.changes=1");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! run.change.existsAsFile(); }, takesWithinMs));
    ASSERT_TRUE (run.editTheShownPatch ("Unstored"));
    const auto countLines = [&] (const char* kind)
    {
        int count = 0;
        for (auto& line : boxLog (run.boxes))
            count += line.startsWith (kind) ? 1 : 0;
        return count;
    };
    // The boxes so far (the progress of the first reading of the pedal) are not the ones looked at.
    const int shownBefore = countLines ("shown|"), closedBefore = countLines ("closed|");
    ASSERT_EQ (shownBefore, closedBefore);
    run.select.replaceWithText ("2");

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> connection (XOpenDisplay (nullptr), &XCloseDisplay);
    auto* display = connection.get();
    ASSERT_NE (display, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor));

    juce::StringArray texts;
    int closedBoxes = closedBefore;

    // Each box in turn, as long as boxes come (the program may have more to say than the two).
    for (int box = 0; box < 4; ++box)
    {
        // The box's window is up and has stayed put for a moment (the window manager has placed it).
        std::optional<StackedWindow> boxWindow;
        std::vector<StackedWindow> stack;
        const auto up = kz::test::waitUntil (
            [&]
            {
                if (countLines ("shown|") <= shownBefore + box)
                    return false;
                const auto title = openBoxTitle (boxLog (run.boxes)).toStdString();
                const auto isBox = [&] (const StackedWindow& w) { return w.title == title; };
                const auto before = stackedWindowsOf (display, pid);
                juce::Thread::sleep (300);
                stack = stackedWindowsOf (display, pid);
                const auto found = std::find_if (stack.begin(), stack.end(), isBox);
                const auto was = std::find_if (before.begin(), before.end(), isBox);
                if (found == stack.end() || was == before.end() || found->placement.inner != was->placement.inner)
                    return false;
                boxWindow = *found;
                return true;
            },
            box == 0 ? takesWithinMs : 5000);

        if (! up)
            break;

        const auto log = boxLog (run.boxes);
        int open = 0;
        for (auto& line : log)
            open += line.startsWith ("shown|") ? 1 : line.startsWith ("closed|") ? -1 : 0;
        EXPECT_EQ (open, 1) << "one box at a time:\n" << log.joinIntoString ("\n");

        juce::String text;
        for (auto& line : log)
            if (line.startsWith ("text|" + juce::String (boxWindow->title) + "|"))
                text = line.fromFirstOccurrenceOf ("|", false, false).fromFirstOccurrenceOf ("|", false, false);

        // Above the program's main window.
        const auto boxAt = std::find_if (stack.begin(), stack.end(),
                                         [&] (const StackedWindow& w) { return w.window == boxWindow->window; });
        const auto mainAt = std::find_if (stack.begin(), stack.end(),
                                          [] (const StackedWindow& w) { return w.title == "Kestrum Zoom"; });
        ASSERT_NE (mainAt, stack.end());
        juce::StringArray order;
        for (auto& w : stack)
            order.add (w.title);
        EXPECT_GT (boxAt - stack.begin(), mainAt - stack.begin())
            << "the box \"" << text << "\" is on top; lowest first: " << order.joinIntoString (", ");
        // And under none of the program's other windows, which would cover it and, modal, take its click.
        EXPECT_EQ (boxAt - stack.begin(), (std::ptrdiff_t)stack.size() - 1)
            << "the box \"" << text << "\" is the topmost; lowest first: " << order.joinIntoString (", ");

        // Its Ok, clicked where the user sees it, ends it. The question about the edit whose automatic store
        // failed is answered the way that lets the user leave.
        auto ok = buttonArea (log, boxWindow->title, "Ok");
        if (! ok.has_value())
            ok = buttonArea (log, boxWindow->title, "Discard changes");
        ASSERT_TRUE (ok.has_value()) << log.joinIntoString ("\n");
        const auto& inner = boxWindow->placement.inner;
        clickAt (display, inner.x + ok->getCentreX(), inner.y + ok->getCentreY());

        EXPECT_TRUE (kz::test::waitUntil ([&] { return countLines ("closed|") > closedBoxes; }, 15000))
            << "the click on Ok of \"" << text << "\" ended it:\n"
            << boxLog (run.boxes).joinIntoString ("\n");
        ++closedBoxes;
        texts.add (text);
    }

    EXPECT_TRUE (texts.contains ("Device response timeout")) << texts.joinIntoString ("\n");
    EXPECT_TRUE (
        std::any_of (texts.begin(), texts.end(), [] (const juce::String& t) { return t.contains ("connection lost"); }))
        << texts.joinIntoString ("\n");

    // With every box gone the window takes the close button again.
    EXPECT_EQ (closeWindowsOf (pid), 1);
    const int code = kz::test::waitForExit (pid, endsWithinMs);
    killIfRunning (pid, code);
    EXPECT_EQ (code, 0) << "the program ends by itself";
}
} // namespace
