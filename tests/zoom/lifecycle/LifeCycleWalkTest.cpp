// A random walk through a patch's life: sequences of user and pedal actions drawn from seeds, each run against the
// whole program in a process of its own on an emulated G3n or B1on (slowed or not, keeping its edits on leaving or
// not), with what the user relies on checked at every quiet point. A failing sequence is made shorter and printed
// with a command that replays it.
//
//   KZ_WALK_SEED=<n>            walks only the sequence of that seed (and shrinks it when it fails)
//   KZ_WALK_SEQUENCE="<text>"   replays a printed sequence exactly
//   KZ_WALK_SOAK_SECONDS=<n>    LifeCycleWalk.FreshSeeds walks fresh seeds for that long (scripts/soak.sh)
//   KZ_WALK_SHRINK_SECONDS=<n>  the time a failing sequence may take to shrink (default 120)
//   KZ_WALK_STALL_MS=<n>        holds the program's message thread that long after each action, as a slow build
//                               (the sanitizers) or a loaded machine does

#include "LifeCycleRunner.h"
#include "LifeCycleWalk.h"

#include "emulator/zxn/ZxnModel.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

namespace
{
using namespace lifecycle;

constexpr const char* childVariable = "KZ_WALK_CHILD";
constexpr const char* childReportVariable = "KZ_WALK_CHILD_REPORT";
constexpr const char* stallVariable = "KZ_WALK_STALL_MS";
constexpr const char* childTest = "LifeCycleChild.RunsTheSequenceItIsGiven";

juce::String environment (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); }

/** What one run of a sequence gave: nothing failed, or the failures (a crash or hang among them). */
struct Outcome
{
    juce::StringArray failures;
    juce::String log;
    bool passed() const { return failures.isEmpty(); }
};

/** Runs the sequence in a process of its own (this test program, running only the child test); stallMs holds the
    child's message thread that long after each action (none: as the environment says). */
Outcome runInChild (const Sequence& sequence, int stallMs = 0)
{
    kz::test::TempFolder folder;
    std::optional<kz::test::ScopedEnvironment> stall;
    if (stallMs > 0)
        stall.emplace (stallVariable, juce::String (stallMs));
    const auto report = folder.get().getChildFile ("report.txt");
    const auto errors = folder.get().getChildFile ("stderr.txt");
    kz::test::ScopedEnvironment child (childVariable, juce::String (toText (sequence)));
    kz::test::ScopedEnvironment reportFile (childReportVariable, report);
    // On this process's display: one sequence runs at a time.
    kz::test::ScopedEnvironment display ("KZ_TEST_OWN_DISPLAY", juce::String());
    // A sharded run of this program hands its shard to the child, which would then run nothing: one shard of one.
    kz::test::ScopedEnvironment shards ("GTEST_TOTAL_SHARDS", juce::String ("1"));
    kz::test::ScopedEnvironment shard ("GTEST_SHARD_INDEX", juce::String ("0"));

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto pid =
        kz::test::spawnProcess ({ self.getFullPathName(), juce::String ("--gtest_filter=") + childTest }, errors);

    // Each action ends within 30 s (the child's own watchdog ends it otherwise); the whole run within minutes.
    // A pedal plugged back in is read whole, which on a slow pedal takes a while (a cell up to three replies, at
    // most 100 cells).
    // A restore writes every cell (at most 150), each in a few replies.
    int loads = 0, restores = 0;
    for (auto& action : sequence.actions)
    {
        loads += action.kind == Kind::plugIn ? 1 : 0;
        restores += action.kind == Kind::restoreBackup ? 1 : 0;
    }
    const int limitMs = 60000 + (int)sequence.actions.size() * 20000 + loads * 300 * sequence.setup.latencyMs +
                        restores * 150 * (600 + 6 * sequence.setup.latencyMs);
    auto code = kz::test::waitForExit (pid, limitMs);
    Outcome outcome;
    if (code == -1)
    {
        ::kill (pid, SIGKILL);
        kz::test::waitForExit (pid, 5000);
        outcome.failures.add ("the run did not end within " + juce::String (limitMs / 1000) + " s (hung)");
    }

    outcome.log = report.loadFileAsString();
    for (auto& line : juce::StringArray::fromLines (outcome.log))
        if (line.startsWith ("FAILURE "))
            outcome.failures.addIfNotAlreadyThere (line.fromFirstOccurrenceOf ("FAILURE ", false, false));

    if (code == 0 && outcome.log.isEmpty())
        outcome.failures.add ("the child process walked no sequence");
    if (code > 128)
        outcome.failures.add ("the program crashed (signal " + juce::String (code - 128) + ")");
    else if (code > 0 && outcome.failures.isEmpty())
    {
        const auto lines = juce::StringArray::fromLines (errors.loadFileAsString().trimEnd());
        outcome.failures.add ("the run ended with status " + juce::String (code) + ": " +
                              lines.joinIntoString ("\n", juce::jmax (0, lines.size() - 15)));
    }

    return outcome;
}

/** The first failure, without the action it followed, to tell one fault from another while shrinking. */
juce::String faultOf (const Outcome& outcome)
{
    return outcome.failures.isEmpty() ? juce::String() : outcome.failures[0].upToLastOccurrenceOf (" (", false, false);
}

/** How often each action was drawn, and how many sequences and actions ran. */
struct Tally
{
    std::map<std::string, int> drawn;
    int sequences = 0, actions = 0;

    void add (const Sequence& sequence)
    {
        ++sequences;
        actions += (int)sequence.actions.size();
        ++drawn[sequence.setup.model + (sequence.setup.latencyMs > 0 ? " slow" : " quick") +
                (sequence.setup.storeOnLeave ? " store-on-leave" : " keeps-nothing")];
        for (auto& action : sequence.actions)
            ++drawn[nameOf (action.kind)];
    }

    std::string print() const
    {
        std::string out = std::to_string (sequences) + " sequences, " + std::to_string (actions) + " actions;";
        for (auto& name : kindNames())
            out += " " + name + "=" + std::to_string (drawn.count (name) != 0 ? drawn.at (name) : 0);
        for (auto& [name, count] : drawn)
            if (name.find (' ') != std::string::npos)
                out += "; " + name + "=" + std::to_string (count);
        return out;
    }
};

/** Walks the sequence; on a failure shrinks it within the time allowed and reports the seed, the shortest failing
    sequence and how to replay it. True when it passed. */
bool walkAndReport (const Sequence& sequence, const juce::String& origin)
{
    const auto outcome = runInChild (sequence);
    if (outcome.passed())
        return true;

    const auto fault = faultOf (outcome);
    const auto shrinkSeconds = environment ("KZ_WALK_SHRINK_SECONDS");
    const auto shrinkMs = 1000 * (shrinkSeconds.isNotEmpty() ? juce::jmax (0, shrinkSeconds.getIntValue()) : 120);
    const auto shrinkUntil = juce::Time::getMillisecondCounter() + (juce::uint32)shrinkMs;
    int runs = 0;

    // What came after the action a failure was found at cannot have caused it: try without it first.
    auto start = sequence;
    if (const auto after = outcome.failures[0].fromLastOccurrenceOf ("action ", false, false).getIntValue();
        after > 0 && (size_t)after < start.actions.size() && shrinkMs > 0)
    {
        auto prefix = sequence;
        prefix.actions.resize ((size_t)after);
        ++runs;
        if (faultOf (runInChild (prefix)) == fault)
            start = prefix;
    }

    const auto shortest = shrink (
        start,
        [&] (const Sequence& candidate)
        {
            ++runs;
            return faultOf (runInChild (candidate)) == fault;
        },
        [&] { return juce::Time::getMillisecondCounter() > shrinkUntil; });

    const auto again = runInChild (shortest);
    ADD_FAILURE() << origin << " failed:\n  " << outcome.failures.joinIntoString ("\n  ") << "\nsequence ("
                  << sequence.actions.size() << " actions):\n  " << toText (sequence) << "\nshrunk in " << runs
                  << " runs to " << shortest.actions.size() << " actions:\n  " << toText (shortest)
                  << "\nwhich now gives:\n  "
                  << (again.passed() ? juce::String ("nothing (the fault depends on timing)")
                                     : again.failures.joinIntoString ("\n  "))
                  << "\nreplay: KZ_WALK_SEQUENCE='" << toText (shortest)
                  << "' xvfb-run -a build/tests/test_zoom_lifecycle --gtest_filter=LifeCycleWalk.Replay\nlog of the "
                     "shrunk run:\n"
                  << again.log;
    return false;
}

constexpr int sequenceLength = 24;

/** The seeds the test command walks: together they draw every action, both pedals, a slowed one and one that keeps
    its edits on leaving. Seed 1 walks a B1on into a write it leaves unanswered, which the program tells. */
const std::vector<std::uint64_t> fixedSeeds{ 1, 12, 283 };

juce::String seedText (std::uint64_t seed)
{
    const auto number = std::to_string (seed);
    return juce::String (number) + " (replay: KZ_WALK_SEED=" + juce::String (number) +
           " xvfb-run -a build/tests/test_zoom_lifecycle --gtest_filter=LifeCycleWalk.Replay)";
}

//==============================================================================
// The sequences themselves: text that replays, seeds that draw the same every time, shrinking by leaving out

TEST (LifeCycleSequence, ReadsBackFromItsTextAndEachSeedDrawsTheSameSequence)
{
    for (std::uint64_t seed : { 1ull, 2ull, 64ull, 123456789ull })
    {
        const auto drawn = drawSequence (seed, sequenceLength);
        EXPECT_EQ (drawSequence (seed, sequenceLength), drawn) << seed;
        const auto text = toText (drawn);
        const auto read = fromText (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (*read, drawn) << text;
    }

    EXPECT_NE (drawSequence (1, sequenceLength), drawSequence (2, sequenceLength));
    EXPECT_FALSE (fromText ("zg3n latency=0 store-on-leave=on: jump 1 0 +0").has_value());
    EXPECT_FALSE (fromText ("no setup here").has_value());
}

TEST (LifeCycleSequence, ManySeedsDrawEveryActionAndEveryPedal)
{
    Tally tally;
    int busyPlugIns = 0;
    for (std::uint64_t seed = 1; seed <= 60; ++seed)
    {
        const auto sequence = drawSequence (seed, sequenceLength);
        tally.add (sequence);
        for (const auto& action : sequence.actions)
            if (action.kind == Kind::plugIn && action.a > 1000)
                ++busyPlugIns;
    }

    for (auto& name : kindNames())
        EXPECT_GT (tally.drawn[name], 0) << name;
    // A pedal plugged in again busy for more than a second before it tells its identity.
    EXPECT_GT (busyPlugIns, 0);
    for (auto* setup : { "zg3n slow store-on-leave", "zg3n quick keeps-nothing", "B1on slow keeps-nothing",
                         "B1on quick store-on-leave" })
        EXPECT_GT (tally.drawn[setup], 0) << setup;

    // The few seeds of the test command too.
    Tally fixed;
    bool slow = false, keeping = false, b1on = false, g3n = false;
    for (auto seed : fixedSeeds)
    {
        const auto sequence = drawSequence (seed, sequenceLength);
        fixed.add (sequence);
        slow = slow || sequence.setup.latencyMs > 0;
        keeping = keeping || sequence.setup.storeOnLeave;
        b1on = b1on || sequence.setup.model == "B1on";
        g3n = g3n || sequence.setup.model == "zg3n";
    }
    // A pedal that refuses every store (drawn rarely), one that misses a selection, a late acknowledgement, a press
    // timed to an answer and the check that a pedal plugged in again is opened are drawn after a seed's other actions,
    // and so are a missed question, a lost answer to a store, a press timed to a reopen, a restore and the player
    // stepping away and back, a second press on the heels of a load or a press and what a pedal misses as it is opened
    // again: the few seeds may draw none of them; the table of found sequences walks them on every run.
    for (auto& name : kindNames())
        if (name != nameOf (Kind::refuseAll) && name != nameOf (Kind::silentSelect) &&
            name != nameOf (Kind::lateAck) && name != nameOf (Kind::pressAfterAnswer) &&
            name != nameOf (Kind::expectOpen) && name != nameOf (Kind::silentQuestion) &&
            name != nameOf (Kind::lostStoreAnswer) && name != nameOf (Kind::pressAfterReopen) &&
            name != nameOf (Kind::restoreBackup) && name != nameOf (Kind::awayAndBack) &&
            name != nameOf (Kind::pressAgain) && name != nameOf (Kind::missedAtOpening))
        {
            EXPECT_GT (fixed.drawn[name], 0) << name << " in the fixed seeds";
        }
    EXPECT_TRUE (slow && keeping && b1on && g3n) << fixed.print();
}

TEST (LifeCycleSequence, SecondPressesAndMissesAtOpeningComeWhereTheyMeetWhatTheyAreFor)
{
    // What each missed-at-opening meets: a plug-in at once after it, of a pedal whose cable was pulled (or that fell
    // silent for good) since the last plug-in; it misses a question, the selection or both.
    int missesAtOpening = 0, selectionsMissed = 0, secondQuestionsMissed = 0;
    int pressesAfterAPress = 0, pressesAfterTheReadOfAPress = 0, pressesBeforeALoad = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed)
    {
        const auto sequence = drawSequence (seed, sequenceLength);
        const auto& actions = sequence.actions;
        bool pulled = false;
        for (size_t at = 0; at < actions.size(); ++at)
        {
            const auto& action = actions[at];
            if (action.kind == Kind::unplug || (action.kind == Kind::mute && action.b == 0))
                pulled = true;
            else if (action.kind == Kind::plugIn)
                pulled = false;
            const auto next = at + 1 < actions.size() ? actions[at + 1].kind : Kind::settle;

            if (action.kind == Kind::missedAtOpening)
            {
                ++missesAtOpening;
                EXPECT_TRUE (pulled && next == Kind::plugIn) << seed << ": " << toText (sequence);
                EXPECT_TRUE (action.a >= 0 && action.a <= 2 && action.b >= 0 && action.b <= 1 &&
                             (action.a != 0 || action.b != 0))
                    << seed << ": " << toText (sequence);
                EXPECT_EQ (action.waitMs, 0) << seed;
                selectionsMissed += action.b;
                secondQuestionsMissed += action.a == 2 ? 1 : 0;
            }
            if (action.kind == Kind::pressAgain)
            {
                EXPECT_TRUE (action.a >= 0 && action.a < cellsWalked && action.b >= -20 && action.b <= 20)
                    << seed << ": " << toText (sequence);
                const bool beforeAPress = next == Kind::footswitch && action.waitMs == 0;
                pressesAfterAPress += beforeAPress && action.b >= 0 ? 1 : 0;
                pressesAfterTheReadOfAPress += beforeAPress && action.b < 0 ? 1 : 0;
                pressesBeforeALoad += (next == Kind::clickRow || next == Kind::next || next == Kind::prev) ? 1 : 0;
            }
        }
    }
    EXPECT_GT (missesAtOpening, 10);
    EXPECT_GT (selectionsMissed, 0);
    EXPECT_GT (secondQuestionsMissed, 0);
    EXPECT_GT (pressesAfterAPress, 0);
    EXPECT_GT (pressesAfterTheReadOfAPress, 0);
    EXPECT_GT (pressesBeforeALoad, 0);
}

TEST (LifeCycleSequence, ShrinkingKeepsOnlyTheActionsTheFailureNeeds)
{
    // Fails while a footswitch press to cell 3 comes after an Apply, wherever they are.
    const auto fails = [] (const Sequence& s)
    {
        bool applied = false;
        for (auto& action : s.actions)
        {
            applied = applied || action.kind == Kind::apply;
            if (applied && action.kind == Kind::footswitch && action.a == 3)
                return true;
        }
        return false;
    };

    auto sequence = drawSequence (7, 30);
    sequence.actions.insert (sequence.actions.begin() + 5, Action{ Kind::apply, 0, 0, 100 });
    sequence.actions.push_back (Action{ Kind::footswitch, 3, 0, 50 });
    ASSERT_TRUE (fails (sequence));

    const auto shortest = shrink (sequence, fails, [] { return false; });
    EXPECT_TRUE (fails (shortest));
    EXPECT_EQ (shortest.actions.size(), 2u) << toText (shortest);
    EXPECT_EQ (shortest.setup, sequence.setup);

    // Out of time at once: the sequence stays as it was.
    EXPECT_EQ (shrink (sequence, fails, [] { return true; }), sequence);
}

/** A store fault's story, one letter an event: a refusal (r) or a silence (s) armed, a patch write that met the
    armed failure (w), a box shown to the user (b), a check (c). untold: what each check found untold, one letter a
    failure (r or s), the checks apart by "|". */
struct StoreFaultStory
{
    const char* name;
    const char* events;
    const char* untold;
};

void PrintTo (const StoreFaultStory& story, std::ostream* out) { *out << story.name; }

class LifeCycleStoreFaults : public ::testing::TestWithParam<StoreFaultStory>
{
};

TEST_P (LifeCycleStoreFaults, EachFailedStoreIsToldByABoxAfterItWasArmed)
{
    StoreFaults faults;
    int failed = 0, boxes = 0;
    std::string found;
    bool firstCheck = true;

    for (const char* event = GetParam().events; *event != 0; ++event)
    {
        switch (*event)
        {
        case 'r':
        case 's':
            faults.arm (failed, boxes, *event == 's');
            break;
        case 'w':
            ++failed;
            break;
        case 'b':
            ++boxes;
            break;
        case 'c':
            found += firstCheck ? "" : "|";
            firstCheck = false;
            for (const bool silent : faults.takeUntold (failed, boxes))
                found += silent ? "s" : "r";
            break;
        default:
            FAIL() << "unknown event " << *event;
        }
    }

    EXPECT_EQ (found, GetParam().untold) << GetParam().events;
}

const StoreFaultStory storeFaultStories[] = {
    { "RefusedThenTold", "rwbc", "" },
    { "RefusedAndNeverTold", "rwc", "r" },
    { "UnansweredAndNeverTold", "swc", "s" },
    // Told before the walk armed another failure that no write met: the first stays told.
    { "ToldThenArmedAgainWithNoWriteAfter", "rwbrc", "" },
    { "ToldThenArmedAgainAndThatOneUntold", "rwbswc", "s" },
    // Armed twice before a write: one failure, told only by a box after the second arming.
    { "ArmedTwiceBeforeTheWrite", "brrwc", "r" },
    { "ArmedTwiceToldAfterTheWrite", "rrwbc", "" },
    { "ABoxBeforeTheArmingTellsNothing", "brwc", "r" },
    // Armed with no write yet: nothing to tell until a write meets it.
    { "StillArmedAtTheCheck", "rcwc", "|r" },
    { "StillArmedAtTheCheckThenTold", "rcwbc", "|" },
};

INSTANTIATE_TEST_SUITE_P (Stories, LifeCycleStoreFaults, ::testing::ValuesIn (storeFaultStories),
                          [] (const ::testing::TestParamInfo<StoreFaultStory>& info)
                          { return std::string (info.param.name); });

TEST (LifeCycleKeptEdit, IsLookedForWhereAMoveMayHaveTakenIt)
{
    // Ten cells, each named by its patch; "E" is the edit kept in cell 0, "L" one kept over it later.
    const std::vector<std::string> asKept{ "E", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    // Row 0 dragged onto row 8 on a pedal that inserts: the patches between move up by one.
    const std::vector<std::string> afterInsert{ "1", "2", "3", "4", "5", "6", "7", "8", "E", "9" };
    const std::vector<std::string> lost{ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    const std::vector<std::string> edit{ "E" }, editAndLater{ "E", "L" };

    EXPECT_EQ (cellHoldingKeptEdit (asKept, 0, edit, false), 0);
    EXPECT_EQ (cellHoldingKeptEdit (asKept, 0, edit, true), 0);
    EXPECT_EQ (cellHoldingKeptEdit (afterInsert, 0, edit, true), 8);
    // With no row dragged since, the edit cannot have left its cell: one elsewhere is not the one kept.
    EXPECT_EQ (cellHoldingKeptEdit (afterInsert, 0, edit, false), -1);
    EXPECT_EQ (cellHoldingKeptEdit (lost, 0, edit, true), -1);

    auto laterMoved = afterInsert;
    laterMoved[8] = "L";
    EXPECT_EQ (cellHoldingKeptEdit (laterMoved, 0, editAndLater, true), 8);
    EXPECT_EQ (cellHoldingKeptEdit (laterMoved, 0, edit, true), -1);
}

/** A kept edit's story, one event a token: the user edits the patch in the window (u), the window shows it modified
    as patch X (sX), patch X may be stored in the cell (aX). "E" is the kept edit, "O" the patch the cell held
    before it, other letters later edits. standing: the patches that stand for the kept edit in the cell. */
struct LaterEditStory
{
    const char* name;
    const char* events;
    const char* standing;
};

void PrintTo (const LaterEditStory& story, std::ostream* out) { *out << story.name; }

class LifeCycleLaterEdits : public ::testing::TestWithParam<LaterEditStory>
{
};

TEST_P (LifeCycleLaterEdits, StandForTheKeptEditOnlyWhenTheUserMadeThem)
{
    LaterEdits<std::string> later ("E", "O");
    for (const auto& token : juce::StringArray::fromTokens (GetParam().events, " ", {}))
    {
        const auto patch = token.substring (1).toStdString();
        switch (token[0])
        {
        case 'u':
            later.noteUserEdit();
            break;
        case 's':
            later.noteShown (patch);
            break;
        case 'a':
            later.allow (patch);
            break;
        default:
            FAIL() << "unknown event " << token;
        }
    }

    std::string standing;
    for (const auto& patch : later.standing())
        standing += patch;
    EXPECT_EQ (standing, GetParam().standing) << GetParam().events;
}

const LaterEditStory laterEditStories[] = {
    { "NothingLater", "", "E" },
    { "ALaterEditStored", "u sL aL", "EL" },
    { "ALaterEditOnThePedalItself", "aL", "EL" },
    { "TheKeptEditStoredAgain", "aE aL aL", "EL" },
    // The patch the cell held before, stored again: the kept edit is lost.
    { "TheOldPatchStoredAgain", "aO", "E" },
    // The window showing the old patch is no edit of the user's unless they made one there (a stale read-back).
    { "TheOldPatchShownWithoutAnEditOfTheUser", "sO aO", "E" },
    // A knob turned back to where it was after Apply: the pedal keeps what the user made.
    { "AKnobTurnedBackToTheOldPatch", "u sO aO", "EO" },
    { "AnotherEditShownThenTheOldPatchStored", "u sL aO", "E" },
};

INSTANTIATE_TEST_SUITE_P (Stories, LifeCycleLaterEdits, ::testing::ValuesIn (laterEditStories),
                          [] (const ::testing::TestParamInfo<LaterEditStory>& info)
                          { return std::string (info.param.name); });

TEST (LifeCycleOwnPatches, ACellTakesOnlyItsOwnPatchesAndTheUsersEditsOfIt)
{
    // Three cells whose patches differ in every byte; a step changes the first n bytes of a patch.
    const std::string a (40, 'a'), b (40, 'b'), c (40, 'c');
    const auto step = [] (std::string patch, size_t n, char to = 'x') { return patch.replace (0, n, n, to); };
    OwnPatches<std::string> own;
    own.reset ({ a, b, c });

    EXPECT_TRUE (own.holds (0, a));
    EXPECT_FALSE (own.holds (0, b)) << "another cell's patch";
    EXPECT_FALSE (own.holds (0, step (a, 2))) << "a change of a patch nobody edited";
    own.seen (0, step (a, 2));
    EXPECT_FALSE (own.holds (0, step (a, 2))) << "a look at a patch nobody edited made it the user's";
    EXPECT_FALSE (own.holds (7, a)) << "a cell outside";

    // The user edits cell 0: the edit, and the steps to and from it no look saw, are its own; far ones are not.
    const auto edit = step (a, 3);
    own.edit (0, edit);
    EXPECT_TRUE (own.holds (0, edit));
    EXPECT_TRUE (own.holds (0, step (a, 1)));
    EXPECT_TRUE (own.holds (0, step (a, 16)));
    EXPECT_FALSE (own.holds (0, step (a, 30)));
    EXPECT_FALSE (own.holds (0, b)) << "another cell's patch, though cell 0 was edited";
    EXPECT_FALSE (own.holds (1, edit)) << "cell 0's edit in cell 1";
    EXPECT_FALSE (own.holds (1, step (b, 1))) << "cell 1 was not edited";

    // Edits seen one after another go further than one step from the first.
    own.seen (0, step (a, 16));
    own.seen (0, step (a, 30));
    EXPECT_TRUE (own.holds (0, step (a, 30)));
    EXPECT_TRUE (own.holds (0, step (a, 40)));
    own.seen (0, b);
    EXPECT_FALSE (own.holds (0, b)) << "a look at another patch in cell 0's place";

    // A look with the edit stored: the patch the cell held before stays its own (a revert stores it back).
    own.settle ({ a, b, c }, { edit, b, c }, false);
    EXPECT_TRUE (own.holds (0, a));
    EXPECT_TRUE (own.holds (0, edit));

    // Rows 0 and 1 exchanged by a move: cell 0's patches and edits follow its patch into cell 1.
    own.settle ({ edit, b, c }, { b, edit, c }, true);
    EXPECT_TRUE (own.holds (1, a));
    EXPECT_TRUE (own.holds (1, step (a, 5)));
    EXPECT_TRUE (own.holds (0, b));
    EXPECT_FALSE (own.holds (0, step (a, 5))) << "cell 0 now holds the patch of cell 1, which nobody edited";
    EXPECT_FALSE (own.holds (0, edit));
    EXPECT_TRUE (own.isEdited (1));
    EXPECT_FALSE (own.isEdited (0));
}

TEST (LifeCycleOwnPatches, AnEditTheUserDiscardedIsNoneOfTheCellsOwnUntilMadeAgain)
{
    const std::string a (40, 'a'), b (40, 'b');
    const auto step = [] (std::string patch, size_t n) { return patch.replace (0, n, n, 'x'); };
    OwnPatches<std::string> own;
    own.reset ({ a, b });
    const auto edit = step (a, 3);
    own.edit (0, edit);
    own.seen (0, step (a, 5));

    own.discard (0, edit);
    EXPECT_FALSE (own.holds (0, edit)) << "though a step from the cell's patch";
    EXPECT_TRUE (own.wasDiscarded (0, edit));
    EXPECT_TRUE (own.holds (0, a)) << "the patch the cell held stays its own";
    EXPECT_TRUE (own.holds (0, step (a, 5))) << "an edit not discarded";
    own.seen (0, edit);
    EXPECT_FALSE (own.holds (0, edit)) << "a look at the discarded edit (still in the pedal) made it the user's";

    // The user makes the same edit again.
    own.edit (0, edit);
    EXPECT_TRUE (own.holds (0, edit));
    EXPECT_FALSE (own.wasDiscarded (0, edit));

    // A move takes the discarded edits nowhere.
    own.discard (0, edit);
    own.settle ({ a, b }, { b, a }, true);
    EXPECT_FALSE (own.wasDiscarded (1, edit));
    EXPECT_FALSE (own.wasDiscarded (0, edit));
}

class LifeCycleRename : public ::testing::Test
{
protected:
    using Patch = NamedPatch<std::string>;

    // Ten cells; cell 3 was renamed "Lead" earlier.
    std::vector<Patch> before{ { "p0", "Clean" },  { "p1", "Crunch" }, { "p2", "Solo" },   { "p3", "Lead" },
                               { "p4", "Fuzz" },   { "p5", "Chorus" }, { "p6", "Bright" }, { "p7", "Dark" },
                               { "p8", "Octave" }, { "p9", "Delay" } };
};

TEST_F (LifeCycleRename, OnlyTheCellsThatTookTheNameTypedCount)
{
    // The rename of row 6 to the name cell 3 holds already is applied later, from the message loop: until then no
    // cell took it, and cell 3's patch is none of the user's doing now.
    EXPECT_TRUE (cellsThatTookName (before, before, "Lead").empty());

    auto renamed = before;
    renamed[6] = { "p6 as Lead", "Lead" };
    EXPECT_EQ (cellsThatTookName (before, renamed, "Lead"), std::vector<int>{ 6 });

    // Cut to the pedal's length, and in another letter case.
    renamed[6] = { "p6 as Take", "TAKE" };
    EXPECT_EQ (cellsThatTookName (before, renamed, "Take two"), std::vector<int>{ 6 });

    // A move that took the renamed patch to another row: the name is kept wherever the patch went.
    auto moved = before;
    moved[1] = { "p6 as Lead", "Lead" };
    moved[6] = before[5];
    moved[5] = before[4];
    moved[4] = before[3];
    moved[3] = before[2];
    moved[2] = before[1];
    const auto cells = cellsThatTookName (before, moved, "Lead");
    EXPECT_EQ (cells, std::vector<int>{ 1 });
}

TEST (LifeCycleRenameName, IsTheNameTypedCutToThePedalsLength)
{
    EXPECT_TRUE (holdsTypedName ("Lead", "Lead"));
    EXPECT_TRUE (holdsTypedName ("Take", "Take two"));
    EXPECT_TRUE (holdsTypedName ("take tw ", " Take two"));
    EXPECT_FALSE (holdsTypedName ("Lea", "Lead"));
    EXPECT_FALSE (holdsTypedName ("Leads", "Lead"));
    EXPECT_FALSE (holdsTypedName ("Kept", "Walked"));
}

// A rename the pedal took though its answer was lost is seen in the pedal's own memory: the cell holds the name
// typed and nothing else changed. Anything more is not the rename the user kept.
TEST (LifeCycleRenameOnThePedal, IsTheNameTypedAndNothingElse)
{
    using kz::emulator::ZxnPatchImage;
    const auto& model = kz::emulator::ZxnModel::byId ("zg3n");
    auto patch = ZxnPatchImage::emptyPatch (model);
    patch.name = "Chorus";
    const auto before = patch.encode (model.patchDataSize);

    const auto with = [&] (const std::function<void (ZxnPatchImage&)>& change)
    {
        auto changed = patch;
        change (changed);
        return changed.encode (model.patchDataSize);
    };

    struct Case
    {
        const char* what;
        Image after;
        const char* typed;
        bool renamed;
    };
    const Case cases[] = {
        { "renamed", with ([] (ZxnPatchImage& p) { p.name = "Lead"; }), "Lead", true },
        { "cut to the pedal's length", with ([] (ZxnPatchImage& p) { p.name = "Take two a"; }), "Take two and three",
          true },
        { "left as it was", before, "Lead", false },
        { "another name", with ([] (ZxnPatchImage& p) { p.name = "Solo"; }), "Lead", false },
        { "renamed and its volume changed",
          with (
              [] (ZxnPatchImage& p)
              {
                  p.name = "Lead";
                  p.volume = 60;
              }),
          "Lead", false },
        { "an image of another length", Image (before.begin(), before.end() - 1), "Lead", false },
        { "no patch", Image (before.size(), 0x11), "Lead", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isZxnRenameOf (before, c.after, c.typed), c.renamed) << c.what;
}

/** A box's text, the labels of the pedal's cells ("letters": A0…J9, else 01…100), and the cells it names as perhaps
    missing a patch. */
struct MissingStory
{
    const char* name;
    bool letters;
    const char* text;
    std::vector<int> cells;
};

void PrintTo (const MissingStory& story, std::ostream* out) { *out << story.name; }

class LifeCycleToldMissing : public ::testing::TestWithParam<MissingStory>
{
};

TEST_P (LifeCycleToldMissing, NamesOnlyTheCellsOfTheSentenceThatSaysSo)
{
    std::vector<std::string> labels;
    for (int cell = 0; cell < 100; ++cell)
    {
        const auto number = std::to_string (cell + 1);
        labels.push_back (GetParam().letters ? std::string (1, (char)('A' + cell / 10)) + std::to_string (cell % 10)
                                             : (number.size() < 2 ? "0" + number : number));
    }
    EXPECT_EQ (cellsToldMissing (GetParam().text, labels), GetParam().cells);
}

const MissingStory missingStories[] = {
    // A patch name that looks like a label is no cell.
    { "UnansweredMoveOnAZxnPedal",
      true,
      "Could not store patch B3: no answer.\n\nThe pedal stopped answering in the middle of the move: patch \"A1 "
      "Lead\" (B3) may be missing from the pedal now.",
      { 13 } },
    { "UnconfirmedExchangeOnAClassicPedal",
      false,
      "The pedal did not confirm that it kept a patch written in the middle of the move: patch \"Solo 05\" (07) may "
      "be missing from the pedal now. The program now shows the patches as the pedal holds them.",
      { 6 } },
    { "UnconfirmedStoreOfTwoCells",
      false,
      "The pedal did not confirm that it kept the patch written to 03 and 10: its changes may be missing from the "
      "pedal. The program now shows the patch as the pedal holds it.",
      { 2, 9 } },
    { "UnconfirmedWritesOfThreeCells",
      false,
      "The pedal did not confirm that it kept the changes written to patch 02, 04 and 100: they may be missing from "
      "the pedal. The program now shows the patch as the pedal holds it.",
      { 1, 3, 99 } },
    // The cells of another sentence, or of a box that says nothing is missing, are not named so.
    { "OnlyTheSentenceThatSaysSo",
      false,
      "Patch 04 was stored. The pedal did not confirm that it kept a patch written in the middle of the move: patch "
      "\"X\" (08) may be missing from the pedal now.",
      { 7 } },
    { "ARefusedStore", true, "Could not store patch B3: Flash Write Error Defect", {} },
};

INSTANTIATE_TEST_SUITE_P (Boxes, LifeCycleToldMissing, ::testing::ValuesIn (missingStories),
                          [] (const ::testing::TestParamInfo<MissingStory>& info)
                          { return std::string (info.param.name); });

/** The cells a box names as perhaps still holding an edit the user discarded: only the label in brackets right
    before the words that say so, whatever brackets the patch name holds, and none from other boxes' words. */
TEST (LifeCycleToldDiscarded, NamesTheCellWhoseReloadThePedalDidNotConfirm)
{
    const std::vector<std::string> labels{ "A0", "A1", "A2", "B0" };
    const struct
    {
        const char* what;
        const char* text;
        std::vector<int> cells;
    } cases[] = {
        { "a discard left unconfirmed",
          "The pedal did not confirm that it took patch \"UK Groove\" (A0) back as stored: the patch may still hold "
          "the changes that were discarded. The program now shows the patch as the pedal holds it.",
          { 0 } },
        { "a patch name with a label in brackets",
          "The pedal did not confirm that it took patch \"Lead (A1)\" (B0) back as stored: the patch may still hold "
          "the changes that were discarded.",
          { 3 } },
        { "a discard confirmed after a second write",
          "The changes were discarded. The pedal was slow to confirm that it took patch \"X\" (A2) back as stored: it "
          "was written again, and the pedal confirmed it.",
          {} },
        { "a store left unconfirmed",
          "The pedal did not confirm that it kept the patch written to A1: its changes may be missing from the pedal.",
          {} },
        { "a label the pedal does not have",
          "The pedal did not confirm that it took patch \"X\" (C9) back as stored: the patch may still hold the "
          "changes that were discarded.",
          {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cellsToldStillHoldingDiscarded (c.text, labels), c.cells) << c.what;
}

//==============================================================================
// The walk

/** The child's side: runs the sequence named in the environment; skipped when there is none. */
TEST (LifeCycleChild, RunsTheSequenceItIsGiven)
{
    const auto text = environment (childVariable);
    if (text.isEmpty())
        GTEST_SKIP() << "run by the walk's driver in a process of its own";

    const auto sequence = fromText (text.toStdString());
    ASSERT_TRUE (sequence.has_value()) << text;

    const juce::File report (environment (childReportVariable));
    Runner runner (*sequence, report, environment (stallVariable).getIntValue());
    for (auto& failure : runner.run())
        ADD_FAILURE() << failure;
}

/** The fixed seeds every run of the test command walks, within about a minute. */
TEST (LifeCycleWalk, FixedSeeds)
{
    if (environment ("KZ_WALK_SEED").isNotEmpty() || environment ("KZ_WALK_SEQUENCE").isNotEmpty())
        GTEST_SKIP() << "walking the one sequence asked for (LifeCycleWalk.Replay)";

    Tally tally;
    const auto started = juce::Time::getMillisecondCounter();
    for (auto seed : fixedSeeds)
    {
        const auto sequence = drawSequence (seed, sequenceLength);
        tally.add (sequence);
        walkAndReport (sequence, "seed " + seedText (seed));
    }
    std::printf ("walked %s in %u s\n", tally.print().c_str(), (juce::Time::getMillisecondCounter() - started) / 1000);
}

/** Walks one seed (KZ_WALK_SEED) or one printed sequence (KZ_WALK_SEQUENCE). */
TEST (LifeCycleWalk, Replay)
{
    const auto seed = environment ("KZ_WALK_SEED");
    const auto text = environment ("KZ_WALK_SEQUENCE");
    if (seed.isEmpty() && text.isEmpty())
        GTEST_SKIP() << "set KZ_WALK_SEED or KZ_WALK_SEQUENCE";

    if (text.isNotEmpty())
    {
        const auto sequence = fromText (text.toStdString());
        ASSERT_TRUE (sequence.has_value()) << text;
        walkAndReport (*sequence, "the sequence given");
    }
    else
    {
        walkAndReport (drawSequence ((std::uint64_t)seed.getLargeIntValue(), sequenceLength), "seed " + seed);
    }
}

/** Fresh seeds for KZ_WALK_SOAK_SECONDS (scripts/soak.sh). */
TEST (LifeCycleWalk, FreshSeeds)
{
    const auto seconds = environment ("KZ_WALK_SOAK_SECONDS").getIntValue();
    if (seconds <= 0)
        GTEST_SKIP() << "set KZ_WALK_SOAK_SECONDS (scripts/soak.sh)";

    std::random_device entropy;
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)seconds * 1000u;
    Tally tally;
    int failed = 0;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const auto seed = (((std::uint64_t)entropy() << 32) ^ entropy()) & 0x7FFFFFFFFFFFFFFFull;
        const auto sequence = drawSequence (seed, sequenceLength);
        tally.add (sequence);
        std::printf ("seed %llu\n", (unsigned long long)seed);
        std::fflush (stdout);
        if (! walkAndReport (sequence, "seed " + seedText (seed)))
            ++failed;
    }
    std::printf ("walked %s; %d failed\n", tally.print().c_str(), failed);
}

//==============================================================================
// Sequences the walk found failing, shrunk, kept so that each fault stays mended.

struct FoundSequence
{
    const char* name;
    const char* sequence;
};

void PrintTo (const FoundSequence& found, std::ostream* out) { *out << found.name; }

class LifeCycleFound : public ::testing::TestWithParam<FoundSequence>
{
};

TEST_P (LifeCycleFound, NoLongerLosesOrAltersAPatch)
{
    const auto sequence = fromText (GetParam().sequence);
    ASSERT_TRUE (sequence.has_value()) << GetParam().sequence;

    const auto outcome = runInChild (*sequence);
    EXPECT_TRUE (outcome.passed()) << outcome.failures.joinIntoString ("\n") << "\nlog:\n" << outcome.log;
}

const FoundSequence foundSequences[] = {
    // A row dragged onto another on a pedal that stores its edit buffer on leaving: every patch stays once.
    { "DragOnAPedalThatStoresOnLeaving",
      "zg3n latency=0 store-on-leave=on: settle 0 0 +0; drag 5 2 +0; settle 0 0 +0" },
    // A drag that ended outside the list, then a patch file dropped on a row: an import, not a move.
    { "FileDroppedAfterADragThatEndedElsewhere",
      "zg3n latency=0 store-on-leave=off: drag-off 7 0 +500; settle 0 0 +0; drop-file 3 0 +500; settle 0 0 +0" },
    // The footswitch while the save question is up, then "Save": the edit asked about is stored or kept.
    { "SaveAfterTheFootswitchDuringTheQuestion",
      "zg3n latency=0 store-on-leave=off: knob 0 1 +800; click 3 0 +0; footswitch 2 0 +300; answer 1 0 +0; settle 0 0 "
      "+0" },
    // "Cancel" to the question of a drop, then a click on the dragged row: the move nobody wants any more stays undone.
    { "CancelledDropDoesNotMoveLater",
      "zg3n latency=0 store-on-leave=off: knob 0 1 +800; drag 5 7 +0; answer 3 0 +300; settle 0 0 +0; click 5 0 +0; "
      "answer 2 0 +0; settle 0 0 +0" },
    // A rename of another row that the pedal refuses: the list keeps what the pedal holds.
    { "RefusedRenameOfAnotherRow",
      "zg3n latency=0 store-on-leave=off: refuse-store 0 0 +0; rename-row 4 1 +800; settle 0 0 +0" },
    // A knob turned on a pedal that stores on leaving, then a row pressed and "Save": the turn is stored.
    { "SaveAfterAPedalKnobAndAPressOnARow",
      "zg3n latency=90 store-on-leave=on: pedal-knob 6 0 +300; drag-off 5 0 +0; answer 1 0 +12" },
    // Apply at once after a knob, then the footswitch, on a pedal that stores on leaving: the applied edit stays.
    { "ApplyWithinTheQuietTimeThenTheFootswitch",
      "zg3n latency=0 store-on-leave=on: knob 0 1 +0; apply 0 0 +0; footswitch 3 0 +0; settle 0 0 +0" },
    // A knob turned on the pedal, then a quiet moment: Apply and Revert show that the patch differs from its cell.
    { "AKnobTurnedOnThePedalShowsApply", "zg3n latency=0 store-on-leave=on: pedal-knob 6 0 +300; settle 0 0 +0" },
    // One knob turned on the pedal: the window shows what the pedal's edit buffer holds.
    { "OneKnobTurnedOnThePedal", "zg3n latency=0 store-on-leave=on: pedal-knob 21 0 +588" },
    // A knob turned on a B1on, then Apply: the program writes its copy of the patch, which holds the turn, into the
    // pedal's memory, and the window shows the patch stored, whether or not the pedal keeps its edit buffer on leaving.
    { "ApplyOfAKnobTurnedOnAB1on",
      "B1on latency=0 store-on-leave=off: pedal-knob 34 0 +0; settle 0 0 +302; apply 0 0 +300" },
    { "ApplyOfAKnobTurnedOnAB1onThatStoresOnLeaving",
      "B1on latency=0 store-on-leave=on: pedal-knob 34 0 +0; settle 0 0 +302; apply 0 0 +300" },
    // A renamed patch saved on leaving, then the press of a drag on another row and a rename of the patch still
    // shown before the B1on reports the patch chosen: the rename never lands in the chosen patch (a B1on keeps
    // what its edit buffer receives), and the program's copies follow the pedal.
    { "SaveOnLeavingAB1onThatStoresOnLeaving",
      "B1on latency=0 store-on-leave=on: rename 6 3 +436; next 0 0 +0; answer 1 1 +116; prev 0 0 +513; drag-off 0 0 "
      "+0; rename 9 3 +0" },
    // The footswitch on a slow B1on, a press on another row at once, then a rename and Apply: an edit made while
    // the pedal has not yet reported the patch it took never lands in another patch.
    { "RenameAfterAFootswitchAndAPressOnASlowB1on",
      "B1on latency=295 store-on-leave=on: pedal-knob 17 0 +34; knob 1 0 +0; footswitch 6 0 +126; drag 1 5 +145; "
      "rename 9 1 +376; apply 0 0 +18; apply 0 0 +0; settle 0 0 +65" },
    // A row dragged onto another on a slow B1on, then the shown patch renamed before the pedal reported its new
    // cell: the rename does not overwrite the patch moved there.
    { "RenameRightAfterAMoveOnASlowB1on", "B1on latency=102 store-on-leave=on: drag 7 4 +536; rename 3 3 +585" },
    // A row dragged onto another on a slow B1on, then another row renamed in place while the dropped row waits for
    // the pedal or its move runs: the rename is refused (and told) rather than stored in the middle of the move.
    { "RenameOfAnotherRowWhileAMoveRunsOnASlowB1on",
      "B1on latency=270 store-on-leave=off: drag 3 6 +487; rename-row 1 0 +264" },
    // The same on a G3n that stores on leaving, with a rename at once after the drop.
    { "RenameOfARowRightAfterADropOnAG3n",
      "zg3n latency=0 store-on-leave=on: footswitch 2 0 +432; answer 1 0 +164; prev 0 0 +0; refuse-store 0 0 +26; "
      "answer 2 0 +430; knob 0 0 +0; paste 0 0 +95; plug-in 0 0 +261; drag-off 7 0 +0; click 0 0 +114; answer 2 1 "
      "+230; paste 0 0 +501; drag 1 4 +0; rename-row 1 2 +0; footswitch 9 0 +438; sigterm 0 0 +0; silent-store 0 0 "
      "+397; answer 1 0 +70" },
    // Apply, then another knob before the footswitch, on a pedal that stores on leaving: the later edit is kept.
    { "LaterEditStoredOnLeavingOverAnApply",
      "zg3n latency=0 store-on-leave=on: knob 2 1 +121; apply 0 0 +400; knob 3 1 +293; footswitch 6 0 +280" },
    // A knob turned while a file dropped on another row waits for the pedal to get there, on a pedal that stores
    // on leaving: the edit reaches the left patch's edit buffer just before the pedal leaves it, and it keeps it.
    { "KnobWhileADroppedFileWaitsOnAPedalThatStoresOnLeaving",
      "zg3n latency=0 store-on-leave=on: click 2 0 +184; drop-file 6 0 +69; knob 1 1 +0" },
    // A slow B1on unplugged and plugged back in: reading its whole memory again takes longer than the usual quiet
    // wait, and then the window shows the patch of the pedal.
    { "SlowB1onPluggedBackInLoadsAndShowsItsPatch", "B1on latency=171 store-on-leave=off: unplug 0 0 +554; revert 0 0 "
                                                    "+443; unplug 0 0 +9; plug-in 0 0 +365; answer 2 0 "
                                                    "+25" },
    // A store left unanswered while quitting ("Discard changes" stores the old patch back): the pedal is still
    // taken out of edit mode.
    { "QuitAfterAnUnansweredStoreLeavesEditMode",
      "zg3n latency=0 store-on-leave=on: silent-store 0 0 +0; answer 3 0 +0; answer 2 0 +0; drop-file 0 0 +0; prev 0 0 "
      "+0; paste 0 0 +286; answer 1 0 +0; close 0 0 +397; click 2 0 +174" },
    // Revert stores the patch back and the pedal refuses it, which the user is told; refuse-store is then armed
    // again with no store after it: the earlier refusal stays told.
    { "RevertRefusedThenRefusalArmedAgain",
      "zg3n latency=170 store-on-leave=on: knob 3 1 +0; refuse-store 0 0 +0; revert 0 0 +199; next 0 0 +569; knob 1 "
      "1 +0; prev 0 0 +0; answer 3 0 +505; refuse-store 0 0 +0" },
    // A B1on unplugged in edit mode and plugged back in, then the program closed before its scan found the pedal
    // again: the ports it holds are dead, so the edit mode the pedal kept from its earlier link is not one the
    // program left on.
    { "QuitRightAfterAB1onIsPluggedBackIn",
      "B1on latency=0 store-on-leave=on: unplug 0 0 +559; prev 0 0 +492; plug-in 0 0 +0; revert 0 0 +0; close 0 0 "
      "+78" },
    // A G3n set to fall silent for a few messages once it has answered some more, a check of the memory before the
    // silence has come, a click and SIGTERM: the program's end of edit mode at quit falls into the silence. The
    // program told the pedal to leave edit mode; the pedal missed it, which is noted, not blamed on the program.
    { "APedalStillToFallSilentMissesTheEndOfEditModeAtQuit",
      "zg3n latency=155 store-on-leave=off: mute 7 4 +0; copy 0 0 +406; settle 0 0 +302; click 5 0 +4; sigterm 0 0 "
      "+244" },
    // A move on a G3n whose store is left unanswered: after its wait the program gives the pedal up and closes it,
    // telling it to leave edit mode, but the pedal falls silent for two messages just then and misses that and the
    // scan's look for it. The program no longer holds the pedal, whose ports do not change, so it leaves it alone;
    // the silence is over before the check and the close button after it. The pedal missed the program's last word
    // on edit mode, which is noted, not blamed on the program at quit.
    { "AG3nLostAfterAnUnansweredStoreMissesTheEndOfEditModeBeforeALaterCheck",
      "zg3n latency=0 store-on-leave=off: silent-store 0 0 +0; drag 4 1 +300; mute 3 2 +0; settle 0 0 +0; close 0 0 "
      "+0" },
    // Fresh seed 1355270098235174961, shrunk: on a slow G3n that stores on leaving, a row name editor left open over a
    // Revert, a silence of three messages after eleven more answered, a load and a store left unanswered, a drag
    // answered with its third button, footswitches, two plug-ins of a pedal still plugged (they do nothing), Next, Prev
    // and a knob, then the close button. The move's store goes unanswered; after its wait the program closes the pedal
    // and tells it to leave edit mode, which falls into the silence with the scan's look for the pedal after it. The
    // program holds no device from then on, and the quit found the pedal in edit mode. The walk had blamed the program:
    // the checks after the silence forgot it. Mended in the walk: a pedal in edit mode after the program's last word
    // ended it missed that word, which is noted. 3 of 3 failed before; 5 of 5 pass after.
    { "AQuitAfterSilentLoadsAndStoresAndPlugInsLeavesASlowG3nInEditMode",
      "zg3n latency=196 store-on-leave=on: click 4 0 +581; rename-row-open 8 0 +188; revert 0 0 +535; mute 11 3 "
      "+317; plug-in 0 0 +131; settle 0 0 +249; silent-load 0 0 +319; rename-row-end 0 0 +338; silent-store 0 0 "
      "+194; drag 4 1 +456; answer 3 0 +576; copy 0 0 +83; footswitch 1 0 +479; settle 0 0 +0; auto-save 0 0 +50; "
      "auto-save 0 0 +119; plug-in 0 0 +351; footswitch 2 0 +0; next 0 0 +172; prev 0 0 +10; knob 2 1 +403; settle "
      "0 0 +0; close 0 0 +0; copy 0 0 +57" },
    // A pedal that refuses every store, with auto-save on: leaving an edit asks why with Save again, Discard
    // changes and Cancel; Cancel stays, Discard leaves, and the close button's question is ended by Discard.
    { "EveryStoreRefusedWithAutoSaveStillLeavesAWayOut",
      "zg3n latency=0 store-on-leave=off: auto-save 1 0 +0; refuse-all 1 0 +0; knob 0 1 +800; click 3 0 +0; answer 3 0 "
      "+300; settle 0 0 +0; click 3 0 +0; answer 2 0 +300; settle 0 0 +0; knob 0 1 +800; close 0 0 +0" },
    // A row dragged onto another on a slow pedal that refuses every store: the refused exchange is undone (that
    // store refused too), nothing changes, and the user is told.
    { "MoveOnAPedalThatRefusesEveryStore",
      "zg3n latency=207 store-on-leave=on: copy 0 0 +0; refuse-all 1 0 +503; prev 0 0 +0; drag 3 8 +0; settle 0 0 +0" },
    // An Apply, a click on another row, then the applied row dragged onto another (no question: nothing is
    // modified) and the close button: the move takes the applied patch to its new cell unless the close calls the
    // waiting move off first; either way the applied edit is kept.
    { "ApplyThenACancelledDragAndTheCloseButton",
      "zg3n latency=0 store-on-leave=off: knob 3 1 +200; apply 0 0 +544; click 4 0 +533; drag 0 8 +0; answer 3 0 +165; "
      "close 0 0 +405" },
    // The same without the close button, so that the move always runs: the applied edit is found in its new cell.
    { "AppliedRowDraggedOntoAnother",
      "zg3n latency=0 store-on-leave=off: knob 3 1 +200; apply 0 0 +544; drag 0 8 +0; settle 0 0 +0" },
    // A knob turned on a pedal that stores on leaving, a drag of a row onto another whose question is answered
    // Save, then the footswitch while the move runs: the move follows the pedal to the patch chosen, and leaving
    // it stores nothing wrong, so every patch stays once.
    { "PedalKnobThenADragAndSaveOnAPedalThatStoresOnLeaving",
      "zg3n latency=0 store-on-leave=on: answer 2 0 +224; pedal-knob 28 0 +0; drag 2 1 +0; click 2 0 +339; answer 1 0 "
      "+0; footswitch 0 0 +475" },
    // A patch file dropped on a row of a B1on, then at once a drag of another row: the B1on keeps the imported
    // patch, and so does the program's copy of the row, though the pedal leaves it before its edit buffer is read.
    { "FileDroppedThenAQuickDragOnAB1on",
      "B1on latency=0 store-on-leave=off: drop-file 5 0 +300; drag 2 8 +0; settle 0 0 +0" },
    // The shown patch renamed on a B1on, then Revert at once: the rename's load, still queued, does not reach the
    // pedal after the load and store of Revert, so the pedal keeps the old name the window shows again.
    { "RenameThenRevertAtOnceOnAB1on",
      "B1on latency=0 store-on-leave=off: rename 3 0 +0; revert 0 0 +200; footswitch 2 0 +300" },
    // A row dragged onto another on a slow B1on, then the footswitch while the exchange's messages are on their
    // way: the pedal kept a load of the exchange in the patch chosen, and the program learnt of the choice only
    // afterwards. The exchanged patches and the chosen one are written again, and the pedal stays on the chosen one.
    { "FootswitchWhileAB1onExchangesPatches",
      "B1on latency=278 store-on-leave=off: drag 3 7 +464; footswitch 8 0 +245" },
    // A rename of a row that is not shown, then drags, on a slow B1on that stores on leaving: the program's copy
    // of each cell follows the pedal's memory, though a poll of the edit buffer sent before a write is answered
    // after it.
    { "RenameOfAnotherRowAndDragsOnASlowB1on",
      "B1on latency=149 store-on-leave=on: drag 2 1 +199; answer 2 0 +0; plug-in 0 0 +0; settle 0 0 +466; pedal-knob "
      "22 0 "
      "+187; apply 0 0 +499; next 0 0 +293; rename-row 2 3 +533; drag 9 5 +0; prev 0 0 +0; rename 0 0 +425; next 0 0 "
      "+188" },
    // Two edits of a patch on a slow B1on, the footswitch to the same patch between them, then a drag whose question
    // is answered "Discard changes": the stored patch goes back to the pedal, and the answer to a poll of the edit
    // buffer sent before it, which shows the discarded edit, does not replace the program's copy.
    { "DiscardOnASlowB1onIsNotUndoneByAnEarlierPoll",
      "B1on latency=211 store-on-leave=on: knob 1 0 +531; click 7 0 +593; knob 1 0 +112; pedal-knob 26 0 +0; "
      "footswitch 7 0 +233; knob 0 0 +0; drag 0 9 +258; close 0 0 +248; drag 0 2 +273; answer 2 0 +407" },
    // Found by the soak: on a B1on that stores on leaving, two rows renamed in the list one right after the
    // other, then pastes, renames, Apply and unanswered stores ending in the close button. Leaving edit mode
    // after the first rename put the pedal back on the shown patch but left the program thinking it was on the
    // neighbour, so the second rename came back to the neighbour and left the pedal there: the program's copy of
    // cell 1 then differed from the pedal's memory. The pedal now stays on the shown patch.
    { "PastesRenamesAndAnUnansweredStoreOnAB1on",
      "B1on latency=0 store-on-leave=on: copy 0 0 +51; revert 0 0 +176; knob 1 0 +41; revert 0 0 +463; plug-in 0 0 "
      "+557; plug-in 0 0 +515; prev 0 0 +457; paste 0 0 +173; knob 2 1 +0; rename-row 5 1 +0; rename-row 6 0 +15; "
      "prev 0 0 +475; rename 3 0 +0; drag-off 0 0 +272; next 0 0 +0; footswitch 8 0 +128; apply 0 0 +213; rename 3 2 "
      "+0; next 0 0 +0; knob 3 1 +0; apply 0 0 +0; silent-store 0 0 +277; paste 0 0 +481; close 0 0 +482; "
      "silent-store 0 0 +160" },
    // Next twice on a B1on, a knob turned at once and Apply before the pedal reported the second Next: the edit,
    // kept from the pedal on its way to the next patch, is stored in the patch the window showed.
    { "DragClickNextThenApplyOnAB1on",
      "B1on latency=0 store-on-leave=on: click 2 0 +351; answer 1 1 +305; footswitch 7 0 +578; next 0 0 +403; drag 0 "
      "6 +0; click 1 0 +0; next 0 0 +0; knob 3 0 +0; apply 0 0 +130" },
    // An edit, then the footswitch of the same patch on the pedal: the pedal loads the stored patch into its edit
    // buffer again, and the window follows it (the stored patch, nothing to apply or revert).
    { "FootswitchToTheEditedPatch",
      "zg3n latency=0 store-on-leave=off: knob 2 0 +391; footswitch 0 0 +1000; settle 0 0 +0" },
    // The same with only the name edited: the pedal's dump differs from the stored patch in the name alone, and
    // is still taken as the reload it is.
    { "RenameThenTheFootswitchOfTheSamePatch",
      "zg3n latency=0 store-on-leave=on: rename 0 0 +800; footswitch 0 0 +1000; settle 0 0 +0" },
    { "RenameThenTheFootswitchOfTheSamePatchThenApply",
      "zg3n latency=0 store-on-leave=on: rename 0 0 +800; footswitch 0 0 +1000; apply 0 0 +800; click 3 0 +800; "
      "settle 0 0 +0" },
    // A knob edit, the footswitch of the same patch at once, then a click answered "Save" on a slow G3n that stores
    // on leaving. The pedal reports the press after the store has gone out and before its answer: its edit buffer
    // holds the patch as it was, which it put back over the saved edit on leaving. The program loads nothing into
    // the edit buffer then (it cannot tell the press from one to another patch); once the pedal has left the
    // patch, it reads the cell back and, finding the store written over, writes the saved edit again by address.
    { "SaveAfterAQuickFootswitchOfTheEditedPatchOnASlowG3n",
      "zg3n latency=250 store-on-leave=on: knob 0 1 +800; footswitch 0 0 +0; click 3 0 +600; answer 1 0 +0; settle 0 "
      "0 +0" },
    // Two quick clicks (the second waits in the debouncer), then on a slow G3n that stores on leaving: the
    // footswitch of another patch, a knob there, the footswitch of the row waiting, a knob there and the footswitch
    // of the first row clicked. The second knob came while the patch of the first was read back, when what the
    // pedal sends is not applied: the program's copy of the waiting row missed it, and the pedal kept it there on
    // leaving. A knob heard during a read-back now has its patch read back once the pedal leaves it.
    { "PedalKnobsOnTwoPatchesReachedWhileASelectionWaitsOnASlowG3n",
      "zg3n latency=200 store-on-leave=on: click 6 0 +0; click 3 0 +50; footswitch 5 0 +0; pedal-knob 20 0 +0; "
      "footswitch 3 0 +500; pedal-knob 10 0 +0; footswitch 6 0 +0; settle 0 0 +0" },
    // A row dragged onto another and a knob turned at once: the move may start before the view hears of the turn,
    // so nothing is asked; the turn is then not made, and never rides the move into another cell.
    { "KnobTurnedAsADroppedRowStartsMoving",
      "zg3n latency=0 store-on-leave=off: drag 1 2 +0; knob 2 0 +146; silent-store 0 0 +218; unplug 0 0 +40; answer 3 "
      "1 +0; prev 0 0 +148; drag 3 4 +302; answer 1 0 +0; paste 0 0 +584; click 9 0 +398; apply 0 0 +0; next 0 0 +0" },
    // The same with the footswitch to the very patch the exchange goes to: the pedal kept the exchange's first
    // load there, and the cell the exchange left still held its old patch, so the patch meant for it was in the
    // pedal's memory nowhere. The pedal's report of the press may come after its answer to a poll.
    { "FootswitchToTheExchangedPatchWhileAB1onExchanges",
      "B1on latency=278 store-on-leave=off: drag 3 7 +464; footswitch 7 0 +245; settle 0 0 +0" },
    // The shown patch renamed in the list (its row's name editor kept with Return), then the footswitch at once,
    // on a slow B1on: the rename's load went out after the press and before the pedal's report of it, so the pedal
    // kept it in the patch it went to. That patch is written again and the left one read back.
    { "RenameOfTheShownRowThenTheFootswitchOnASlowB1on",
      "B1on latency=150 store-on-leave=off: rename-row-open 0 3 +0; rename-row-end 1 0 +0; footswitch 2 0 +0; settle "
      "0 0 +0" },
    // The same with the shown patch's name field.
    { "RenameOfTheShownPatchThenTheFootswitchOnASlowB1on",
      "B1on latency=150 store-on-leave=off: rename 3 0 +0; footswitch 2 0 +0; settle 0 0 +0" },
    // An edit, Next, and while its question is up the footswitch of the edited patch itself, on a pedal that stores
    // on leaving, answered "Save": the pedal reloaded the patch as stored, and leaving it must not store that over
    // the saved edit.
    { "SaveAfterTheFootswitchOfTheEditedPatchDuringTheQuestion",
      "zg3n latency=0 store-on-leave=on: next 0 0 +396; knob 2 0 +312; next 0 0 +0; footswitch 1 0 +403; answer 1 0 "
      "+571" },
    // Two rows renamed in place to the same name (the rest is by the way: the edit is reverted, so the footswitch
    // asks nothing; "rename-row 3 3 +431; rename-row 6 3 +0" alone did the same): the program stores the second rename
    // as asked, and the walk must wait for it rather
    // than take the first row, which held the name already, for the renamed one.
    { "RenamesAroundAFootswitchAnsweredSaveOnAG3n",
      "zg3n latency=0 store-on-leave=on: answer 2 1 +0; rename-row 3 3 +431; knob 2 0 +183; revert 0 0 +0; revert 0 0 "
      "+0; footswitch 4 0 +478; answer 1 0 +358; rename-row 6 3 +0" },
    // An edit saved by auto-save just after the footswitch chose another patch on a slow G3n: the edit is stored
    // in its own patch only, never loaded into the edit buffer of the patch the pedal went to.
    { "AutoSaveJustAfterTheFootswitchToAnotherPatchOnASlowG3n",
      "zg3n latency=250 store-on-leave=on: auto-save 1 0 +0; knob 0 1 +1500; footswitch 3 0 +0; click 5 0 +0; settle "
      "0 0 +0" },
    // A patch file dropped on a row of a B1on while another row is shown, then at once another row renamed in
    // place: writing the renamed cell took the pedal there and back to the shown patch, and dropped the selection
    // of the dropped-on row still on its way. The pedal stayed on the shown patch and the file waited, to be
    // imported long after, when the user next went to that row (here the press of a drag), after a check and
    // into the middle of a move: the file's patch was then in two cells. The pedal now goes on to the chosen row
    // once the renamed cell is written, and the file is imported there as it was dropped. Depended on timing:
    // the rename had to come before the pedal reported the dropped-on row.
    { "FileDroppedThenACancelledDragAndAPedalKnobOnAB1on",
      "B1on latency=0 store-on-leave=off: click 3 0 +258; knob 0 0 +1; knob 1 1 +195; revert 0 0 +221; drop-file 0 0 "
      "+0; rename-row 5 1 +546; apply 0 0 +0; click 6 0 +202; apply 0 0 +425; prev 0 0 +0; click 3 0 +0; settle 0 0 "
      "+166; answer 3 0 +0; drag 0 6 +473; click 5 0 +85; pedal-knob 26 0 +289" },
    // A slow G3n: a row's name editor open, drags and a store the pedal never answers, then the footswitch. The
    // store left unanswered is the second of an exchange of a move: the program counts the pedal as lost with the
    // moving patch in two cells and the one it displaced in none, and must tell the user which patch that is.
    { "DragsAnUnansweredStoreAndAFootswitchOnASlowG3n",
      "zg3n latency=135 store-on-leave=on: click 3 0 +281; rename-row-open 7 1 +381; revert 0 0 +0; next 0 0 +0; "
      "drag 2 0 +233; answer 3 0 +352; plug-in 0 0 +393; drag 0 4 +294; silent-store 0 0 +0; footswitch 3 0 +228; "
      "answer 1 0 +0; pedal-knob 21 0 +132" },
    // Found by the soak: footswitches and a knob turned on the pedal between two edits in the window, then a drag.
    // Cell 7 is an empty patch: the knob changed bits of a position without an effect, which the program's copy
    // cannot hold, so the copy neither showed the turn nor differed from its stored image, and leaving the patch
    // (which the pedal stored with the turn) did not read it back. The pedal's edit buffer is now read after such
    // a turn and taken as it is.
    { "FootswitchesAndAPedalKnobThenADragOnAG3n",
      "zg3n latency=0 store-on-leave=on: knob 2 0 +480; footswitch 7 0 +0; pedal-knob 28 0 +560; footswitch 0 0 +80; "
      "knob 3 0 +178; drag 4 2 +516" },
    // The same knob with a quiet moment on the empty patch, then that row dragged: the window shows Apply and
    // Revert for a turn its editors cannot show, and the move takes the patch as the pedal holds it.
    { "PedalKnobOnAnEmptyPatchThenItsRowDragged",
      "zg3n latency=0 store-on-leave=on: footswitch 7 0 +500; pedal-knob 28 0 +500; settle 0 0 +0; drag 7 2 +0; "
      "settle 0 0 +0" },
    // Found by the soak under the sanitizers (with a store armed to fail that did nothing on a B1on then): on a
    // B1on a knob turned up, Apply, then the same knob turned back down to where it was. The pedal kept the applied
    // edit, then the knob turned back, as it keeps whatever its edit buffer receives; the window shows that edit
    // with Apply and Revert, and Revert brings back the applied one. The walk took the patch as it was before the
    // Apply for the applied edit lost; it is the user's own later edit.
    { "KnobTurnedBackAfterApplyOnAB1on",
      "B1on latency=61 store-on-leave=off: revert 0 0 +406; click 7 0 +377; pedal-knob 39 0 +111; click 6 0 +468; "
      "prev 0 0 +449; knob 2 1 +320; apply 0 0 +57; auto-save 1 0 +17; knob 2 0 +0" },
    // Found by the soak: a row clicked on a slow G3n that stores on leaving, a knob turned on the pedal at once,
    // then another row. The second click came before the pedal reported the first row, so the second selection
    // waited in the debouncer and the program did not follow the pedal to the first row; the knob's report was
    // put on the patch the program was still on. The pedal stored the turn into the first row on leaving it, and
    // the program's copy of that row kept its old patch. Such a turn is now the first row's, and the row is read
    // back once the pedal has left it.
    { "PedalKnobRightAfterAClickOnASlowG3n",
      "zg3n latency=191 store-on-leave=on: click 6 0 +0; pedal-knob 18 0 +0; click 3 0 +239" },
    // Found by the soak: a file dropped on a row of a slow B1on (Apply has nothing to apply), that row dragged onto
    // the next and Next at once. The pedal's report that it reached the dropped-on row answered a poll sent before
    // Next's selection went out, yet was taken as the end of that selection: the file was loaded as the pedal went
    // on to the next patch, which kept it, and the program's copy of the dropped-on row held the file. The file now
    // waits while Next's selection is on its way. Depends on timing: the report must come after Next's selection.
    { "DropApplyDragAndNextOnASlowB1on",
      "B1on latency=123 store-on-leave=on: drop-file 2 0 +0; apply 0 0 +0; drag 2 3 +336; next 0 0 +0" },
    // Found by the soak: a row dragged onto another, a knob turned in the window at once and Prev. While Prev's
    // question is up (the actions from the second knob to the second drag do nothing then, auto-save among them),
    // the dragged row's selection takes the pedal there and a knob is turned on the pedal; nobody answers, so the
    // question is cancelled. The window came to the dragged row with the turn already in the program's copy and
    // took that for the stored patch: Apply and Revert were hidden. It now tells an edit against the patch as the
    // pedal's memory holds it.
    { "DragsRenamesAndAPedalKnobWithAutoSaveOnAG3n",
      "zg3n latency=38 store-on-leave=on: next 0 0 +245; drag 7 8 +343; knob 1 1 +0; prev 0 0 +0; knob 0 0 +79; "
      "rename 0 0 +28; auto-save 1 0 +0; rename 0 3 +62; drag 5 2 +0; pedal-knob 39 0 +261" },
    // A row clicked on a B1on and a knob turned on the pedal before the window came to that row: the edit buffer
    // read after the knob put the turn into the program's copy, and the window took that copy for the patch as
    // stored, so Apply and Revert stayed hidden. The classic device now keeps what the pedal's memory holds (as read
    // from it, or written and acknowledged), and the window tells the turn as an edit against that.
    { "KnobOnAB1onBeforeTheWindowComesToItsRow",
      "B1on latency=0 store-on-leave=off: click 3 0 +100; pedal-knob 20 0 +300; settle 0 0 +0" },
    // A knob turned on a B1on that stores on leaving, then at once Next (or a click on another row, on a slow
    // pedal): the pedal stored the turn into the patch it left, and the program's copy of that patch still held it
    // as before the turn. The pedal's notice of the turn now has its edit buffer read, and a patch left before
    // that read is read again from the pedal's memory.
    { "PedalKnobThenNextAtOnceOnAB1onThatStoresOnLeaving",
      "B1on latency=0 store-on-leave=on: pedal-knob 20 0 +0; next 0 0 +0" },
    { "PedalKnobThenAClickAtOnceOnASlowB1onThatStoresOnLeaving",
      "B1on latency=100 store-on-leave=on: pedal-knob 20 0 +0; click 3 0 +0; settle 0 0 +0" },
    // Found by the soak: the G3n refuses the load of an edit into its edit buffer. The program got the refusal but
    // neither told the user nor loaded the edit again: the window showed the edit, the pedal played (and, storing
    // on leaving, kept) the patch without it. The refusal is now told, and the pedal's edit buffer is read back
    // into the program's copy: the window shows what the pedal plays.
    { "ARefusedLoadOfAnEditIsNeverTold",
      "zg3n latency=0 store-on-leave=on: refuse-load 0 0 +0; knob 0 1 +1500; settle 0 0 +0" },
    // Found by the soak: a row dragged onto the one above on a slow G3n that stores on leaving; while the move
    // writes, the footswitch takes the pedal to another row, and the pedal then misses the load that follows the
    // press (the program gives the pedal up). The move's closing load of the moved row's old position went to the
    // row the pedal was on, which kept it on leaving: one patch in two cells. A move now loads that position only
    // while the pedal is still there; the row the player chose keeps its own patch in the edit buffer.
    { "MovedPatchKeptInTheClickedRowOfASlowG3n",
      "zg3n latency=262 store-on-leave=on: drag 4 3 +330; copy 0 0 +0; knob 1 0 +34; rename-row-end 0 0 +464; click 5 "
      "0 +432; knob 2 0 +448; footswitch 5 0 +519; silent-load 0 0 +0; knob 0 0 +46" },
    // A B1on that leaves the next patch write unanswered (a classic pedal has no answer that refuses one), then a
    // row dragged onto another: the write the pedal did not take is one of the exchange's. A classic write counts
    // only once the pedal acknowledges it: the exchange ends there, the user is told which patch may be missing,
    // and both cells are read back, so that the program's copies are what the pedal holds.
    { "AnUnansweredWriteOfAnExchangeOnAB1on",
      "B1on latency=0 store-on-leave=off: silent-store 0 0 +0; drag 2 7 +500; settle 0 0 +0" },
    // Found by the soak (shrunk): on a slow B1on that stores on leaving, a store armed to fail, then drags, a
    // question answered and a drag off the list: the write the pedal leaves unanswered is told.
    { "DragsAndAnUnansweredWriteOnASlowB1on",
      "B1on latency=92 store-on-leave=on: click 3 0 +571; refuse-store 0 0 +432; drag 2 7 +37; answer 1 0 +357; "
      "drag-off 5 0 +347; click 0 0 +136; drag 0 5 +479; plug-in 0 0 +482; prev 0 0 +0" },
    // A B1on misses the first load of a move's exchange (it neither takes nor acknowledges it): the exchange ends
    // there, the user is told which patch may be missing, and the program's copies come back to the pedal's.
    { "ALoadMissedInTheMiddleOfAMoveOnAB1on",
      "B1on latency=0 store-on-leave=off: silent-load 0 0 +0; drag 2 6 +0; settle 0 0 +0" },
    // A B1on that falls silent for good in the middle of a move's exchange: the write it leaves unanswered ends the
    // exchange and the user is told which patch may be missing, before the pedal is given up as lost.
    { "ASilentB1onInTheMiddleOfAMove",
      "B1on latency=0 store-on-leave=off: drag 2 5 +0; mute 4 0 +2000; settle 0 0 +0" },
    // Found by the soak, depended on timing: on a slow B1on that misses two loads of its edit buffer, pastes, drags
    // answered Cancel, renames and questions. A classic pedal keeps what its edit buffer receives, so a missed load
    // is a missed store: each is told once the pedal's response time has passed, and its cell is read back.
    { "MissedLoadsAmongDragsAndRenamesOnASlowB1on",
      "B1on latency=79 store-on-leave=off: click 4 0 +0; copy 0 0 +0; click 6 0 +112; silent-load 0 0 +0; paste 0 0 "
      "+375; drag 2 3 +455; answer 3 0 +276; rename-row-end 0 0 +0; pedal-knob 38 0 +62; drag 9 4 +0; answer 3 0 "
      "+302; rename 7 0 +0; drag-off 6 0 +156; silent-load 0 0 +0; rename-other 2 3 +0; prev 0 0 +0; rename-row-end "
      "1 0 +491; answer 1 0 +389; click 8 0 +478; rename-other 8 3 +519; drag 3 4 +371; auto-save 1 0 +156; knob 1 "
      "0 +559; prev 0 0 +0" },
    // Apply, then a store armed to fail and a knob on a slow B1on: the knob's load, a write the pedal leaves
    // unanswered, is told, and the shown patch is read back as the pedal plays it.
    { "ApplyThenARefusedStoreAndAKnobOnASlowProgramAndB1on",
      "B1on latency=61 store-on-leave=off: revert 0 0 +406; click 7 0 +377; pedal-knob 39 0 +111; click 6 0 +468; "
      "prev 0 0 +449; knob 2 1 +320; apply 0 0 +57; auto-save 1 0 +17; refuse-store 0 0 +0; knob 2 0 +0" },
    // Found by the fixed seed 1: a rename of the shown patch whose write the pedal leaves unanswered is told, and the
    // patch comes back with the name the pedal holds.
    { "AnUnansweredRenameWriteOnAB1on",
      "B1on latency=0 store-on-leave=off: refuse-store 0 0 +544; click 9 0 +0; click 3 0 +489; rename 2 3 +219" },
    // Found by a review: on a slow G3n that stores on leaving, a knob turned on the pedal, its footswitch for another
    // patch, a knob there and the footswitch for a third, all within the pedal's latency. The second knob's notice
    // came while the program read back the first patch it left; a knob heard during a read-back now marks the patch
    // the pedal last reported, which is read back when the pedal leaves it. When the notice comes just before the
    // read-back, after the report of the second patch but before the program has followed the pedal there, it marks
    // that patch too: the pedal has left it before its edit buffer can be read, and it is read back from memory.
    { "KnobsBetweenQuickFootswitchesOnASlowG3n",
      "zg3n latency=250 store-on-leave=on: pedal-knob 10 0 +0; footswitch 2 0 +0; pedal-knob 12 0 +0; footswitch 4 0 "
      "+600; settle 0 0 +0" },
    // On a slow G3n that stores on leaving, a knob turned on the pedal, the footswitch to patch 3 and a knob there at
    // once: patch 3 is noted to be read back once the pedal leaves it. A knob in the window, then Apply just after the
    // footswitch of patch 3 again, whose report comes while the store waits: the pedal's edit buffer holds patch 3 as
    // it was before. Leaving it for patch 6, the pedal stores that over the saved patch, and the program writes the
    // saved patch back, as for any patch chosen just before its store.
    { "AnApplyAsAPatchTurnedBeforeItWasFollowedIsPressedAgainOnASlowG3n",
      "zg3n latency=150 store-on-leave=on: pedal-knob 10 0 +0; footswitch 3 0 +0; pedal-knob 12 0 +1500; knob 0 1 "
      "+1500; footswitch 3 0 +0; apply 0 0 +800; footswitch 6 0 +800; settle 0 0 +0" },
    // Found by a fresh seed: on a G3n that stores on leaving, the pedal misses the load that ends a move (meant to
    // give its edit buffer the patch now at the moving patch's old position), and the program selects the target:
    // the pedal kept the moving patch at its old position too. A move whose closing load the pedal refuses or misses
    // now selects that position again, so that the pedal takes its patch from memory before it leaves it.
    { "AMissedLoadThenDragsAndADroppedFileOnAG3n",
      "zg3n latency=0 store-on-leave=on: settle 0 0 +446; settle 0 0 +323; silent-load 0 0 +107; drag 7 0 +481; "
      "auto-save 1 0 +95; next 0 0 +595; click 1 0 +0; knob 1 0 +0; drag 6 1 +0; drop-file 2 0 +178" },
    // A knob turned in the window, the edit stored with the G3n's own store, then Revert: the window kept measuring
    // the patch against the one stored before, so Apply and Revert stayed and Revert stored the old patch back over
    // the player's store. The pedal's store now becomes what the window measures against, and Revert keeps it.
    { "RevertAfterTheEditWasStoredOnThePedal",
      "zg3n latency=0 store-on-leave=off: knob 0 1 +600; settle 0 0 +0; pedal-store 0 0 +0; settle 0 0 +0; "
      "revert 0 0 +0; settle 0 0 +0" },
    // On a slow G3n, the edited patch left with the footswitch, and on the patch reached the player turns a knob and
    // stores it with the pedal's own store while the program reads back the patch left. The store's patch message
    // comes during that read's hold; it is kept and applied once the hold ends, so the window measures the patch
    // against the player's store: Apply and Revert stay hidden, and Revert writes nothing over the store.
    { "RevertAfterAPedalStoreDuringTheReadBackOfALeftEditOnASlowG3n",
      "zg3n latency=200 store-on-leave=off: knob 0 1 +600; footswitch 4 0 +100; pedal-knob 20 0 +0; pedal-store 0 0 "
      "+0; settle 0 0 +0; revert 0 0 +0; settle 0 0 +0" },
    // A patch file dropped on a row of a pedal that misses the selection the drop sends: the pedal stays on the
    // shown patch. The import waits for the row as long as a dropped row's move does, then is called off and the
    // user told; nothing is imported, then or when the user goes to that row later.
    { "FileDroppedOnARowOfAG3nThatMissesTheSelection",
      "zg3n latency=0 store-on-leave=off: silent-select 0 0 +0; drop-file 3 0 +0; settle 0 0 +0; click 3 0 +0; "
      "settle 0 0 +0" },
    { "FileDroppedOnARowOfAB1onThatMissesTheSelection",
      "B1on latency=0 store-on-leave=off: silent-select 0 0 +0; drop-file 3 0 +0; settle 0 0 +0; click 3 0 +0; "
      "settle 0 0 +0" },
    // On a G3n that stores on leaving, a refused load of the edit buffer, Next, Apply and another row renamed in
    // place: the knob the rename turns first makes the refused load, which is told, and the window shows the patch
    // as the pedal plays it before the rename begins. The rename changes nothing of the shown patch.
    { "ARenameOfAnotherRowAfterARefusedLoadOnAG3n",
      "zg3n latency=0 store-on-leave=on: refuse-load 0 0 +465; next 0 0 +529; apply 0 0 +20; rename-other 3 3 +0" },
    // On a G3n that stores on leaving, a knob, then another row clicked and the edit discarded, and the pedal
    // refuses the load that takes the patch back as stored: the user is told, and once the pedal has left the patch
    // with the discarded edit in it, the patch as stored is written back.
    { "ADiscardedEditWhoseReloadAG3nRefuses",
      "zg3n latency=0 store-on-leave=on: knob 0 1 +600; refuse-load 0 0 +0; click 3 0 +0; answer 2 0 +500; settle 0 "
      "0 +0" },
    // On a slow G3n that stores on leaving, knobs on row 0, Next, and while its question is up the pedal is set to
    // miss the next load; "Discard changes": the load that takes the patch back as stored goes unanswered, the
    // program counts the pedal as lost and says so, and selects the patch again before the pedal is sent on, so
    // that the pedal plays it from its memory and keeps no discarded edit in it.
    { "ADiscardOnASlowG3nThatMissesTheReload",
      "zg3n latency=68 store-on-leave=on: knob 0 0 +0; knob 3 0 +236; next 0 0 +66; silent-load 0 0 +583; answer 2 0 "
      "+615" },
    // On a slow B1on that does not store on leaving, a knob dragged on row 2, row 0 clicked, another row renamed
    // with an unsaved edit of row 0, row 1 clicked and, while its question is up, the pedal set to refuse the next
    // store and SIGTERM: nobody is there to answer, so the edit is given up, and row 0 holds its stored patch at
    // quit.
    { "ASigtermDuringTheLeaveQuestionWithARefusedStoreArmedOnAB1on",
      "B1on latency=247 store-on-leave=off: drag-off 2 0 +458; click 0 0 +367; rename-other 8 2 +0; click 1 0 +267; "
      "refuse-store 0 0 +0; rename-other 9 0 +317; sigterm 0 0 +38" },
    // On a slow B1on, a name typed into the shown patch and taken with Return, a knob turned on the pedal and at once
    // another row renamed in place: the name's load reaches the pedal, which keeps it in the shown patch as it keeps
    // every load, as the rename begins. The rename writes the row and comes back to the shown patch with the name,
    // and changes nothing else.
    { "ARenameOfAnotherRowJustAfterANameTypedAndAPedalKnobOnASlowB1on",
      "B1on latency=84 store-on-leave=off: rename 2 1 +0; pedal-knob 7 0 +0; rename-other 6 2 +0" },
    // A dropped row's move waits while a row's name editor is open, which holds the move but no longer stops the
    // clock of the wait: a name editor left open lets the move be given up in time, with the user told, and the
    // move never waits for ever.
    { "AMoveWaitingWhileARowsNameEditorIsLeftOpenOnAG3n",
      "zg3n latency=0 store-on-leave=on: click 4 0 +136; click 5 0 +0; drag-off 1 0 +313; answer 1 1 +0; next 0 0 "
      "+455; refuse-all 1 0 +96; drag 7 1 +0; rename-row-open 5 2 +585; answer 1 0 +8; rename-row-open 8 3 +0; "
      "settle 0 0 +121" },
    // A row clicked on a pedal that misses the selection: the pedal and the window stay on the shown patch, and the
    // list highlights its row again once the wait for the pedal is over; a second click on the row takes the pedal
    // there.
    { "ARowClickedOnAG3nThatMissesTheSelection",
      "zg3n latency=0 store-on-leave=off: silent-select 0 0 +0; click 3 0 +0; settle 0 0 +0; click 3 0 +0; "
      "settle 0 0 +0" },
    { "ARowClickedOnAB1onThatMissesTheSelection",
      "B1on latency=0 store-on-leave=off: silent-select 0 0 +0; click 3 0 +0; settle 0 0 +0; click 3 0 +0; "
      "settle 0 0 +0" },
    // Found by the walk of a pedal that misses a selection: on a B1on that stores on leaving, with an edit of the
    // shown patch, another row renamed in place when the pedal misses the selection of that row. The program asks
    // the pedal where it is before it writes the row: the pedal names the shown patch, so nothing is written there,
    // the user is told the rename may be missing, and the row is read back and shown as the pedal holds it.
    { "RenameOfAnotherRowOnAB1onThatMissesItsSelection",
      "B1on latency=0 store-on-leave=on: silent-select 0 0 +0; rename-other 1 2 +0; footswitch 7 0 +0" },
    // A row dragged on a B1on that misses the selection in the middle of the exchange: an acknowledgement does not say
    // which patch took a load, so the program asks the pedal where it is before each load. The pedal names the row
    // it stayed on, the patch written over there is written back, the user is told the patch was not moved, and the
    // pedal and the program hold every patch where it was.
    { "AMoveOnAB1onThatMissesTheSelectionInTheMiddleOfTheExchange",
      "B1on latency=0 store-on-leave=on: footswitch 3 0 +600; silent-select 0 0 +0; drag 3 6 +600; settle 0 0 +0" },
    // A row clicked on a slow B1on that stores on leaving, a knob turned on the pedal there, and another row clicked
    // at once: the pedal stored the turn into the first row when it left it for the second, but never said it had
    // been on the first row (a B1on answers only the program's questions), and the knob's notice came after the
    // second selection had gone out. A notice that comes while selections are in flight marks every row selected
    // since the pedal last said where it is; once it has said where it went, those it passed through are read back
    // from its memory. Clicking the row the program is on (0) in place of row 7 is alike.
    { "KnobOnARowASlowB1onPassedThroughBetweenTwoClicks",
      "B1on latency=300 store-on-leave=on: click 5 0 +150; pedal-knob 10 0 +0; click 7 0 +600; settle 0 0 +0" },
    { "KnobOnARowASlowB1onPassedThroughBeforeAClickOnTheShownRow",
      "B1on latency=300 store-on-leave=on: click 5 0 +150; pedal-knob 10 0 +0; click 0 0 +600; settle 0 0 +0" },
    // A move on a slow B1on whose write goes unanswered (the user is told, both cells are read back), then a knob
    // turned on the pedal: the device keeps what each cell of the pedal's memory holds apart from the edit buffer
    // read after the knob, so the window measures the turned patch against the stored one and shows Apply and
    // Revert.
    { "AKnobOnTheB1onAfterAnUnansweredWriteOfAMove",
      "B1on latency=132 store-on-leave=on: drag 4 7 +0; silent-store 0 0 +180; pedal-knob 19 0 +495; settle 0 0 +0" },
    // On a G3n that stores on leaving, the move's closing load of the old position refused by the pedal: the move
    // selects the cell the pedal is on again, which takes the edit buffer back from its memory, before it selects
    // the target; the pedal stores nothing on leaving and every patch is once in its memory.
    { "AMovesClosingLoadRefusedOnAG3n", "zg3n latency=13 store-on-leave=on: refuse-load 0 0 +354; drag 2 8 +0" },
    // On a B1on that stores on leaving, a knob turned on the pedal, a row dragged off the list at once (the press
    // takes the pedal to that row), and a knob turned there as the window comes to it: the window measures the shown
    // patch against what the pedal's memory holds, and shows Apply and Revert.
    { "AKnobAsTheWindowComesToARowDraggedOffTheListOnAB1on",
      "B1on latency=0 store-on-leave=on: pedal-knob 9 0 +0; drag-off 2 0 +336; pedal-knob 12 0 +5500" },
    // A row clicked on a slow G3n that stores on leaving, a knob turned on the pedal there, and the cable pulled
    // before the pedal's reports arrived: plugged in again, the program selects the row it last sent the pedal to,
    // so the pedal does not leave it (storing there a turn the program never heard of); the program's copies equal
    // the pedal's memory.
    { "KnobOnASlowG3nJustBeforeItsCableIsPulledAfterAClick",
      "zg3n latency=300 store-on-leave=on: click 6 0 +0; pedal-knob 20 0 +0; unplug 0 0 +300; plug-in 0 0 +2000; "
      "settle 0 0 +0" },
    // On a G3n that stores on leaving, the pedal misses the selection of a clicked row and stays on the shown patch,
    // the player turns a knob there and the cable is pulled within the five seconds the selection is awaited, then
    // plugged in again. Once open, the program asks the pedal which patch it is on and reads its edit buffer: it
    // differs from cell 0 as stored, so the program shows cell 0 with the turn as an unsaved edit rather than
    // selecting the row it last sent the pedal to, and the pedal does not leave cell 0 to store the turn there.
    { "AKnobOnAG3nThatMissedAClickedRowThenItsCablePulled",
      "zg3n latency=0 store-on-leave=on: silent-select 0 0 +0; click 3 0 +0; pedal-knob 20 0 +0; unplug 0 0 +300; "
      "plug-in 0 0 +2000; settle 0 0 +0" },
    // On a slow G3n, a move, renames, an unplug, Apply and the footswitch, then a file dropped on a row and "Discard
    // changes" while a move of cells is still talking to the pedal: the discard puts the stored patch back on the
    // pedal once the move's requests are done, without holding the device lock while it waits, and the program goes
    // on. The walk's shrinking kept all twelve actions (a shorter sequence does not meet the move).
    { "ADiscardWhileAMoveTalksToASlowG3n",
      "zg3n latency=227 store-on-leave=off: drag 1 9 +362; answer 1 0 +45; revert 0 0 +64; rename-row 7 0 +0; "
      "rename 5 0 +552; answer 1 1 +42; auto-save 0 0 +124; unplug 0 0 +91; apply 0 0 +561; footswitch 8 0 +460; "
      "drop-file 7 0 +594; answer 2 0 +0" },
    // A knob turned on a slow B1on and its cable pulled before the knob's notice arrived, then plugged in again at
    // once: the scan sees the pedal's new ports and opens it anew, and the window measures the turn the pedal's edit
    // buffer holds against what the pedal's memory holds, with Apply and Revert shown.
    { "KnobOnASlowB1onJustBeforeItsCableIsPulled",
      "B1on latency=200 store-on-leave=on: pedal-knob 20 0 +0; unplug 0 0 +300; plug-in 0 0 +2000; settle 0 0 +0" },
    // On a B1on: renames, Revert and a paste, then a move during which the pedal falls silent until its cable is
    // pulled and plugged in again. A write of the move the pedal leaves unanswered is told ("may be missing") and
    // its cells are read back; the pedal misses those questions too, and the program asks them again once it hears
    // the pedal again, or reads every cell once it opens the pedal anew: the program's copies equal the pedal's
    // memory.
    { "AMoveOnAB1onThatFallsSilentAfterRenamesAndAPaste",
      "B1on latency=0 store-on-leave=off: rename-other 0 2 +0; revert 0 0 +25; paste 0 0 +346; drag 5 9 +0; mute 2 0 "
      "+0; answer 3 0 +509; plug-in 0 0 +116" },
    // A row dragged onto another on a B1on (2 onto 9), then another row renamed in place with an edit of the shown
    // patch made first. The window comes to cell 9, where the pedal's report of the move puts it, while the edit is
    // tried: the moved patch has no knobs, so its name is edited, in cell 9, which a B1on keeps as it takes the load.
    // That edit is the user's own, of the patch shown as it was made.
    { "ARenameOfAnotherRowAfterAMoveOnAB1on",
      "B1on latency=43 store-on-leave=off: drag 2 9 +404; rename-other 8 0 +343" },
    // On a B1on that stores on leaving, a knob turned on the pedal, then another row renamed in place: the rename
    // takes the pedal away from the shown patch. The program puts the patch as stored into the edit buffer before it
    // leaves and comes back to it, so the turn nobody saved is stored nowhere; the window shows the patch as the pedal
    // plays it, and the user is told the turn is undone.
    { "ARenameOfAnotherRowAfterAPedalKnobOnAB1onThatStoresOnLeaving",
      "B1on latency=0 store-on-leave=on: pedal-knob 34 0 +0; settle 0 0 +302; rename-other 7 0 +510" },
    // On a slow B1on, a knob's load the pedal misses, the footswitch to another row, and another row renamed in
    // place before the program has heard of the press. The rename first waits out the missed load (told, its patch
    // read back), so the acknowledgement of the row's write is the row's own, and a report of the press coming after
    // the load was given up writes nothing anywhere: row 6 keeps its patch. The fault depended on timing (it failed
    // three runs in four).
    { "ARenameOfAnotherRowAfterAMissedLoadAndAFootswitchOnASlowB1on",
      "B1on latency=234 store-on-leave=off: footswitch 6 0 +0; silent-load 0 0 +437; knob 2 0 +123; footswitch 3 0 "
      "+0; rename-other 5 2 +147" },
    // On a G3n with latency 150 that stores on leaving, the pedal misses the load of a dropped file, and the program
    // gives it up and opens it again; meanwhile the player chooses cell 6 on the pedal and turns a knob there. Once
    // open, the program asks the pedal which patch it is on and reads its edit buffer: it differs from cell 6 as
    // stored, so the program shows cell 6 with the turn as an unsaved edit (Apply and Revert) and sends no
    // selection that would have the pedal store the turn on leaving. The shorter "zg3n latency=150
    // store-on-leave=on: silent-load 0 0 +0; drop-file 9 0 +534; footswitch 6 0 +0; pedal-knob 8 0 +147" meets the
    // same.
    { "EditsPastesAndMissedLoadsAroundAMoveOnASlowG3n",
      "zg3n latency=150 store-on-leave=on: knob 0 0 +446; paste 0 0 +0; footswitch 0 0 +0; answer 1 0 +278; "
      "silent-load 0 0 +0; pedal-knob 25 0 +124; drop-file 9 0 +534; next 0 0 +509; refuse-load 0 0 +0; revert 0 0 "
      "+0; drag 7 5 +0; footswitch 6 0 +0; rename-row 5 3 +22; rename-row-open 8 3 +0; apply 0 0 +434; auto-save 1 0 "
      "+501; pedal-knob 8 0 +147; auto-save 1 0 +300; apply 0 0 +118; silent-load 0 0 +0; settle 0 0 +0; paste 0 0 "
      "+0; click 6 0 +0; click 5 0 +0" },
    // On a slow G3n that stores on leaving, the footswitch of a row the move has still to rewrite, and the pedal
    // misses the load that follows the press: its edit buffer still holds the row's patch as it was before the move.
    // The move selects that row again, and closing the link the program selects the patch the pedal last reported
    // rather than the one it shows: the pedal takes the row from its memory and stores nothing, so that every patch
    // is once in its memory after the move.
    { "AFootswitchOfARowTheMoveRewritesLaterThenAMissedLoadOnASlowG3n",
      "zg3n latency=250 store-on-leave=on: drag 6 2 +600; footswitch 4 0 +0; silent-load 0 0 +0; settle 0 0 +0" },
    // Found by review on a slow G3n that stores on leaving: row 6 dragged onto row 2, the footswitch to row 4 while the
    // move runs, the pedal misses the load with which the move then gives row 4's edit buffer what the move wrote
    // there, and within the 5 s the program waits for that load the player steps on to row 8. Leaving row 4 the
    // pedal stores there the patch row 4 had before the move, which the move put in row 5. The unanswered load
    // counts the pedal as lost; the move keeps what it wrote, and once the program has found the pedal again and read
    // it, row 4, which holds an old copy of a patch that is also in row 5, gets the move's patch back: every patch
    // is once in the pedal's memory and the program's copies are the same.
    { "ASecondFootswitchWhileAMovesLoadWaitsOnASlowG3n",
      "zg3n latency=250 store-on-leave=on: drag 6 2 +600; footswitch 4 0 +0; silent-load 0 0 +3000; footswitch 8 0 "
      "+0; settle 0 0 +0" },
    // Found by a fresh seed on a slow B1on that stores on leaving: a patch file dropped on row 6, then the pedal
    // leaves four messages unanswered a little later, Apply, a click on row 4, the shown patch renamed and the
    // footswitch to row 5. The pedal misses the selection of row 4, so the rename of row 6 is kept from it; when the
    // footswitch takes it to row 5 the program reads row 6 again, and the pedal misses that question too. The
    // program asks again once the pedal is heard, and its copy of every row is what the pedal holds.
    { "ARowClickedWhileASlowB1onIsSilentAfterAnImport",
      "B1on latency=78 store-on-leave=on: drop-file 6 0 +552; mute 12 4 +156; settle 0 0 +0; answer 1 0 +594; apply 0 "
      "0 +0; click 4 0 +175; rename 8 2 +0; footswitch 5 0 +0" },
    // Found by a fresh seed on a B1on that stores on leaving: a selection the pedal misses, another row renamed with
    // an unsaved edit of row 0, a knob, a click on row 4 and "Discard changes" while the pedal is set to miss the
    // next load. The B1on kept the edit as its edit buffer received it, and misses the load that puts row 0's stored
    // patch back: the program asks where the pedal is, writes the stored patch once more, and tells the user the
    // pedal was slow to take it back. Row 0 holds its stored patch when the pedal goes on to row 4.
    { "ADiscardWhoseReloadASilentB1onMisses",
      "B1on latency=0 store-on-leave=on: silent-select 0 0 +0; rename-other 3 0 +226; knob 1 0 +0; click 4 0 +402; "
      "silent-load 0 0 +334; silent-load 0 0 +441; answer 2 0 +0; rename-row-open 5 1 +184; rename-row-end 0 0 +408" },
    // The shown patch renamed on a B1on: the pedal keeps the renamed patch in its memory at once, as it keeps each
    // load of its edit buffer, and the window shows Apply and Revert all the same. The walk's look at Apply and
    // Revert takes them for an edit the user made there, not for a patch that differs from the pedal's memory.
    { "TheShownPatchRenamedOnAB1onShowsApplyAndRevert",
      "B1on latency=0 store-on-leave=off: rename 0 1 +600; settle 0 0 +0" },
    // Found by the seed 8067790624931282744 on a B1on: row 4 dragged onto row 6, then Copy just after the exchange,
    // while the window is still on row 4 (which holds the patch of row 6 now), and Paste once it has followed the
    // moved patch to row 6. The pedal keeps the pasted patch in row 6 at once, as a B1on keeps each load of its edit
    // buffer: the patch of row 6 is then in rows 4 and 6 by the user's own paste, and the walk counts a patch
    // pasted since its last look as one that may be there once more.
    { "ACopyAndPasteJustAfterAMoveOnAB1on",
      "B1on latency=0 store-on-leave=on: drag 4 6 +0; knob 3 1 +296; copy 0 0 +582; paste 0 0 +53" },
    // A B1on leaves one of the program's routine questions of where it is unanswered, and answers the next ones in
    // their order. The check made before another row is written takes the cell the pedal named after the check went
    // out, and forgets the questions behind their time, so that the next answers pair with their own: the rename is
    // written to the pedal's row 3, and the program's copy of every row is the pedal's memory.
    { "ARenameOfAnotherRowAfterAnUnansweredQuestionOnAB1on",
      "B1on latency=0 store-on-leave=off: knob 1 1 +600; settle 0 0 +0; mute 2 1 +0; rename-other 3 0 +0; settle 0 "
      "0 +0" },
    // A knob turned on a slow B1on, the footswitch to row 5 and Apply at once, before the program has asked the pedal
    // where it is: the program asks before it writes the turned patch, the pedal names row 5, and nothing is written
    // (a B1on keeps whatever its edit buffer receives, in the patch it is on). The user is told the patch was not
    // saved, and the program follows the pedal to row 5, which keeps its patch.
    { "AnApplyOnASlowB1onJustAfterTheFootswitch",
      "B1on latency=300 store-on-leave=off: pedal-knob 20 0 +0; settle 0 0 +300; footswitch 5 0 +0; apply 0 0 +0; "
      "settle 0 0 +0" },
    // The same on a B1on without latency: the program has heard the pedal go to row 5 when Apply is clicked, but the
    // window, whose change message still waits, shows row 0 and its turn. Apply stores the turned patch into row 0 by
    // itself, as a save answered after the pedal left a patch does, and the window then shows row 5 as stored.
    { "AnApplyOnAB1onOnceTheProgramFollowedTheFootswitch",
      "B1on latency=0 store-on-leave=off: pedal-knob 20 0 +0; settle 0 0 +300; footswitch 5 0 +0; apply 0 0 +0; "
      "settle 0 0 +0" },
    // On a slow B1on that stores on leaving, a knob turned on the pedal on row 2 and the footswitch to row 6: the
    // program reads row 2 again from the pedal's memory, which kept the turn as the pedal left it. Row 2 is renamed in
    // place while that answer is on its way; it shows row 2 as it was before the rename's write, and the program
    // does not take it: the program's copy of row 2 is the renamed patch the pedal holds.
    { "ARenameOfARowWhileItsReadBackIsOnItsWayOnASlowB1on",
      "B1on latency=300 store-on-leave=on: footswitch 2 0 +800; pedal-knob 40 0 +600; footswitch 6 0 +450; "
      "rename-row 2 1 +0; settle 0 0 +0" },
    // On a B1on, the player presses the footswitch of row 7 just after the pedal has told the program it is on row 5,
    // which the program is about to write with a new name: the load lands in row 7. Asked again after the
    // acknowledgement, the pedal names row 7: the program writes row 7's patch back there, writes the rename again
    // once the pedal is back on row 5, and then follows the player to row 7, its copies equal to the pedal's memory.
    { "AFootswitchJustAfterAB1onSaidWhereItIsAsAnotherRowIsRenamed",
      "B1on latency=0 store-on-leave=off: press-after-answer 7 0 +0; rename-row 5 1 +800; settle 0 0 +0" },
    // Another row renamed in place on a B1on: the program writes it and keeps the pedal in edit mode, so that the
    // pedal goes on telling the program of the knobs turned on it.
    { "ARenameOfAnotherRowLeavesAB1onInEditMode",
      "B1on latency=0 store-on-leave=off: rename-row 5 1 +0; settle 0 0 +0" },
    // Found by a fresh seed on a B1on that stores on leaving: row 6 clicked, a knob turned on the pedal, Next, a paste
    // and another row renamed at once. Renaming row 3 changed what row 6 holds; it no longer does since the
    // read-backs are paired with their requests and a missed reload is written again.
    { "ARenameOfAnotherRowAfterAPedalKnobNextAndAPasteOnAB1on",
      "B1on latency=0 store-on-leave=on: click 6 0 +106; pedal-knob 39 0 +0; next 0 0 +253; paste 0 0 +106; "
      "rename-other 3 0 +65" },
    // Found by a fresh seed on a B1on that stores on leaving: a move, unanswered questions, renames, the footswitch,
    // a missed load, a drag off the list and the close button answered twice. The program's copy of row 6 ended
    // different from the pedal's memory; since the same mends it is what the pedal holds.
    { "RenamesMovesAndAMissedLoadAroundTheCloseButtonOnAB1on",
      "B1on latency=0 store-on-leave=on: drag 7 2 +0; mute 2 2 +0; rename-row 7 1 +274; answer 2 0 +0; answer 1 0 "
      "+192; rename-other 3 1 +52; footswitch 6 0 +305; knob 0 1 +474; settle 0 0 +128; silent-load 0 0 +139; "
      "drag-off 9 0 +430; close 0 0 +510; next 0 0 +0; rename-row-end 2 0 +303; answer 2 0 +278; answer 1 1 +0; "
      "next 0 0 +0; click 1 0 +0" },
    // The shown patch of a slow B1on renamed, the footswitch to row 5 and Revert before the report of the press has
    // come. The program asks the pedal where it is before it writes the patch back as stored: it takes the pedal back
    // to row 0 for it and then on to row 5, so row 0 holds its patch as stored and row 5 keeps its own.
    { "ARevertOnASlowB1onJustAfterTheFootswitch",
      "B1on latency=300 store-on-leave=off: settle 0 0 +0; rename 3 0 +600; footswitch 5 0 +0; revert 0 0 +0; settle "
      "0 0 +0" },
    // The same on a B1on without latency: the program has followed the pedal to row 5 when Revert is clicked, but the
    // window, whose change message still waits, shows row 0 and its rename, which the pedal keeps in row 0. Revert
    // writes row 0's patch as stored back into row 0 by itself, as another row is written, and the pedal stays on
    // row 5.
    { "ARevertOnAB1onOnceTheProgramFollowedTheFootswitch",
      "B1on latency=0 store-on-leave=off: settle 0 0 +0; rename 3 0 +600; footswitch 5 0 +0; revert 0 0 +0; settle 0 "
      "0 +0" },
    // Found by a fresh seed on a B1on: a knob turned in the window and another row renamed (the pedal keeps the edit
    // in row 0 as its edit buffer receives it), then the footswitch to row 6 and, while the window still shows row 0,
    // Revert. Revert writes row 0's patch as stored back into row 0, and the pedal stays on row 6.
    { "RevertJustAfterTheFootswitchLeftAnEditedRowOnAB1on",
      "B1on latency=0 store-on-leave=off: rename-other 5 1 +479; footswitch 6 0 +163; revert 0 0 +50; answer 1 0 "
      "+516" },
    // Fresh seed 3952747119735976848, shrunk: on a slow B1on, row 0 copied, row 4 dragged onto row 0 (the two rows
    // exchanged), row 9 renamed while the move waits (not renamed, and said so), then row 0's old patch pasted over
    // the shown row 0 and, within the paste's wait, the footswitch to row 9 just after the pedal next says where it
    // is. The pedal keeps the paste in row 0 as its edit buffer receives it, before the press; the program follows
    // the pedal to row 9 and reads row 0 back. Row 0's old patch is then in rows 0 and 4 by the user's paste, and the
    // patch row 0 held after the move is gone under it, as a paste on this pedal leaves it.
    { "ADragRenameAndFootswitchAfterAnAnswerThenAPasteOnASlowB1on",
      "B1on latency=35 store-on-leave=off: copy 0 0 +0; drag 4 0 +199; rename-row 9 2 +0; press-after-answer 9 0 +0; "
      "paste 0 0 +600" },
    // Found by a random walk on a B1on: a knob turned in the window on row 0, whose load the pedal takes but
    // acknowledges late, and row 1 renamed at once. The program gives up waiting for that acknowledgement, reads row 0
    // from the pedal's memory, finds the edit there and leaves it in place: row 1 is renamed, row 0 keeps the edit,
    // and the window still offers to apply or revert it.
    { "ARowRenamedWhileTheShownEditIsAcknowledgedLateOnAB1on",
      "B1on latency=0 store-on-leave=off: late-ack 0 0 +355; rename-other 1 3 +368" },
    // Found by a random walk on a B1on: a row renamed whose load the pedal leaves unanswered (told), then a knob
    // turned in the window on row 0 and row 8 renamed at once. The knob's load is acknowledged, but so soon after the
    // give-up that the acknowledgement could be the late one of the other: the program reads row 0 from the pedal's
    // memory, finds the edit there and leaves it in place as it writes row 8.
    { "ARowRenamedJustAfterAnotherRowsLoadWentUnansweredOnAB1on",
      "B1on latency=0 store-on-leave=off: silent-store 0 0 +345; rename-row 7 0 +482; rename-other 8 0 +41" },
    // Found by a fresh seed on a slow B1on that stores on leaving: the pedal falls silent until plugged in again, and
    // while the program reads its patches once more a knob is turned on the pedal on row 0 (the window's knob, Next
    // and Revert find no patch open yet). The player steps on to row 4 just after the pedal, asked at the end of the
    // reading, says it is on row 0, before any poll has read its edit buffer: the pedal keeps the turn in row 0 as it
    // leaves. The program takes the row the pedal was found on as one the player may have changed, and reads row 0
    // again from the pedal's memory as it follows the pedal to row 4.
    { "RevertAfterNextAndAQuickFootswitchOnASlowB1onPluggedInAgain",
      "B1on latency=233 store-on-leave=on: plug-in 0 0 +310; mute 11 0 +596; answer 1 0 +310; rename-row-end 1 0 "
      "+124; knob 0 0 +87; knob 2 0 +306; prev 0 0 +411; plug-in 0 0 +370; pedal-knob 35 0 +347; knob 1 1 +363; "
      "next 0 0 +486; press-after-answer 4 0 +380; revert 0 0 +398" },
    // Fresh seed 3363568371544417959, shrunk: on a B1on that stores on leaving, after Next, a copy, the footswitch, a
    // plug-in of a pedal still plugged, a drag let go over the effects editor and two questions, the pedal misses the
    // next selection, row 5 is dragged onto row 1, and the player presses the footswitch of row 4 just after the pedal
    // next says where it is; then Prev. The move gave up ("The patch was not moved: the pedal did not switch to patch
    // A1 during the move, so patch "FX 6" (A5) was written back where it was. The pedal holds both patches as
    // before."), yet cell 4 held the patch of cell 1: the press came just after the pedal answered the move's first
    // question, so the move's first load (row 1's patch) landed in row 4, and the write-back after the missed
    // selection put back only row 5. Mended: a pedal found on a third patch after the missed selection was taken
    // there by the player, maybe before the first load; that patch gets its own back, written only where the pedal
    // says it is, before row 5 is written back. 1 to 2 of 3 failed before (the seed's 28 actions 3 of 3); 5 of 5 and
    // the seed 3 of 3 pass after.
    { "AMoveThatGivesUpOnAMissedSelectionWritesIntoThePatchThePlayerPressedOnAB1on",
      "B1on latency=0 store-on-leave=on: next 0 0 +161; copy 0 0 +589; footswitch 1 0 +63; auto-save 0 0 +391; "
      "plug-in 0 0 +21; drag-off 1 0 +583; click 5 0 +0; answer 2 1 +0; rename 2 1 +171; answer 3 0 +0; silent-select "
      "0 0 +86; drag 5 1 +0; press-after-answer 4 0 +309; prev 0 0 +0; settle 0 0 +0" },
    // Found by a random walk on a B1on: row 4 dragged onto row 0 (an exchange), and a knob turned on the pedal at
    // once, on row 0, as the program takes the pedal to row 4. The knob's read of the edit buffer still waited in the
    // program's queue when the exchange ran, and went out after it, with the pedal on row 0 before the program had
    // heard it get there: the answer, row 4's old patch, was taken for the program's copy of row 4, which then
    // differed from the pedal's memory. An edit-buffer answer is now taken only for the cell the pedal was on when
    // it was asked for (the cell a selection sent at once took it to), so the read after the exchange is not taken.
    { "APedalKnobTurnedAsARowIsDraggedOntoTheShownOneOnAB1on",
      "B1on latency=0 store-on-leave=off: drag 4 0 +0; pedal-knob 20 0 +610" },
    // Fresh seed 3390176927109661158, shrunk: on a B1on that stores on leaving, auto-save on and a late
    // acknowledgement, a knob and Next: the auto-save's store goes unconfirmed, "Save again" is answered (the
    // footswitch to row 5 pressed meanwhile) and the user is told row A1 may miss its changes. Then the pedal leaves
    // the next load unanswered, a file is dropped on row 8, Revert, and row 5 is dragged onto row 6 half a second
    // later. The pedal acknowledges its loads in order without saying which, and the knob's acknowledgement comes 3.5 s
    // late: whichever load met the silence (the dropped file's, or Revert's reload) was counted as kept on the next
    // acknowledgement (the late one, or that of the row the program wrote back as the pedal left row 8), and nobody was
    // told. A load counted on an acknowledgement that may be another's is now checked against the pedal's memory (told
    // when the cell does not hold it), and a reload whose memory held the patch already is written once more.
    { "ADragJustAfterARevertWhoseReloadThePedalLeftUnansweredSoonAfterAnUnconfirmedSaveOnAB1on",
      "B1on latency=0 store-on-leave=on: answer 1 0 +0; drop-file 1 0 +165; auto-save 1 0 +200; rename-row-end 2 0 "
      "+469; late-ack 0 0 +0; knob 2 0 +373; copy 0 0 +0; next 0 0 +427; rename-row 6 0 +458; drag 1 0 +0; footswitch "
      "5 0 +0; apply 0 0 +0; answer 1 0 +0; refuse-store 0 0 +469; drop-file 8 0 +267; revert 0 0 +324; auto-save 0 0 "
      "+74; drag 5 6 +0" },
    // Fresh seed 3359812561355836915, shrunk: on a slow B1on that stores on leaving, one store refused, row 8
    // clicked, knobs turned in the window (the pedal leaves the first knob load unanswered and takes the next), a drag
    // off the list, then row 7 renamed in place with the edit of row 8 unsaved. The pedal's acknowledgement of the
    // later load was counted for the missed one, whose patch the device then took for what row 8's memory held; the
    // later load waited for its own. Given up on by the timer more than 5 s before the rename, that record made the
    // window's edit look like a change never stored, and the rename wrote the missed load, which the pedal never
    // held, back into row 8 ("renaming row 7 changed cell 8"). Given up on by the rename itself, the row's memory was
    // read, held the edit, and nobody heard of the unanswered load. Mended: the cells noted by acknowledgements counted
    // while a later load waited, and those given up on, stay in doubt until read; the rename reads such a row's memory
    // and comes back to what it holds; a load given up on whose patch holds the edit is told as news. The row failed 3
    // of 3 (and its replays 3 of 3) before, as "a store the pedal did not answer was never told"; the form with the
    // long wait before the rename gives the fault as first found, 3 of 3 before. Both pass 3 of 3 after.
    { "ARenameOfAnotherRowAfterAnUnansweredKnobLoadOnASlowB1onThatStoresOnLeaving",
      "B1on latency=243 store-on-leave=on: refuse-store 0 0 +47; click 8 0 +0; knob 3 0 +270; drag-off 8 0 +524; "
      "knob 1 0 +518; knob 0 0 +291; answer 1 0 +0; rename-other 7 3 +0" },
    { "ARenameOfAnotherRowLongAfterAnUnansweredKnobLoadWasGivenUpOnOnASlowB1on",
      "B1on latency=243 store-on-leave=on: refuse-store 0 0 +47; click 8 0 +0; knob 3 0 +270; drag-off 8 0 +524; "
      "knob 1 0 +518; knob 0 0 +6500; rename-other 7 3 +0" },
    // Found by a random walk on a slow B1on: the shown row 0 renamed, the footswitch to row 2 at once (reported only
    // after the pedal's latency), then row 9 renamed in place. The rename's load left just after the press and went
    // into row 2; row 9's write took the pedal to row 9 and back to row 0 before the report of the press was
    // handled, and that report, handled late, took the program to row 2 and wrote row 2's own patch into row 0,
    // where the pedal was: row 0 held row 2's patch and row 2 the renamed one. Mended: a report older than an answer
    // to a check of where the pedal is, which the program has acted on since, no longer moves the program; it puts
    // back the patch the load went into, written where the pedal says it is, and reads the load's own patch again.
    // The failing order comes about 1 run in 17; where it passes the row's write takes the report for its answer.
    { "AShownRenameThenTheFootswitchAndAnotherRowRenamedOnASlowB1on",
      "B1on latency=271 store-on-leave=off: rename 0 0 +0; footswitch 2 0 +0; rename-row 9 0 +454" },
    // Fresh seed 4572113958594230704: on a G3n that stores on leaving, a load refused in advance, the footswitch to
    // row 8, a knob and a paste, the name editor of row 8 left open, then row 3 renamed in place with the edit of
    // row 8 unsaved. The pedal refused the edit's load as the rename began and the user was told at once, but the
    // read of what the pedal plays, which clears the window's mark, landed during the rename: the walk counted what
    // was told from the rename on only, and took the refused edit for one the rename dropped unsaid (2 of 5). The
    // walk now counts from the start of the action, the edit's refusal included.
    { "ARenameOfAnotherRowWithTheShownRowsNameEditorOpenOnAG3nThatStoresOnLeaving",
      "zg3n latency=103 store-on-leave=on: footswitch 8 0 +0; settle 0 0 +0; rename-row-open 3 2 +407; "
      "rename-row-end 2 0 +395; prev 0 0 +514; apply 0 0 +191; rename-row 2 3 +0; refuse-load 0 0 +351; answer 1 0 "
      "+243; footswitch 8 0 +0; knob 2 0 +0; auto-save 0 0 +564; paste 0 0 +204; rename-row-open 8 1 +0; "
      "rename-other 3 2 +0; next 0 0 +0; drag-off 1 0 +309; next 0 0 +245; paste 0 0 +362; refuse-load 0 0 +0; "
      "click 8 0 +247; sigterm 0 0 +0; pedal-knob 14 0 +116; knob 3 1 +505; rename 8 0 +108" },
    // Fresh seed 7438603769806985885, shrunk: on a slow B1on, Next, auto-save on, row 0 dragged onto row 8, then
    // the pedal answers six messages and leaves the three after them unanswered, as the move writes; a knob, a turn
    // on the pedal, row 6 clicked. The pedal took the move's select of cell 8 but missed the question after it, the
    // select back to cell 0 and its question: it stayed on 8 while the program took it to be on 0, so the turn was
    // noted as an edit of cell 0, and once the pedal reported cell 8 its edit buffer (with the turn) became the copy
    // of 8. Leaving 8, the pedal dropped the turn and cell 8 was never read again: its copy differed from the
    // pedal's memory (2 of 6). A patch the pedal reports among those it may have passed through while a knob was
    // turned is now read again from the pedal's memory when the pedal leaves it (0 of 6 since).
    { "AMoveOnASlowB1onThatMissesThreeMessagesAsItWrites",
      "B1on latency=130 store-on-leave=off: next 0 0 +0; auto-save 0 0 +555; drag 0 8 +0; mute 6 3 +0; knob 0 1 "
      "+534; pedal-knob 38 0 +559; click 6 0 +48; settle 0 0 +0" },
    // Fresh seed 8060372302490039047, shrunk: on a G3n that stores on leaving, a silence set to begin 12 messages
    // on, row 7 dragged onto row 4: the pedal falls silent in the move's second exchange and the user is told patch
    // 006 (cell 5) may be missing. The moved patch, copied from row 4, is later pasted over row 7, and the window
    // closes within the paste's wait; the pasted patch is then kept in row 7. The walk dropped a paste whose window
    // was gone by the end of its wait, so the copy it made was counted as a move's duplicate ("after a move the patch
    // of cell 7 is in 2 cells"). Mended in the walk: such a paste counts, like one the window left, in the cell it
    // was pasted over. 3 of 3 failed before; 3 of 3 pass after. That paste came while the move's progress window
    // was still up, where no user can paste; since the walk pastes nothing while a modal window is up, it now does
    // nothing, and the row walks the move cut short by the silence.
    { "ADragOntoAnEarlierRowThatAPedalFallingSilentCutsShortOnAG3nThatStoresOnLeaving",
      "zg3n latency=13 store-on-leave=on: click 3 0 +533; mute 12 2 +523; click 3 0 +0; drag 7 4 +37; copy 0 0 +129; "
      "answer 2 0 +74; plug-in 0 0 +117; answer 1 0 +89; apply 0 0 +406; next 0 0 +596; press-after-load 0 0 +0; "
      "next 0 0 +223; rename-row-end 0 0 +0; revert 0 0 +303; apply 0 0 +0; press-after-load 0 0 +0; next 0 0 +0; "
      "revert 0 0 +518; next 0 0 +146; paste 0 0 +324; silent-store 0 0 +539; knob 1 0 +59" },
    // Fresh seed 2261147330046053427, shrunk: on a G3n that stores on leaving, auto-save on, row 4 dragged onto
    // row 2, then at once row 6 renamed in place with a knob turned first. The knob turned on row 4 while the
    // dropped row waited for the pedal to reach it; as the move began, auto-save stored the edit without a question
    // and the move took it into cell 2, so the window's mark went before the rename. The walk took that for an
    // edit dropped unsaid ("the unsaved edit of the shown patch went before the rename, and nobody said so", 3 of
    // 3). Mended in the walk: with auto-save on and a move ahead, an edit whose mark went and that the pedal's
    // memory holds once the move ended was kept, as the user asked (0 of 3 since).
    { "ARenameOfAnotherRowJustAfterADragWithAutoSaveOnAG3nThatStoresOnLeaving",
      "zg3n latency=0 store-on-leave=on: auto-save 1 0 +296; drag 4 2 +0; rename-other 6 3 +197" },
    // Fresh seed 7117069325305190913, shrunk by the replay: on a G3n that stores on leaving, a silent load, a paste,
    // a store and a knob on the pedal, a silent select, a click on row 9, a silent store, two questions answered
    // with their second button, an auto-save. Cell 1 ended up with a patch the user never kept ("cell 1 changed to
    // a patch of 736 bytes ... (at the end)"); by hand it shrinks to "silent-load; pedal-knob 36; silent-select;
    // click 9; answer 2 0". The fault: "Discard changes" sent the patch as stored to the edit buffer, the pedal
    // missed that load, then also missed the selection of the same patch the program sends after an unanswered
    // load, and so still played the discarded edit when the program took it to row 9: leaving, it stored the edit.
    // The program, which counts the pedal as lost after the load, took the cell as the pedal's own on opening it
    // again. Mended: after that selection the program also keeps the patch as stored to be written back on
    // reopening, where the cell holds the changes given up. 3 of 3 before, 0 of 3 after.
    { "ADiscardedEditStoredAfterAMissedLoadAndSelectionOnAG3nThatStoresOnLeaving",
      "zg3n latency=100 store-on-leave=on: next 0 0 +0; silent-load 0 0 +52; paste 0 0 +297; pedal-store 0 0 +203; "
      "pedal-knob 36 0 +515; silent-select 0 0 +540; click 9 0 +564; silent-store 0 0 +448; answer 2 1 +564; "
      "answer 2 0 +467; auto-save 1 0 +567" },
    // The walk's backup restored on a B1on that stores on leaving, with the footswitch and a knob on the pedal while
    // it writes: told restored, every cell holds the backup's patch or the player's edit of it.
    { "ARestoreWithTheFootswitchAndAKnobOnTheB1onWhileItWrites",
      "B1on latency=0 store-on-leave=on: knob 1 1 +300; restore 0 0 +3000; footswitch 4 0 +200; pedal-knob 20 0 "
      "+100; settle 0 0 +0" },
    // The cable pulled in the middle of a restore on a slowed G3n, and plugged in again: the user is told why the
    // restore stopped, and each cell holds its own patch or the backup's.
    { "ARestoreCutShortByTheCableOnASlowG3n",
      "zg3n latency=50 store-on-leave=off: restore 0 0 +2000; unplug 0 0 +500; plug-in 0 0 +0; settle 0 0 +0" },
    // A B1on that misses the question of where it is asked before a row is renamed in place.
    { "AMissedQuestionBeforeARenameInPlaceOnAB1on",
      "B1on latency=0 store-on-leave=off: silent-question 0 0 +0; rename-row 4 1 +300; settle 0 0 +0" },
    // A G3n that takes the store of Apply but whose answer is lost: the program's copies follow the pedal. The user
    // was told "Device response timeout" and then that the changes to the patch were not saved, though the pedal
    // held them (1 of 1). Mended: a store left unanswered is told as one that may not have been saved; the pedal's
    // memory, read as the pedal is opened again, says whether it holds the patch, and the user is told that.
    { "ALostAnswerToTheStoreOfApplyOnAG3n",
      "zg3n latency=0 store-on-leave=off: knob 1 1 +300; lost-store-answer 0 0 +0; apply 0 0 +300; settle 0 0 +0" },
    // The same with auto-save, the store made as Next leaves the patch: the question about the failed store came
    // down as the pedal was counted lost, and its answer told the changes not saved though the pedal held them.
    // Mended with the row above.
    { "ALostAnswerToTheAutomaticStoreOfALeftPatchOnAG3n",
      "zg3n latency=0 store-on-leave=off: auto-save 1 0 +0; knob 1 1 +300; lost-store-answer 0 0 +0; next 0 0 +300; "
      "settle 0 0 +0" },
    // The same as the first, the cable pulled before the pedal could be opened again: the user is told the changes
    // may not have been saved, never that they were not.
    { "ALostAnswerToTheStoreOfApplyOnAG3nUnpluggedAfter",
      "zg3n latency=0 store-on-leave=off: knob 1 1 +300; lost-store-answer 0 0 +0; apply 0 0 +300; unplug 0 0 +0; "
      "settle 0 0 +0" },
    // The footswitch pressed as the program first writes to a G3n it opened again, with an unsaved edit before.
    { "AFootswitchAsTheProgramWritesToAG3nPluggedInAgain",
      "zg3n latency=0 store-on-leave=on: knob 1 1 +300; unplug 0 0 +300; plug-in 0 0 +0; press-after-reopen 5 0 +0; "
      "expect-open 0 0 +0; knob 2 1 +300; settle 0 0 +0" },
    // Fresh seed 2581999871402568296, shrunk: on a B1on, row 1 dragged off the list onto the effects editor, Next, and
    // at once the walk's patch file (row 9's patch) dropped on row 2: cell 2 ended up holding row 1's patch, not the
    // file's. Let go elsewhere, the row's drag winds down for a moment before the list forgets the dragged row; a file
    // dropped meanwhile was taken for that row coming back and moved it. Mended: only the drag's own file counts as
    // the row coming back; any other file is imported. 3 of 3 failed before, 3 of 3 pass after.
    { "AFileDroppedOnARowRightAfterNextFollowingADragOffTheListOnAB1on",
      "B1on latency=0 store-on-leave=off: footswitch 0 0 +312; answer 3 1 +50; knob 0 0 +0; answer 3 0 +596; "
      "auto-save 0 0 +173; drag-off 1 0 +155; next 0 0 +0; drop-file 2 0 +0; answer 1 0 +0" },
    // Fresh seed 3800995333604402900, shrunk: on a G3n that stores on leaving, the footswitch to row 6, a store on
    // the pedal, two renames of the shown patch, a drag of row 8 off the list asking to save row 6's edit, the
    // footswitch to row 8 pressed as the next load is answered, "Discard changes". Cell 6 ended up holding the
    // second rename the user discarded ("cell 6 changed ... though the user kept nothing there"). That rename's load
    // still waited in the G3n's damper when the question came up; its quiet time ran out while the question was on
    // screen and the damper sent it, the pedal took it, left for row 8 and stored it into cell 6, and the answer
    // then found the pedal gone and its copy of cell 6 (read back) holding the edit, so it sent nothing. Without
    // the footswitch to row 6 the same happens in cell 0, as some shrinking runs of the seed found. Mended: while
    // the question is up the damper holds a load of the patch asked about; "Discard changes" forgets it, Save and
    // Cancel let it go on. 11 of 12 failed before (the seed 3 of 3); 15 of 15 pass after (the seed 3 of 3).
    { "ADiscardedEditStoredOnLeavingAfterADragOffTheListOnAG3nThatStoresOnLeaving",
      "zg3n latency=80 store-on-leave=on: footswitch 6 0 +446; answer 1 0 +477; pedal-store 0 0 +300; answer 3 0 "
      "+176; rename 8 1 +574; rename 2 0 +100; drag-off 8 0 +81; press-after-load 8 0 +0; knob 0 0 +0; answer 2 0 "
      "+590; revert 0 0 +224; next 0 0 +481; knob 1 0 +198; settle 0 0 +111" },
    // Fresh seed 3810442035235074826, shrunk by the replay and by hand (the actions after the close dropped): on a
    // slow G3n that stores on leaving, Next to row 1, a rename of the shown patch and a knob, a click on row 9 that
    // asks to save row 1's edit; while the question is up the footswitches to rows 3 and 9, then "Discard changes",
    // a click on row 7, an auto-save and the close button. Cell 9 ended up with a patch the user never kept ("cell 9
    // changed to a patch of 736 bytes ... (at quit)"). Traced: the edit's load still waits in the G3n's damper when
    // the question comes up; its quiet time runs out while the question is still up, just after the pedal went to
    // row 9 and before the program heard so (its reports come late), and the damper sends row 1's edit, which the
    // pedal takes into the edit buffer of row 9. The click on row 7 has it leave row 9 and store the edit there. The
    // same cause as ADiscardedEditStoredOnLeavingAfterADragOffTheListOnAG3nThatStoresOnLeaving (a load the damper
    // sent while a leave question was up), and mended with it: the damper holds the asked patch's load while the
    // question is up, and "Discard changes" forgets it. The replay's 21 actions failed 3 of 4 runs, these 16 3 of 3;
    // 0 of 3 since.
    { "ADampedEditLoadedIntoTheRowThePedalWentToDuringAQuestionOnASlowG3nThatStoresOnLeaving",
      "zg3n latency=247 store-on-leave=on: next 0 0 +502; rename 7 1 +2; knob 3 1 +0; click 9 0 +319; copy 0 0 +0; "
      "footswitch 3 0 +178; footswitch 9 0 +226; click 9 0 +0; click 7 0 +550; apply 0 0 +0; answer 2 0 +34; "
      "rename-row-end 0 0 +76; click 7 0 +472; footswitch 1 0 +585; auto-save 1 0 +0; close 0 0 +188" },
    // Fresh seed 2679358916168682635, shrunk: on a slow G3n (259 ms) that stores on leaving, row 7 dragged off the
    // list, a knob turned on the pedal, row 5 dragged onto row 0 with the pedal missing one message of the move, the
    // footswitch to row 4, the pedal's own store, and a rename of row 1 the program declines ("not renamed", told).
    // At the settle the program's copy of cell 7 differs from the pedal's memory. The knob was one the program's
    // copy cannot follow (a chain position without an effect): the program asked for the edit buffer instead and
    // noted cell 7 as awaiting that dump, but its selection of row 5 (the drag's press) had already reached the
    // pedal, which stored the turn into cell 7 on leaving it. On the pedal's report of row 5 the note was dropped,
    // and the copy of cell 7, unchanged, did not differ from its stored image, so cell 7 was never read back.
    // Mended: a left patch whose unplaced change still awaits its dump is read back as one changed out of sight
    // (3 of 3 runs failed before; 3 of 3 pass after).
    { "AKnobOnASlowG3nThenAMoveThatMissesAMessageLeavesTheProgramsCopyOfTheKnobsCellBehind",
      "zg3n latency=259 store-on-leave=on: drag-off 7 0 +503; rename-row-end 2 0 +174; pedal-knob 2 0 +0; drag 5 0 "
      "+0; mute 3 1 +0; answer 1 0 +0; knob 1 0 +30; footswitch 4 0 +178; rename-row-end 0 0 +263; answer 3 0 +4; "
      "pedal-store 0 0 +0; rename-row-open 1 0 +432; rename-row-end 1 0 +162; rename-row-end 1 0 +554; settle 0 0 "
      "+568" },
    // Written with the walk's step away and back: on a G3n, a knob and at once a click on row 3, and while the
    // question is up the player steps to row 5 and back, then "Cancel". The knob's load was held back while asked and
    // dropped as the pedal left (on a G3n that stores on leaving, the pedal stored the patch as it was); on a G3n that
    // keeps nothing, the load went before the question and the pedal dropped it on leaving. Either way the pedal came
    // back to the patch as stored, the program read it back so, and the window showed it unmodified: the edit was
    // gone and nobody was told (3 of 3 runs of each failed). Mended: "Cancel" after the pedal left the patch and came
    // back puts the edit asked about back into the program's copy and the pedal (3 of 3 pass).
    { "CancelAfterThePedalSteppedAwayAndBackWhileAskedOnAG3nThatStoresOnLeaving",
      "zg3n latency=0 store-on-leave=on: knob 0 1 +0; click 3 0 +0; away-and-back 5 0 +0; answer 3 0 +300; settle 0 0 "
      "+0" },
    { "CancelAfterThePedalSteppedAwayAndBackWhileAskedOnAG3nThatKeepsNothing",
      "zg3n latency=0 store-on-leave=off: knob 0 1 +600; click 3 0 +0; away-and-back 5 0 +0; answer 3 0 +300; settle "
      "0 0 +0" },
    // Fresh seed 2337876424580388817: on a slow G3n that stores on leaving, row 6 dragged off the list and let go
    // over the effects editor, an edit, and at once a patch file dropped on row 4 (the question on leaving row 6
    // comes up), then the footswitch and Prev during it, "Discard changes". Cells 4 to 6 were rotated: cell 5 held
    // cell 4's patch ("cell 5 changed ... though the user kept nothing there"). The row's drag lasts until its
    // picture has gone back (up to a fifth of a second after the release) and the file came within that time, so
    // the list took it for row 6 dropped on row 4 and moved the row. Mended: a file other than the row's own is
    // imported (7 of 10 runs failed before; 4 of 4 pass after). A second failure at the quit, about 1 run in 7
    // under load ("after a move the patch of cell 0 is in 2 cells"), was the walk's: with auto-save on, row 2 is
    // dropped on row 7 and cell 0's patch pasted over row 2 just as the move begins. When the move had begun, the
    // walk pasted through the command manager while the move's progress window was modal, which no user can (keys
    // and menus go to that window); the move then took the paste to cell 7. When the paste came first, the move
    // stored it into cell 2 and took it to cell 7, as an edit goes with its patch; the walk counted the paste only
    // in cell 2, since the drag came before it. Mended in the walk: no copy or paste while a modal window is up,
    // and a paste made while a dropped row waits for its move counts anywhere. With the paste's wait made 3 s
    // (the move then ends within it) 8 of 8 runs failed before, 3 of 3 pass after. The row as found failed in none
    // of 64 runs on a quieter machine before the mend; it passes 10 of 10 after.
    { "APatchFileDroppedJustAfterARowLetGoOffTheListOnASlowG3n",
      "zg3n latency=126 store-on-leave=on: answer 1 0 +162; copy 0 0 +557; drag-off 6 0 +170; knob 3 1 +0; "
      "drop-file 4 0 +267; drag 1 6 +471; knob 0 1 +555; footswitch 6 0 +44; knob 3 0 +376; prev 0 0 +0; answer 2 "
      "0 +322; click 6 0 +485; answer 3 0 +90; settle 0 0 +0; auto-save 1 0 +403; silent-select 0 0 +552; drag 1 8 "
      "+433; answer 2 1 +178; drag 2 7 +503; answer 3 0 +0; drag 5 7 +0; paste 0 0 +516; refuse-store 0 0 +0; "
      "silent-store 0 0 +0; sigterm 0 0 +134; knob 3 0 +0" },
    // Made from the row above: with auto-save on, row 2 dropped on row 7 and at once cell 0's patch pasted over
    // row 2 while the drop waits for the drag's picture to go back. The move stores the paste into cell 2 first and
    // takes it to cell 7, and ends within the paste's wait: the walk counted the paste only in cell 2, where the
    // window had left it ("after a move the patch of cell 0 is in 2 cells", 4 of 4 before the walk counted a paste
    // made while a move waits anywhere; 3 of 3 pass after).
    { "APasteOverARowWhoseDropWaitsForItsMoveWithAutoSaveOnAG3nThatStoresOnLeaving",
      "zg3n latency=126 store-on-leave=on: auto-save 1 0 +300; copy 0 0 +300; click 2 0 +1500; drag 2 7 +0; paste 0 "
      "0 +3000; settle 0 0 +0" },
    // Fresh seed 6427760843321820800, shrunk: on a fast G3n with "Auto save changes" on, row 3 dragged onto row 7
    // and a knob turned at once. At the end cell 7 held row 3's patch with the knob's edit ("after a move a cell
    // holds a patch of 736 bytes, a patch nobody kept"). The knob turned on row 3 while the dropped row waited for
    // its drag to wind down; as the move began, auto-save stored the edit without a question and the move took it
    // into cell 7, as the user asked. The walk allowed auto-save only before an action, and no action came after
    // the knob. Mended in the walk: an edit made while a move waits, with auto-save on, is taken as kept once it
    // reaches the window (10 of 12 runs failed before; 10 of 10 pass after).
    { "AKnobTurnedAsARowIsDraggedOntoAnotherWithAutoSaveOnAG3n",
      "zg3n latency=0 store-on-leave=off: auto-save 1 0 +212; drag 3 7 +0; knob 2 0 +223" },
    // Fresh seed 1754252328506260187, shrunk from 8 actions: on a G3n, a store whose answer is lost, then row 5
    // renamed and Prev. The pedal took the rename, the program timed out and gave the pedal up without learning of
    // it, and the walk, which looked for the name only in the program's copy, took cell 5's renamed patch for one
    // nobody kept. Mended in the walk: it also reads the row's cell on the pedal and allows the rename it holds
    // when nothing else changed (3 of 3 runs failed before; 3 of 3 pass after).
    { "RenameOfAnotherRowAfterALostStoreAnswerOnAG3n",
      "zg3n latency=37 store-on-leave=off: lost-store-answer 0 0 +21; rename-row 5 3 +0; prev 0 0 +180" },
    // Fresh seed 2231159507603907246, shrunk: on a G3n that stores on leaving, a knob, the footswitch to row 8, a
    // selection the pedal misses and a store whose answer is lost armed, then row 9 renamed in place with the edit of
    // row 8 unsaved, and SIGTERM 80 ms later. Cell 9 ended with a patch of 736 bytes "nobody kept" (3 of 3 runs
    // failed). It was the renamed patch: the pedal took the rename and its answer was lost, so the program gave the
    // pedal up without learning of it, and the walk looked for the name only in the program's copy. The walk's own,
    // mended with the row above (it also reads the renamed row's cell on the pedal): 3 of 3 pass after.
    { "ARenameOfAnotherRowAfterAMissedSelectionAndALostStoreAnswerThenSigtermOnAG3n",
      "zg3n latency=0 store-on-leave=on: answer 3 1 +140; knob 2 1 +0; footswitch 8 0 +0; silent-select 0 0 +111; "
      "lost-store-answer 0 0 +0; rename-other 8 2 +229; sigterm 0 0 +80" },
    // Fresh seed 5110619563279697603 (does not shrink): on a slow G3n, drags and a pedal-side store, then a backup
    // restored that the pedal refuses part-way ("Flash Write Error Defect"). A restore writes each cell the backup's
    // patch of it, which another cell holds until the restore reaches that one; stopped part-way, that patch stays
    // in one cell more. The walk, which after a drag counts each patch, took that for a move that copied a patch
    // ("after a move the patch of cell 12 is in 2 cells, before in 1"). Mended in the walk: after a restore each of
    // the backup's patches may be in one cell more (3 of 3 runs failed before; 3 of 3 pass after).
    { "BackupRestoreRefusedPartWayAfterDragsOnASlowG3n",
      "zg3n latency=117 store-on-leave=off: next 0 0 +307; drag-off 6 0 +0; prev 0 0 +566; drag 5 6 +264; "
      "pedal-store 0 0 +0; drag 6 8 +0; prev 0 0 +31; prev 0 0 +160; rename-row 7 0 +367; silent-select 0 0 +565; "
      "auto-save 1 0 +343; restore 0 0 +2171; pedal-knob 5 0 +321; knob 1 0 +0; revert 0 0 +354; knob 2 0 +210; "
      "press-after-load 9 0 +0; knob 2 0 +105; close 0 0 +0; copy 0 0 +403; pedal-store 0 0 +0; refuse-store 0 0 "
      "+241; rename-row 2 1 +24; rename-row 6 3 +0; press-after-load 0 0 +0; drag 7 5 +0" },
    // The same, made small: a drag, then the pedal refuses a store part-way through a restore (before the walk's
    // mend 4 of 4 runs failed, waiting 300 or 800 ms after the restore began).
    { "RestoreRefusedPartWayAfterADrag",
      "zg3n latency=0 store-on-leave=off: drag 5 6 +0; restore 0 0 +800; refuse-store 0 0 +0; settle 0 0 +0" },
    // Fresh seed 7683482024301881979, shrunk: on a slow G3n that stores on leaving, a store refused and one whose
    // answer is lost armed, the footswitch to row 2, row 2 renamed in the list, a settle, then the player stores on
    // the pedal and a click on row 1. Cell 2 ended with the renamed patch, "which is none of the cell's own" ("cell 2
    // changed ... though the user kept nothing there"). Neither armed fault met anything: row 2 was the shown patch,
    // which takes a name typed into its row as an unsaved edit, loaded into the pedal's edit buffer (no store), and
    // the pedal stored that edit into cell 2. The walk allowed the renamed patch only until the next check, not as the
    // user's edit of the cell, so after the settle the player's store of it counted as nobody's. Mended in the walk:
    // a name the shown patch takes from its row is the user's own edit of that cell, as a name typed in the name
    // field is; the renamed patch stored into any other cell still fails. The row keeps the name it was found
    // under, though no answer was lost (6 of 6 runs failed before; 5 of 5 pass after).
    { "APedalStoreAfterARenameWhoseAnswerWasLostOnASlowG3n",
      "zg3n latency=133 store-on-leave=on: refuse-store 0 0 +210; rename-row-end 0 0 +220; footswitch 2 0 +506; "
      "lost-store-answer 0 0 +135; rename-row 2 0 +590; settle 0 0 +161; pedal-store 0 0 +342; click 1 0 +196; "
      "mute 7 0 +3" },
    // The same, made small, by both ways of naming a row: the shown row renamed in the list, a check, and the
    // player's store on the pedal (each failed 4 of 4 runs before the walk's mend; 5 of 5 pass after).
    { "TheShownRowRenamedInTheListThenStoredOnThePedal",
      "zg3n latency=0 store-on-leave=off: rename-row 0 0 +600; settle 0 0 +0; pedal-store 0 0 +300; settle 0 0 +0" },
    { "TheShownRowsNameEditorEndedWithReturnThenStoredOnThePedal",
      "zg3n latency=0 store-on-leave=off: rename-row-open 0 1 +300; rename-row-end 1 0 +600; settle 0 0 +0; "
      "pedal-store 0 0 +300; settle 0 0 +0" },
    // Fresh seed 1089873647655601384: on a G3n (98 ms) that stores on leaving, the pedal falls silent and the
    // program gives it up on row 9; while the program opens it again, the player steps to row 6 and the pedal is set
    // to miss the next selection. Opening, the program makes the last used row (9) current, finds the pedal on row 6
    // with nothing unsaved and selects row 9, which the pedal misses: it stayed on row 6 and said nothing, while the
    // program showed row 9 as the pedal's patch for good ("still busy 15 s later: shown 9, program's current 9,
    // pedal's current 6"; 3 of 9 runs failed, each one where the pedal was opened again after the missed selection
    // was armed). Mended: a pedal found on another patch is asked once more after the opening's selection where it
    // is, and followed there when it stayed (6 of 6 runs pass after).
    { "StillBusyAfterAMissedSelectionAndAPedalStoreOnAG3n",
      "zg3n latency=98 store-on-leave=on: answer 2 0 +0; drag-off 6 0 +374; footswitch 7 0 +489; drag 3 8 +508; "
      "away-and-back 2 0 +406; next 0 0 +0; refuse-load 0 0 +314; click 9 0 +437; knob 1 0 +181; rename-other 0 0 "
      "+0; prev 0 0 +0; copy 0 0 +303; next 0 0 +399; mute 0 2 +207; rename-other 1 2 +146; prev 0 0 +87; prev 0 0 "
      "+390; drag 4 1 +5; click 5 0 +16; pedal-knob 0 0 +507; press-after-load 0 0 +0; next 0 0 +0; footswitch 6 0 "
      "+62; silent-select 0 0 +583; refuse-load 0 0 +9; next 0 0 +0; pedal-store 0 0 +577; next 0 0 +0" },
    // The same, made small: the cable pulled, the pedal plugged in busy, the footswitch to row 6 and the opening's
    // selection missed (before the mend it failed 2 of 2 runs, and 2 of 2 on a slow G3n that stores on leaving).
    { "OpeningSelectionMissedOnAPedalFoundOnAnotherPatch",
      "zg3n latency=0 store-on-leave=off: unplug 0 0 +0; plug-in 3000 0 +0; footswitch 6 0 +0; silent-select 0 0 +0; "
      "settle 0 0 +0" },
    // Fresh seed 1924768542673982901: on a slow B1on (298 ms) that stores on leaving, auto-save on, Prev, a knob, a
    // click on row 7 and the player at once stepping to row 3 and back (no question: auto-save), then row 0 dragged
    // onto row 3 and the shown patch renamed. At the settle the program's copy of cell 7 differed from the pedal's
    // memory. The reports of the two presses each came while one of the program's polls of where the pedal is was
    // open, and each was taken for that poll's answer: every later answer was then paired with the poll after its
    // own, and the answer to the poll sent just before the drag's selection of row 0, come after that selection,
    // was taken for the pedal's word that it had missed it and stayed on 7. The rename was then loaded at once, into
    // patch 0 the pedal was on, and counted in patch 7 (the move then wrote over patch 0). Mended in the device: a
    // report of a patch the pedal was neither on nor sent to by the program is its footswitch's, and answers no
    // poll. About 1 run in 40 failed before (2 of 110 runs of these actions with the click's pause varied), none of
    // 80 after; the device test of the pairing failed 3 of 3 before and passes 3 of 3 after.
    { "AStepAwayAndBackJustAfterAClickThenADragOnASlowB1on",
      "B1on latency=298 store-on-leave=on: auto-save 1 0 +0; answer 1 0 +77; prev 0 0 +591; knob 0 1 +348; click 7 0 "
      "+152; away-and-back 3 0 +562; drag 0 3 +179; rename 8 2 +517; settle 0 0 +419" },
    // Soak seed 4673018625860599906, shrunk from 31 actions: on a fast G3n, Apply, row 3 dragged onto row 9, the
    // pedal set to fall silent after 10 messages, a knob, the question "save changes to patch 004?" answered Cancel
    // with the next store's answer set to be lost, the pedal plugged in again and opened, row 4 dragged onto row 0
    // and the question answered Cancel while the player presses footswitches, then row 2's name editor ended with
    // Return. At the end cell 2 held its own patch renamed "Lead" and nothing else, "a patch nobody kept". The pedal
    // took the rename and its answer was lost: the program gave the pedal up, read it as it opened it again and
    // told the user it holds the change. The walk's own: after Return it waited for the name in the program's copy,
    // stopped when the window went, and allowed nothing. Mended in the walk: after Return it also reads the row's
    // cell on the pedal and allows the rename it holds when nothing else changed, as it does for a row renamed in
    // one step (before: 1 of 3 replays failed, and 4 of 4 runs of a 15-action shrink of it; after: 4 of 4 runs of
    // it pass, and 3 of 3 of the shrink).
    { "AMoveAfterALostStoreAnswerAndAReopenThenARowRenamedWithReturnOnAG3n",
      "zg3n latency=0 store-on-leave=off: apply 0 0 +0; drag 3 9 +0; mute 10 4 +0; knob 3 0 +151; answer 3 0 +67; "
      "lost-store-answer 0 0 +0; answer 3 0 +323; rename-row-open 8 0 +110; silent-question 0 0 +0; plug-in 0 0 "
      "+395; expect-open 0 0 +0; knob 0 1 +0; settle 0 0 +445; drag 4 0 +0; mute 8 2 +0; press-after-load 8 0 +546; "
      "footswitch 3 0 +300; press-after-load 8 0 +265; answer 3 0 +372; next 0 0 +578; rename-row-open 2 3 +0; "
      "rename-row-end 1 0 +201; click 5 0 +370; click 9 0 +543" },
    // The same, made small: a store's answer to be lost, then another row's name editor ended with Return (before
    // the walk's mend 4 of 4 runs failed, 2 of them with a click on a row before the check; 3 of 3 pass after).
    { "ARowRenamedWithReturnWhoseStoreAnswerIsLostOnAG3n",
      "zg3n latency=0 store-on-leave=off: lost-store-answer 0 0 +0; rename-row-open 2 3 +0; rename-row-end 1 0 +200; "
      "settle 0 0 +0" },
    // Soak seed 1156584037460871758, shrunk: on a B1on (42 ms), another row renamed while the shown patch has an
    // unsaved edit (which the B1on keeps in cell 0 as its edit buffer takes it), the pedal set to miss the next load
    // and to leave the next write unanswered, then a click on row 4 and "Discard changes". The pedal never
    // confirmed taking A0 back as stored, so the program read the patch back and told the user that it may still
    // hold the discarded changes, as it did; the walk still counted the discarded edit in cell 0 as a patch nobody
    // kept. Mended in the walk: a cell a box names so may hold the edit the user discarded there. It failed 3
    // of 3 runs before (and the 12-action find 3 of 3), and passes 3 of 3 after.
    { "DiscardAfterARefusedStoreLeavesTheEditInCell0OnAB1on",
      "B1on latency=42 store-on-leave=off: rename-other 3 1 +0; silent-load 0 0 +578; refuse-store 0 0 +0; click 4 "
      "0 +432; click 4 0 +16; apply 0 0 +0; answer 2 0 +0; drag-off 8 0 +153" },
    // Found by a soak on a longer sequence, shortened by hand: on a G3n that stores on leaving, row 7 clicked, a
    // knob and a rename of the shown patch, the close button; while its question is up the player steps to row 2
    // and back (the pedal keeps the edit in cell 7 as it leaves it), and the pedal is set to miss the next load.
    // "Discard changes": the load of the patch as stored went unanswered, the pedal was counted as lost, the store
    // after it was never sent, and the program quit with cell 7 holding the discarded edit, telling nobody (3 of 3
    // runs failed). Mended: a reload the pedal left unanswered is written into the cell once more by address and the
    // patch selected again (3 of 3 pass).
    { "DiscardAtQuitWithItsLoadMissedAfterTheEditWasKeptOnLeaving",
      "zg3n latency=0 store-on-leave=on: settle 0 0 +0; click 7 0 +389; knob 0 0 +506; rename 2 0 +562; "
      "close 0 0 +2; away-and-back 2 0 +591; silent-load 0 0 +0" },
    // The same with the pedal missing that write too: the user must be told that cell 7 may still hold the changes
    // discarded, and the program ends right after the answer, so a box only posted is never shown (it failed so
    // once the write was made). Mended: the quit shows the box and goes on once it is closed.
    { "DiscardAtQuitWithItsLoadAndItsWriteBackMissedTellsBeforeTheEnd",
      "zg3n latency=0 store-on-leave=on: settle 0 0 +0; click 7 0 +389; knob 0 0 +506; rename 2 0 +562; "
      "close 0 0 +2; away-and-back 2 0 +591; silent-load 0 0 +0; silent-store 0 0 +0" },
    // Soak seed 2768237669434388122, shrunk from 31 actions: on a G3n, row 3 renamed in place (stored), a patch file
    // dropped on row 3 at once and the close button, answered "Discard changes". At quit cell 3 held the renamed
    // patch, "a patch nobody kept": as the question came the pedal was on patch 3 with the renamed patch as stored in
    // its edit buffer (the import not loaded yet), and the walk took that for an edit the user discarded. The walk's
    // own: the patch a rename stored is no edit a discard gives up. Failed 3 of 3 runs before, passes 3 of 3 after.
    { "DiscardAtQuitOfAFileDroppedOnARowJustRenamed",
      "zg3n latency=0 store-on-leave=off: settle 0 0 +0; rename-row 3 1 +86; answer 2 0 +0; drop-file 3 0 +0; close 0 "
      "0 +596; knob 0 0 +0" },
    // A G3n plugged in again busy for 3 s, the player stepping to patch 6 meanwhile; as the program opens it, the pedal
    // answers the first question of where it is (6), misses the selection of patch 0 the opening sends, and misses the
    // question asked after that selection too. Nothing asks again: the program shows patch 0 for good while the pedal
    // plays patch 6 (still busy 15 s later), and an edit of the patch shown would be loaded into patch 6's edit
    // buffer. Failed 3 of 3 replays. Mended: the link check asks again where a pedal is that left that question
    // unanswered, and no edit goes to it until it has told (3 of 3 pass).
    { "OpeningSelectionAndTheQuestionAfterItMissedOnAPedalFoundOnAnotherPatch",
      "zg3n latency=0 store-on-leave=on: unplug 0 0 +0; missed-at-opening 2 1 +0; plug-in 3000 0 +0; footswitch 6 0 "
      "+0; settle 0 0 +0" },
    // Soak seed 6832005694866526979, shrunk from 29 actions; failed 3 of 3 replays. On a B1on set to acknowledge a load
    // late and to leave a store unanswered (and to miss a question of where it is), the user restores the walk's
    // backup: the restore stops, telling that the pedal did not confirm the patch written to A0 and that its changes
    // may be missing. The read of the edit buffer that should have brought the copy of cell 0 back came as an answer
    // to an older poll and was not taken; the pedal then left patch 0, dropping its edit buffer, and at the settle the
    // program's copy of cell 0 still held the restored patch the pedal never kept. Mended: a shown patch whose store
    // the pedal did not confirm is read again from the pedal's memory when the pedal leaves it (3 of 3 pass).
    { "RestoreStoppedByAnUnconfirmedWriteOfA0LeavesTheCopyOfCell0Behind",
      "B1on latency=0 store-on-leave=off: drag 3 0 +0; mute 3 0 +0; late-ack 0 0 +371; refuse-store 0 0 +247; "
      "drag-off 2 0 +0; click 2 0 +114; pedal-knob 38 0 +0; mute 0 1 +63; answer 2 0 +196; silent-question 0 0 +0; "
      "apply 0 0 +592; revert 0 0 +557; knob 1 1 +209; restore 0 0 +4352; next 0 0 +186; plug-in 0 0 +0; settle 0 0 "
      "+287" },
};

INSTANTIATE_TEST_SUITE_P (Walked, LifeCycleFound, ::testing::ValuesIn (foundSequences),
                          [] (const ::testing::TestParamInfo<FoundSequence>& info)
                          { return std::string (info.param.name); });

// The same walk in a slow program: its message thread held for a while after each action, as the sanitizers' build
// holds it with one long paint. An edit turned in the window waits in the program until the message thread sends
// it; the walk looks at the pedal only once it went, and then the pedal holds what the window shows.
struct SlowSequence
{
    const char* name;
    const char* sequence;
    int stallMs;
};

void PrintTo (const SlowSequence& slow, std::ostream* out) { *out << slow.name; }

class LifeCycleSlowProgram : public ::testing::TestWithParam<SlowSequence>
{
};

TEST_P (LifeCycleSlowProgram, LooksOnlyOnceWhatTheProgramHoldsBackHasGoneToThePedal)
{
    const auto sequence = fromText (GetParam().sequence);
    ASSERT_TRUE (sequence.has_value()) << GetParam().sequence;

    const auto outcome = runInChild (*sequence, GetParam().stallMs);
    EXPECT_TRUE (outcome.passed()) << outcome.failures.joinIntoString ("\n") << "\nlog:\n" << outcome.log;
}

const SlowSequence slowSequences[] = {
    // The knob's load waits in the G3n's damper for a quiet moment the stalled message thread has not had yet.
    { "KnobOnAG3n", "zg3n latency=0 store-on-leave=off: knob 3 1 +200; settle 0 0 +0", 1200 },
    // The applied row dragged onto another, with the knob turned first: as found under the sanitizers.
    { "AppliedRowDraggedOntoAnother",
      "zg3n latency=0 store-on-leave=off: knob 3 1 +200; apply 0 0 +544; drag 0 8 +0; settle 0 0 +0", 1200 },
    // A rename of the shown patch on a B1on: its load waits in the program's paced queue.
    { "RenameOnAB1on", "B1on latency=0 store-on-leave=off: rename 3 0 +0; settle 0 0 +0", 1200 },
};

INSTANTIATE_TEST_SUITE_P (Stalled, LifeCycleSlowProgram, ::testing::ValuesIn (slowSequences),
                          [] (const ::testing::TestParamInfo<SlowSequence>& info)
                          { return std::string (info.param.name); });

// Sequences the walk found whose faults are not mended yet: they still fail, so they stay out of the suite's
// runs and are replayed with --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Open*'. Kept as a vector so
// that the table may be empty.
const std::vector<FoundSequence> openSequences{
    // Soak seed 2630380003469592686, shrunk from 30 actions; fails 3 of 3 replays (a second press on the heels of a
    // load among them: without it, 2 of 2 pass). On a slow B1on (219 ms) that keeps its edit buffer on leaving: row 1
    // dragged onto row 0, a patch file dropped on row 6 twice, a paste, a late acknowledgement, row 4 renamed in
    // place, SIGTERM. At quit a cell holds a patch of 134 bytes nobody kept; the pedal had kept in cell 4 a patch
    // that is none of the cell's own. A shrink to "drag 1 0 +69; drop-file 6 0 +202; paste 0 0 +0; late-ack 0 0
    // +456; rename-row 4 3 +465; answer 3 0 +0; sigterm 0 0 +158" failed once, then passed 3 of 3: timing decides.
    // Not looked into yet.
    { "AMoveAFileTwiceAndARenameOnASlowB1onLeaveAPatchNobodyKept",
      "B1on latency=219 store-on-leave=on: answer 2 0 +446; click 0 0 +0; drag 1 0 +69; drop-file 6 0 +202; "
      "silent-select 0 0 +0; press-after-answer 0 0 +0; away-and-back 0 0 +0; press-again 8 -17 +317; drop-file 6 0 "
      "+459; click 6 0 +101; paste 0 0 +0; late-ack 0 0 +456; pedal-knob 10 0 +210; prev 0 0 +453; rename-row 4 3 "
      "+465; click 8 0 +365; apply 0 0 +453; next 0 0 +61; rename 0 0 +334; refuse-load 0 0 +0; answer 3 0 +0; "
      "sigterm 0 0 +158; knob 3 0 +0" },
};

INSTANTIATE_TEST_SUITE_P (DISABLED_Open, LifeCycleFound, ::testing::ValuesIn (openSequences),
                          [] (const ::testing::TestParamInfo<FoundSequence>& info)
                          { return std::string (info.param.name); });
} // namespace
