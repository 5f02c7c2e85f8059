#pragma once

// Runs one sequence of the walk against the test build's program in this process, on one emulated pedal, and
// checks at every quiet point what the user relies on. Each sequence runs in a process of its own (the program's
// quit ends a process's message loop for good, and a crash must not end the walk), started by the walk's driver.

#include "LifeCycleWalk.h"

#include "support/Bytes.h"
#include "zoom/walk/InProcessProgram.h"
#include "zoom/walk/WalkSupport.h"

#include "emulator/ClassicProtocol.h"
#include "emulator/SecondPress.h"
#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnPedalActions.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "emulator/zxn/ZxnWire.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "cmn/ui/TabbedPages.h"
#include "cmn/core/AppServices.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/views/PlimPreferences.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/zxn/ZxNDevice.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace lifecycle
{
using Image = kz::test::Bytes;

/** Whether a ZxN pedal's cell went from before to after by a rename to the name typed and by nothing else: read
    with the emulator's own reader, after holds the name typed (see holdsTypedName) and is before in all else. */
inline bool isZxnRenameOf (const Image& before, const Image& after, const std::string& typed)
{
    kz::emulator::ZxnPatchImage was, now;
    if (before.size() != after.size() || ! was.decode (before) || ! now.decode (after) ||
        ! holdsTypedName (now.name, typed))
        return false;
    now.name = was.name;
    return now.encode ((int)before.size()) == was.encode ((int)before.size());
}

/** Keeps the text of every box the program shows and answers it with its first button, as a user who reads it
    and clicks "Ok" does. */
struct TellingBoxes : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        texts.add (request.title + ": " + request.text);
        if (isRoutine (request.text))
            ++routine;
        if (request.onResult)
            juce::MessageManager::callAsync ([done = request.onResult] { done (1); });
    }

    /** A box that tells of nothing gone wrong: the question before a backup is restored, the word that one was, and
        the word that a store whose answer was lost is in the pedal's memory after all. */
    static bool isRoutine (const juce::String& text)
    {
        return text.contains ("presets will be overwritten") || text.contains ("is successfully restored") ||
               (text.contains ("The pedal did not answer when the changes to patch") &&
                text.endsWith ("and it holds them."));
    }

    juce::StringArray texts;
    /** The boxes among them that told of nothing gone wrong. */
    int routine = 0;
};

class Runner : private walk::InProcessProgram
{
public:
    /** stallMs: how long the message thread is held right after each action, as a slow build (the sanitizers) or a
        loaded machine holds it with one long paint or callback; 0 for none. */
    Runner (const Sequence& s, juce::File reportFile, int stallMs = 0)
        : walk::InProcessProgram (juce::String (s.setup.model)),
          sequence (s),
          report (std::move (reportFile)),
          stallMs (juce::jmax (0, stallMs))
    {
    }

    ~Runner() override
    {
        watchdogStop = true;
        if (watchdog.joinable())
            watchdog.join();
        PlimEditorManager::leaveQuestionAsker() = previousAsker;
        PlimEditorManager::clipboardWriter() = previousWriter;
        cmn::MessageBoxPresenter::set (nullptr);
    }

    /** Runs the sequence; the failures found, each with the action it followed. */
    juce::StringArray run()
    {
        note ("sequence " + juce::String (toText (sequence)));
        cmn::MessageBoxPresenter::set (boxes);
        previousAsker = PlimEditorManager::leaveQuestionAsker();
        previousWriter = PlimEditorManager::clipboardWriter();
        PlimEditorManager::clipboardWriter() = [] (const juce::String&) {};
        PlimEditorManager::leaveQuestionAsker() = [this] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
        { return ask (q, autoSave); };

        startProgram (true);
        if (application == nullptr)
        {
            fail ("at start", "the program did not start");
            return failures;
        }

        pedal().setStoreEditBufferOnLeave (sequence.setup.storeOnLeave);
        auto* footswitches = application->getZxnActions (0);
        auto& pressed = pedal();
        const auto press = [footswitches, &pressed] (int cell)
        {
            if (footswitches != nullptr)
                footswitches->pressFootswitch (cell);
            else
                pressed.pressCell (cell);
        };
        secondPress = std::make_unique<kz::emu::SecondPress> (pressed, press);
        // What a pedal that stores on leaving keeps, taken as it keeps it: an edit may reach its edit buffer a
        // few milliseconds before it leaves the patch, too briefly for the samples taken between actions.
        pedal().setStoredOnLeavingCallback (
            [this, &leaving = pedal()] (int cell)
            {
                const auto image = kz::test::bytesOf (leaving.getCellImage (cell));
                const std::lock_guard<std::mutex> guard (keptByPedalLock);
                keptByPedal.emplace_back (cell, image);
            });
        if (application->getZxnProtocol (0) == nullptr)
        {
            // A classic pedal keeps whatever its edit buffer receives in its current cell, by itself.
            pedal().setCellWrittenCallback (
                [this] (int cell)
                {
                    const auto image = kz::test::bytesOf (pedal().getCellImage (cell));
                    if (image == kz::test::bytesOf (pedal().getEditBuffer()))
                    {
                        const std::lock_guard<std::mutex> guard (keptByPedalLock);
                        keptByPedal.emplace_back (cell, image);
                    }
                });
        }
        auto* opened = openEditor ([] (int cell) { return cell >= 0; });
        if (opened == nullptr)
        {
            fail ("at start", "the editor did not open on the pedal");
            return failures;
        }

        if (! waitUntilQuiet (20000))
        {
            fail ("at start", "the program was never quiet after opening the pedal: " + whyBusy());
            return failures;
        }

        if (sequence.setup.latencyMs > 0)
            pedal().setLatency (sequence.setup.latencyMs);

        openPatchList();
        patchFileCell = 9;
        patchFile = juce::File (opened->getDevice()->getFileManager()->writePatchToTempFile (patchFileCell));
        patchFileImage = kz::test::bytesOf (pedal().getCellImage (patchFileCell));
        saveBackup (*opened);

        for (int cell = 0; cell < pedal().getNumCells(); ++cell)
            cellLabels.push_back (opened->getDevice()->getCellLabel (cell).toStdString());

        settled = memory();
        extra.assign (settled.size(), {});
        ownPatches.reset (settled);
        editedSinceClean.assign (settled.size(), false);
        failedStoresSeen = juce::jmax (0, failedStores());
        toldSeen = toldCount();

        // A settle waits out a restore too.
        const bool restores = std::any_of (sequence.actions.begin(), sequence.actions.end(),
                                           [] (const Action& a) { return a.kind == Kind::restoreBackup; });
        loadAllowance = memoryLoadMs() + (restores ? restoreMs() : 0u);
        watchdog = std::thread ([this] { watch(); });

        while (nextAction < sequence.actions.size() && ! quitting())
        {
            const auto& action = sequence.actions[nextAction++];
            perform (action, nextAction - 1);
            if (! quitting() && ! isQuestionUp() && isQuiet())
                check ("after " + describe (nextAction - 1));
        }

        actionStarted = juce::Time::getMillisecondCounter();
        // "Discard changes" to the question of a quit ends the program, whatever the pedal refused.
        if (discardedAtQuit && ! kz::test::waitUntil ([] { return quitting(); }, 5000))
            fail ("at the end", "\"Discard changes\" to the question of a quit did not end the program");
        if (! quitting())
            settle ("at the end");

        secondPress.reset();
        if (quitting())
            checkQuit();
        else
            stopProgram();

        actionStarted = 0;
        patchFile.deleteFile();
        backupFile.deleteFile();
        return failures;
    }

private:
    //==============================================================================
    // The world as the user sees it

    PlimEditorManager* view()
    {
        if (application == nullptr || quitting())
            return nullptr;
        auto* c = client();
        auto* v = c != nullptr ? c->getShownPedalEditor() : nullptr;
        return v != nullptr && v->getDevice() != nullptr && v->getDevice()->isConnected() ? v : nullptr;
    }

    static bool quitting() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

    kz::emulator::ZxnProtocol* storeFaults() { return application->getZxnProtocol (0); }
    kz::emu::ClassicProtocol* classicPedal() { return application->getClassicProtocol (0); }

    /** The stores the pedal has failed so far (refused or left unanswered); -1 for a pedal the walk cannot make
        fail one. */
    int failedStores()
    {
        if (auto* zxn = storeFaults())
            return zxn->getFailedStores();
        return classicPedal() != nullptr ? classicPedal()->getFailedStores() : -1;
    }

    std::vector<Image> memory()
    {
        std::vector<Image> cells;
        for (int cell = 0; cell < pedal().getNumCells(); ++cell)
            cells.push_back (kz::test::bytesOf (pedal().getCellImage (cell)));
        return cells;
    }

    bool autoSaveOn()
    {
        if (auto* preferences = PlimPreferences::get())
            return preferences->getAutoSaveChanges();
        if (auto* services = cmn::AppServices::get(); services != nullptr && services->getSettings() != nullptr)
            return services->getSettings()->getBoolValue (PlimSettings::Keys::autoSaveChanges, false);
        return false;
    }

    /** The messages to and from the pedal so far, leaving out the program's regular polls and their answers: the
        identity request of its scan, and a classic pedal's requests for the current patch and the edit buffer. */
    int totalTraffic()
    {
        using Direction = kz::emu::TrafficLog::Direction;
        auto& traffic = pedal().getTraffic();
        const bool classic = application->getZxnProtocol (0) == nullptr;
        const auto isIdentity = [] (const juce::MidiMessage& m)
        {
            const auto* d = m.getRawData();
            return m.getRawDataSize() >= 6 && d[0] == 0xF0 && d[1] == 0x7E && d[3] == 0x06 && (d[4] == 1 || d[4] == 2);
        };
        const auto isPoll = [&] (const juce::MidiMessage& m)
        {
            return isIdentity (m) || (classic && m.getRawDataSize() == 6 &&
                                      (pedal().isOwnCommand (m, 0x33) || pedal().isOwnCommand (m, 0x29)));
        };
        const auto isPollAnswer = [&] (const juce::MidiMessage& m)
        { return isIdentity (m) || (classic && (m.isProgramChange() || pedal().isOwnCommand (m, 0x28))); };
        return traffic.count (Direction::toPedal, [&] (const juce::MidiMessage& m) { return ! isPoll (m); }) +
               traffic.count (Direction::fromPedal, [&] (const juce::MidiMessage& m) { return ! isPollAnswer (m); });
    }

    /** The edit-mode messages (on and off) the program has sent the pedal so far. */
    int editModeCommandsToPedal()
    {
        return pedal().getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                           [this] (const juce::MidiMessage& m) {
                                               return pedal().isOwnCommand (m, 0x50) || pedal().isOwnCommand (m, 0x51);
                                           });
    }

    /** The mode the program last asked the pedal for, over any of its links, between the command that switches it
        on and the one that switches it off: true for on, false for off, nothing if it never asked. */
    std::optional<bool> lastModeAsked (int onCommand, int offCommand)
    {
        const auto entries = pedal().getTraffic().getEntries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        {
            if (entry->direction != kz::emu::TrafficLog::Direction::toPedal)
                continue;
            if (pedal().isOwnCommand (entry->message, onCommand))
                return true;
            if (pedal().isOwnCommand (entry->message, offCommand))
                return false;
        }
        return std::nullopt;
    }

    /** Nothing under way: no box or question, no slide, the view on the pedal's cell, and no message to or from
        the pedal for a while. */
    bool isQuiet()
    {
        if (view() != nullptr)
            editorSeenAt = juce::jmax (1u, juce::Time::getMillisecondCounter());
        if (otherModalComponents() > 0 || walk::findOtherWindow (&window()) != nullptr)
            return false;
        if (auto* c = client(); c != nullptr && c->isViewTransitionRunning())
            return false;
        if (restoreUnderWay())
            return false;

        const auto traffic = totalTraffic();
        const auto now = juce::Time::getMillisecondCounter();
        if (traffic != lastTraffic)
        {
            lastTraffic = traffic;
            lastTrafficAt = now;
            return false;
        }
        if (now - lastTrafficAt < 700u + (juce::uint32)sequence.setup.latencyMs)
            return false;
        // A turn or a selection reaches the pedal only once its damper or debouncer has been quiet for a while.
        if (now - actionEnded < 1000u + (juce::uint32)sequence.setup.latencyMs)
            return false;

        // A press waiting for the pedal's next answer comes with the program's next poll, unless nothing asks the
        // pedal any more (no pedal open, or one fallen silent): then the player never pressed.
        if (auto* classic = classicPedal(); classic != nullptr && classic->isPressAfterQuestionArmed())
        {
            if (pedal().isPluggedIn() && view() != nullptr && ! mutedSinceCheck && ! mutedUntilPlugIn)
                return false;
            classic->pressAfterNextQuestion (-1);
        }

        // A second press on the heels of a load or a press comes a few milliseconds after it.
        if (secondPress != nullptr && secondPress->isDue())
            return false;

        if (! quietAtThePedal())
            return false;
        // Nothing came that a second press armed could follow: the player never pressed again.
        if (secondPress != nullptr && secondPress->cancel())
            note ("  (the player never pressed again: nothing came to follow)");
        return true;
    }

    /** The pedal and the program agree on where the pedal is and hold nothing back, or the program has none open. */
    bool quietAtThePedal()
    {
        if (! pedal().isPluggedIn())
            return true;
        // A pedal fallen silent for good: the program has to find out (its silence limit) and give it up first.
        if (mutedUntilPlugIn && view() != nullptr)
            return false;
        if (auto* v = view())
        {
            auto device = v->getDevice();
            return device->getCurrentCell() >= 0 && v->getShownCell() == device->getCurrentCell() &&
                   pedal().getCurrentCell() == device->getCurrentCell() && ! v->isRefreshSuspended() &&
                   holdsWorkBack (*v).isEmpty();
        }

        return welcomeIsQuiet();
    }

    /** What the program still holds back for its timers: an edit in a ZxN pedal's memory-load damper, a load or
        selection in a classic pedal's paced queue or a load it sent that the pedal has not acknowledged yet (a
        classic pedal's store), a patch it reads again whose answer the pedal owes (asked again once the pedal is
        heard), a dropped row waiting for its move or a dropped patch file for its row, a row the user chose that
        the pedal has not reached, or a move under way. Each goes on only once the message thread
        runs its timer, which in a slow program (the sanitizers' build, a loaded machine) can be well after the usual
        quiet wait with no traffic at all meanwhile; until then the window shows an edit the pedal does not hold yet,
        or the cells before a move the user asked for. */
    static juce::String holdsWorkBack (PlimEditorManager& v)
    {
        auto device = v.getDevice();
        if (auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
            zxn != nullptr && zxn->getLoadDamper().getPendingCell() >= 0)
            return "an edit waiting in the damper";
        if (auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get()); hardware != nullptr)
        {
            for (auto& entry : hardware->getSendQueue())
                if (entry.kind == PlimHrdwDevice::editBufferLoadKind || entry.kind == PlimHrdwDevice::programChangeKind)
                    return "a load or selection waiting in the queue";
            if (hardware->isWriteAwaitingAcknowledgement())
                return "a load waiting for the pedal's acknowledgement";
            if (hardware->isReadBackAwaited())
                return "a patch read again from the pedal waiting for its answer";
        }
        if (auto* list = v.getPresetListEditor(); list != nullptr && list->isMoveWaiting())
            return "a dropped row waiting for its move";
        if (auto* list = v.getPresetListEditor(); list != nullptr && list->isChoiceWaiting())
            return "a row the user chose waiting for the pedal";
        if (v.getPendingImportCell() >= 0)
            return "a dropped patch file waiting for its row";
        if (device->isMoveUnderway())
            return "a move under way";
        return {};
    }

    /** The patch list's name editor while the user has one open over a row. */
    juce::TextEditor* openNameEditor()
    {
        auto* v = view();
        auto* list = v != nullptr ? v->getPresetListEditor() : nullptr;
        auto* editor = list != nullptr ? list->getRenameEditor() : nullptr;
        return editor != nullptr && editor->isCurrentlyModal (false) ? editor : nullptr;
    }

    /** The modal components other than an open name editor: one left open while the user does something else
        keeps nothing under way. */
    int otherModalComponents()
    {
        return juce::Component::getNumCurrentlyModalComponents() - (openNameEditor() != nullptr ? 1 : 0);
    }

    /** Ends an open name editor as a click elsewhere in the window does (the editor drops the name, and the click
        goes on to the effects editor), and waits until it is gone. */
    void endNameEditorByAClickElsewhere()
    {
        if (auto* v = view(); v != nullptr && openNameEditor() != nullptr)
        {
            kz::test::PointerInput::click (window(), v->getEffectsEditor()->getScreenBounds().getCentre());
            waitUntilNameEditorIsGone();
        }
    }

    void waitUntilNameEditorIsGone()
    {
        kz::test::waitUntil (
            [this]
            {
                auto* v = view();
                auto* list = v != nullptr ? v->getPresetListEditor() : nullptr;
                return list == nullptr || list->getRenameEditor() == nullptr;
            },
            2000);
    }

    /** After Return in a row's name editor: the name typed is in a cell once the program has applied it, or the
        user was told why not (a move under way, or a store the pedal refused). Each cell that takes the name may
        keep it. before: the cells as they were when Return was pressed. */
    void expectRenamedOrTold (size_t index, int row, const juce::String& name, int toldBefore,
                              const std::vector<NamedPatch<Image>>& before)
    {
        bool told = false;
        bool tookName = false;
        const auto renamed = kz::test::waitUntil (
            [&]
            {
                auto* v = view();
                if (v == nullptr || quitting() || isQuestionUp())
                    return true;
                if (auto* splash = app().getMessageSplash();
                    splash != nullptr && splash->isVisible() && splash->getText().getText().contains ("not renamed"))
                    told = true;
                told = told || toldCount() > toldBefore;
                tookName = allowCellsThatTookName (before, name);
                return tookName || told;
            },
            3000);
        if (! tookName)
            allowRenameThePedalTook (name, before, row);
        note ("  \"" + name + "\" kept with Return: " + (told ? "not renamed, and the user was told" : "renamed"));
        if (! renamed && ! told)
            fail (describe (index), "the name \"" + name + "\" typed into row " + juce::String (row) +
                                        " and kept with Return is in no cell, and nobody said why");
    }

    /** What keeps the program from being quiet, for failure messages. */
    juce::String whyBusy()
    {
        juce::StringArray why;
        if (otherModalComponents() > 0)
            why.add ("a modal component");
        if (auto* other = walk::findOtherWindow (&window()))
            why.add ("a window \"" + other->getName() + "\"");
        if (auto* c = client(); c != nullptr && c->isViewTransitionRunning())
            why.add ("a slide");
        if (restoreUnderWay())
            why.add ("a backup restored");
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastTrafficAt < 700u + (juce::uint32)sequence.setup.latencyMs)
        {
            const auto entries = pedal().getTraffic().getEntries();
            juce::StringArray last;
            for (size_t i = entries.size() > 4 ? entries.size() - 4 : 0; i < entries.size(); ++i)
                last.add ((entries[i].direction == kz::emu::TrafficLog::Direction::toPedal ? "> " : "< ") +
                          kz::emu::TrafficLog::toHex (entries[i].message).substring (0, 30));
            why.add ("traffic " + juce::String ((int)(now - lastTrafficAt)) + " ms ago (" + last.joinIntoString (", ") +
                     ")");
        }
        if (mutedUntilPlugIn && view() != nullptr)
            why.add ("the pedal fell silent for good and the program still holds it");
        if (auto* v = view())
        {
            auto device = v->getDevice();
            why.add ("shown " + juce::String (v->getShownCell()) + ", program's current " +
                     juce::String (device->getCurrentCell()) + ", pedal's current " +
                     juce::String (pedal().getCurrentCell()) + (v->isRefreshSuspended() ? ", refresh suspended" : "") +
                     (holdsWorkBack (*v).isNotEmpty() ? ", " + holdsWorkBack (*v) : juce::String()));
        }
        else
        {
            why.add ("no editor");
        }
        return why.joinIntoString ("; ");
    }

    /** Without an editor (the pedal lost, or not yet open again) the welcome view is quiet, once a pedal plugged
        back in, or one the program gave up while it stayed plugged in, has had the time to be found by the program's
        scan (once a second) and its identity asked. */
    bool welcomeIsQuiet()
    {
        auto* c = client();
        if (c == nullptr || c->getViewKind() == cmn::ClientWndBase::editorShown)
            return false;
        const auto now = juce::Time::getMillisecondCounter();
        const auto findMs = 3000u + 2u * (juce::uint32)sequence.setup.latencyMs;
        return (pluggedInAt == 0 || now - pluggedInAt >= findMs + (juce::uint32)busyAfterPlugInMs) &&
               (editorSeenAt == 0 || now - editorSeenAt >= findMs);
    }

    /** The longest the program may take to read the whole memory of a pedal plugged back in, at the sequence's
        latency: every reply comes that much later, and a cell takes up to about two and a half of them (three
        counted). A 100-cell B1on at 171 ms takes some 17 s, a G3n at 300 ms some 70 s. */
    juce::uint32 memoryLoadMs()
    {
        return 3u * (juce::uint32)pedal().getNumCells() * (juce::uint32)sequence.setup.latencyMs;
    }

    bool waitUntilQuiet (int timeoutMs)
    {
        return kz::test::waitUntil (
            [this]
            {
                sampleEditBuffer();
                closeQuickStart();
                closeScanLog();
                return quitting() || isQuiet();
            },
            timeoutMs);
    }

    /** The log of a scan that found a pedal which did not answer its check: the user reads it and dismisses it. */
    void closeScanLog()
    {
        for (auto* other : walk::findOtherWindows (window()))
            if (auto* callOut = dynamic_cast<cmn::CallOutDialog*> (other);
                callOut != nullptr && callOut->getName() == "Checking device error")
            {
                note ("  the program shows \"Checking device error\": dismissed");
                walk::clickOn (callOut->getDismissButton());
            }
    }

    void closeQuickStart()
    {
        if (auto* wizard = cmn::QuickStartWizard::getShownWizard();
            wizard != nullptr && wizard->getCloseButton().isShowing())
            walk::clickOn (wizard->getCloseButton());
    }

    //==============================================================================
    // What the user kept

    void allow (int cell, const Image& image)
    {
        if (cell < 0 || cell >= (int)extra.size())
            return;
        auto& images = extra[(size_t)cell];
        if (std::find (images.begin(), images.end(), image) == images.end())
            images.push_back (image);

        // A later edit of a kept patch (a knob turned after Apply, say) may be stored over it, by the pedal on
        // leaving, by auto-save or by a classic pedal as its edit buffer receives it: the user kept that one last.
        for (auto& k : keeps)
            if (k.cell == cell)
                k.later.allow (image);
    }

    /** The user edits the shown patch in the window: a kept edit of it gets a later edit of the user's own. */
    void noteUserEdit()
    {
        if (auto* v = view())
            for (auto& k : keeps)
                if (k.cell == v->getShownCell())
                    k.later.noteUserEdit();
    }

    /** The user discarded the edit of a cell as they left it (edit: the program's copy when asked). While the
        pedal is still on the cell, neither that edit nor the one its edit buffer holds may be stored there: the
        program puts the patch back as stored before the pedal leaves it, or writes it back after. A pedal that has
        left already, or fell silent, kept what it kept. The patch a rename stored is no edit: the pedal on the cell
        may hold it in its edit buffer before an import or edit reaches it, and it is what the discard puts back. */
    void noteDiscard (int cell, const Image& edit)
    {
        if (cell < 0 || cell >= (int)settled.size() || ! pedal().isPluggedIn() || mutedSinceCheck || mutedUntilPlugIn ||
            pedal().getCurrentCell() != cell)
            return;
        std::vector<Image> given{ edit };
        if (const auto buffer = kz::test::bytesOf (pedal().getEditBuffer()); buffer != edit)
            given.push_back (buffer);
        for (const auto& image : given)
        {
            if (image.empty() || image == settled[(size_t)cell] ||
                std::find (keptImages.begin(), keptImages.end(), image) != keptImages.end() ||
                std::find (renamedImages.begin(), renamedImages.end(), image) != renamedImages.end())
                continue;
            note ("  the user discarded " + imageName (settled, image) + " of cell " + juce::String (cell));
            ownPatches.discard (cell, image);
            auto& allowed = extra[(size_t)cell];
            allowed.erase (std::remove (allowed.begin(), allowed.end(), image), allowed.end());
        }
    }

    /** What the window shows of a kept patch while it is modified. */
    void sampleShownEdit()
    {
        auto* v = view();
        if (v == nullptr || ! v->getModified())
            return;
        const int shown = v->getShownCell();
        for (auto& k : keeps)
            if (k.cell == shown)
                k.later.noteShown (kz::test::bytesOf (v->getDevice()->getCellData (shown)));
    }

    /** The steps of the user's edits a look sees: the shown patch in the window, and the pedal's edit buffer
        while the pedal is on the shown patch (see OwnPatches::seen). */
    void noteEditsSeen()
    {
        if (application == nullptr)
            return;
        auto* v = view();
        if (v == nullptr)
            return;
        const int shown = v->getShownCell();
        if (shown < 0)
            return;
        ownPatches.seen (shown, kz::test::bytesOf (v->getDevice()->getCellData (shown)));
        if (pedal().isPluggedIn() && pedal().getCurrentCell() == shown)
            ownPatches.seen (shown, kz::test::bytesOf (pedal().getEditBuffer()));
    }

    /** The user made an edit of the shown patch in the window (cell: the patch shown when the edit began). */
    void noteWindowEdit (int cell)
    {
        if (auto* v = view(); v != nullptr && cell >= 0 && v->getShownCell() == cell)
        {
            ownPatches.edit (cell, kz::test::bytesOf (v->getDevice()->getCellData (cell)));
            noteEdited (cell);
        }
    }

    /** The user or the player edited the patch of the cell: the window may show it modified from now on. */
    void noteEdited (int cell)
    {
        if (juce::isPositiveAndBelow (cell, (int)editedSinceClean.size()))
            editedSinceClean[(size_t)cell] = true;
    }

    /** Whether a cell may take the image by the user's doing: the cell's own patch (OwnPatches), one the walk
        allowed it explicitly (a rename, an import, a save), or the program's copy of it while not shown (what
        the program holds the pedal to keep there). After a drag since the last look, the patch may have come
        from any cell. */
    bool isOwnPatch (int cell, const Image& image)
    {
        const auto ownOf = [&] (int c)
        {
            if (! juce::isPositiveAndBelow (c, (int)settled.size()))
                return false;
            const auto& allowed = extra[(size_t)c];
            if (image == settled[(size_t)c] || std::find (allowed.begin(), allowed.end(), image) != allowed.end() ||
                ownPatches.holds (c, image))
                return true;
            // An edit the user discarded is not what the program holds the pedal to keep, whatever its copy says.
            if (ownPatches.wasDiscarded (c, image))
                return false;
            if (auto* v = view(); v != nullptr && c != v->getShownCell() && c < v->getDevice()->getNumCells())
                return kz::test::bytesOf (v->getDevice()->getCellData (c)) == image;
            return false;
        };

        if (ownOf (cell))
            return true;
        if (dragsSinceCheck > 0)
            for (int c = 0; c < (int)settled.size(); ++c)
                if (ownOf (c))
                    return true;
        return false;
    }

    /** A pedal that keeps its edit buffer on leaving may store what it holds now into its current cell, if that
        is the cell's own (what it does store is also taken as it stores it, and judged then). */
    void sampleEditBuffer()
    {
        noteEditsSeen();
        if (sequence.setup.storeOnLeave && ! refusingAll && application != nullptr)
        {
            const auto cell = pedal().getCurrentCell();
            const auto image = kz::test::bytesOf (pedal().getEditBuffer());
            if (isOwnPatch (cell, image))
                allow (cell, image);
        }
    }

    /** With auto-save on, any action may leave the edited patch and store it: the shown patch, if it is an
        edit the user made of it. */
    void allowAutoSave()
    {
        if (auto* v = view(); v != nullptr && autoSaveOn() && v->getShownCell() >= 0 && v->getModified())
        {
            const auto image = kz::test::bytesOf (v->getDevice()->getCellData (v->getShownCell()));
            if (! isOwnPatch (v->getShownCell(), image))
            {
                note ("  the window shows in cell " + juce::String (v->getShownCell()) +
                      " a patch that is no edit of it: auto-save may not keep it");
                return;
            }
            allow (v->getShownCell(), image);
            keptImages.push_back (image);
        }
    }

    /** A row dropped just before waits to move until its drag has wound down; as its move begins, auto-save
        stores the shown patch's edit without a question and the move takes it along: an edit made while the move
        waits is kept with no action after it, as the user asked. The edit reaches the window a message or two
        after the turn and the move begins at the waiter's next look, so the edit is taken as soon as it shows. */
    void allowAutoSaveByWaitingMove (int cell)
    {
        auto* v = view();
        const auto moveWaits = [&]
        {
            auto* list = view() == v && v != nullptr ? v->getPresetListEditor() : nullptr;
            return list != nullptr && list->isMoveWaiting();
        };
        if (v == nullptr || cell < 0 || v->getShownCell() != cell || ! autoSaveOn() || ! moveWaits())
            return;
        kz::test::waitUntil ([&] { return ! moveWaits() || v->getModified(); }, 500);
        if (moveWaits() && v->getShownCell() == cell && v->getModified())
        {
            note ("  a move waits: auto-save may keep the edit of cell " + juce::String (cell) + " as it begins");
            noteWindowEdit (cell);
            allowAutoSave();
        }
    }

    /** The program's copies of the cells the walk uses, with their names; none without an editor. */
    std::vector<NamedPatch<Image>> namedPatches()
    {
        std::vector<NamedPatch<Image>> cells;
        if (auto* v = view())
        {
            auto device = v->getDevice();
            for (int cell = 0; cell < cellsWalked + 1 && cell < device->getNumCells(); ++cell)
                cells.push_back ({ kz::test::bytesOf (device->getCellData (cell)),
                                   device->getPresetName (cell).trim().toStdString() });
        }
        return cells;
    }

    /** Allows the cells that took the name typed since before (see cellsThatTookName); true when one did. The
        shown patch takes a name typed into its row as the name field does: as an unsaved edit of it, loaded into
        the pedal's edit buffer. That edit is the user's own patch of the cell from then on, as a knob turned in
        the window is, whatever the pedal later does with it (its own store, or one on leaving). */
    bool allowCellsThatTookName (const std::vector<NamedPatch<Image>>& before, const juce::String& name)
    {
        const auto now = namedPatches();
        const auto cells = cellsThatTookName (before, now, name.trim().toStdString());
        for (const auto cell : cells)
        {
            allow (cell, now[(size_t)cell].image);
            if (auto* v = view(); v != nullptr && v->getShownCell() == cell && v->getModified())
            {
                note ("  the name typed into row " + juce::String (cell) + " is an unsaved edit of the shown patch");
                noteUserEdit();
                noteWindowEdit (cell);
            }
            else
            {
                renamedImages.push_back (now[(size_t)cell].image);
            }
        }
        return ! cells.empty();
    }

    /** A patch renamed in place is kept under its new name, in whichever cell it is once the rename is done.
        before: the cells as they were before the rename; row: the row renamed. */
    void allowRenamed (const juce::String& name, const std::vector<NamedPatch<Image>>& before, int row)
    {
        // A row that holds the name already is not renamed: nothing to wait for.
        if (juce::isPositiveAndBelow (row, (int)before.size()) && before[(size_t)row].name == name.trim().toStdString())
            return;
        if (kz::test::waitUntil ([&] { return view() == nullptr || allowCellsThatTookName (before, name); }, 2000) &&
            view() != nullptr)
            return;

        allowRenameThePedalTook (name, before, row);
    }

    /** The pedal took a rename but its answer was lost: the program gives the pedal up without learning of it (the
        window may be gone before the program's copy shows the name), yet the row's cell holds the rename the user
        kept. Allows it there when the rename is all that changed. */
    void allowRenameThePedalTook (const juce::String& name, const std::vector<NamedPatch<Image>>& before, int row)
    {
        if (storeFaults() != nullptr && juce::isPositiveAndBelow (row, (int)before.size()))
            if (const auto held = kz::test::bytesOf (pedal().getCellImage (row));
                held != before[(size_t)row].image &&
                isZxnRenameOf (before[(size_t)row].image, held, name.toStdString()))
                allow (row, held);
    }

    struct Keep
    {
        int cell;
        Image image;
        int boxesBefore;
        juce::String how;
        /** Edits of the same cell allowed after this one. */
        LaterEdits<Image> later;
    };

    void keep (int cell, const Image& image, const juce::String& how)
    {
        allow (cell, image);
        keptImages.push_back (image);
        const auto heldBefore = juce::isPositiveAndBelow (cell, (int)settled.size()) ? settled[(size_t)cell] : Image();
        keeps.push_back ({ cell, image, toldCount(), how, LaterEdits<Image> (image, heldBefore) });
    }

    //==============================================================================
    // The checks

    /** The times the user was told something went wrong: the boxes, and the questions that said why a store
        failed. */
    int toldCount() const { return boxes->texts.size() - boxes->routine + reasonsAsked; }

    void fail (const juce::String& where, const juce::String& what)
    {
        const auto text = what + " (" + where + ")";
        if (! failures.contains (text))
        {
            failures.add (text);
            note ("FAILURE " + text);
        }
    }

    juce::String describe (size_t index) const
    {
        return "action " + juce::String ((int)index + 1) + " " + juce::String (nameOf (sequence.actions[index].kind));
    }

    void settle (const juce::String& where)
    {
        waitForRestore();
        if (! waitUntilQuiet (15000 + (int)memoryLoadMs()) && ! quitting())
        {
            fail (where, "still busy 15 s later: " + whyBusy());
            return;
        }
        if (! quitting())
            check (where);
    }

    static juce::String imageName (const std::vector<Image>& known, const Image& image)
    {
        for (size_t cell = 0; cell < known.size(); ++cell)
            if (known[cell] == image)
                return "the patch of cell " + juce::String ((int)cell);
        return "a patch of " + juce::String ((int)image.size()) + " bytes";
    }

    void checkMemory (const juce::String& where, bool moved)
    {
        const auto now = memory();

        // A discard whose reload the pedal never confirmed, though the program wrote the patch again, was told:
        // the cell may still hold the edit the user discarded, and the program shows it as the pedal holds it.
        std::vector<int> toldStillHoldingDiscarded;
        for (int i = boxesAtCheck; i < boxes->texts.size(); ++i)
            for (const int cell : cellsToldStillHoldingDiscarded (boxes->texts[i].toStdString(), cellLabels))
                toldStillHoldingDiscarded.push_back (cell);
        const auto toldItStillHoldsTheDiscardedEdit = [&] (size_t cell)
        {
            return std::find (toldStillHoldingDiscarded.begin(), toldStillHoldingDiscarded.end(), (int)cell) !=
                       toldStillHoldingDiscarded.end() &&
                   ownPatches.wasDiscarded ((int)cell, now[cell]);
        };

        if (! moved)
        {
            for (size_t cell = 0; cell < now.size(); ++cell)
                if (now[cell] != settled[cell] &&
                    std::find (extra[cell].begin(), extra[cell].end(), now[cell]) == extra[cell].end() &&
                    ! toldItStillHoldsTheDiscardedEdit (cell))
                    fail (where, "cell " + juce::String ((int)cell) + " changed to " + imageName (settled, now[cell]) +
                                     " though the user kept nothing there");
        }
        else
        {
            // A move changes places, not patches: each patch as often as before, or a patch the user kept.
            std::map<Image, int> pool;
            for (auto& image : settled)
                ++pool[image];
            for (auto& images : extra)
                for (auto& image : images)
                    if (pool.count (image) == 0)
                        pool[image] = 1;
            // A patch the user stored again (a paste applied, say) may be in one cell more, and so may one pasted
            // that the pedal may keep unsaved.
            for (auto& image : keptImages)
                ++pool[image];
            for (auto& image : pastedImages)
                ++pool[image];
            // A restore writes each cell the backup's patch of it, which another cell holds until the restore
            // reaches that one: a restore that stops part-way leaves that patch in one cell more.
            for (auto& image : restoredImages)
                ++pool[image];
            // A paste the window left within its action's wait (the footswitch, say) counts only where the pedal
            // may have kept it: in the cell it was pasted over, or anywhere once a later drag may have moved it.
            for (auto& left : pastedThenLeft)
                if (cellHoldingKeptEdit (now, left.cell, { left.image }, dragsSinceCheck > left.dragsBefore) >= 0)
                    ++pool[left.image];

            std::map<Image, int> counts;
            for (auto& image : now)
                ++counts[image];

            // A pedal unplugged in the middle of a move keeps what was written up to then. So does one that left a
            // store of the move unanswered: the program counts it as lost and can finish nothing, but it must say
            // which patch may be missing. The write left unanswered put its patch into the cell named there, over
            // the one missing now: a patch twice is excused only when one of its copies is in a cell named so.
            std::vector<int> toldMissing;
            for (int i = boxesAtCheck; i < boxes->texts.size(); ++i)
                for (const int cell : cellsToldMissing (boxes->texts[i].toStdString(), cellLabels))
                    toldMissing.push_back (cell);
            const auto inCellToldMissing = [&] (const Image& image)
            {
                for (const int cell : toldMissing)
                    if (juce::isPositiveAndBelow (cell, (int)now.size()) && now[(size_t)cell] == image)
                        return true;
                return false;
            };
            for (auto& [image, count] : counts)
                if (pool.count (image) == 0)
                    fail (where, "after a move a cell holds " + imageName (settled, image) + ", a patch nobody kept");
                else if (count > pool[image] && ! unpluggedSinceCheck && ! inCellToldMissing (image))
                {
                    fail (where, "after a move " + imageName (settled, image) + " is in " + juce::String (count) +
                                     " cells, before in " + juce::String (pool[image]));
                    juce::StringArray cells;
                    for (size_t cell = 0; cell < now.size(); ++cell)
                        if (now[cell] == image)
                            cells.add (juce::String ((int)cell));
                    juce::StringArray named;
                    for (const int cell : toldMissing)
                        named.add (juce::String (cell));
                    note ("  it is in cells " + cells.joinIntoString (", ") +
                          (named.isEmpty() ? juce::String()
                                           : "; the user was told a patch of cell " + named.joinIntoString (", ") +
                                                 " may be missing"));
                }
        }

        ownPatches.settle (settled, now, moved);
        settled = now;
        extra.assign (settled.size(), {});
        keptImages.clear();
        renamedImages.clear();
        pastedImages.clear();
        if (! restoreUnderWay())
            restoredImages.clear();
        pastedThenLeft.clear();
        unpluggedSinceCheck = false;
        // A silence set to begin after some more messages may not have come yet (few went to the pedal since, or
        // none while its link was down): it still lies ahead, and what the pedal misses in it belongs to the next
        // check, the end of edit mode at quit among them.
        mutedSinceCheck = pedal().isSilenceAhead();
        boxesAtCheck = boxes->texts.size();
    }

    /** moved: a row was dragged onto another since the last check, so a kept edit may have gone to another cell
        with its patch. */
    void checkKeeps (const juce::String& where, PlimEditorManager* v, bool moved)
    {
        const auto held = memory();
        for (auto& k : keeps)
        {
            const auto kept = k.later.standing();
            const bool stored = cellHoldingKeptEdit (held, k.cell, kept, moved) >= 0;
            const bool told = toldCount() > k.boxesBefore;
            const int shown = v != nullptr ? v->getShownCell() : -1;
            const bool pending = shown >= 0 && (shown == k.cell || moved) && v->getModified() &&
                                 kz::test::bytesOf (v->getDevice()->getCellData (shown)) == k.image;
            if (! stored && ! told && ! pending)
            {
                fail (where, "the edit of cell " + juce::String (k.cell) + " saved by " + k.how +
                                 " is neither in the pedal nor still on screen, and nobody said so");
                const auto inCell =
                    juce::isPositiveAndBelow (k.cell, (int)held.size()) ? held[(size_t)k.cell] : Image();
                juce::StringArray differences;
                for (size_t at = 0; at < inCell.size() && at < k.image.size() && differences.size() < 8; ++at)
                    if (inCell[at] != k.image[at])
                        differences.add (juce::String ((int)at) + ": " + juce::String ((int)k.image[at]) + " kept, " +
                                         juce::String ((int)inCell[at]) + " held");
                const auto found = std::find (held.begin(), held.end(), k.image);
                note ("  the pedal holds " + imageName (settled, inCell) +
                      "; bytes that differ: " + differences.joinIntoString (", ") +
                      (found != held.end() ? "; the edit is in cell " + juce::String ((int)(found - held.begin()))
                                           : juce::String ("; the edit is in no cell")));
            }
        }
        keeps.clear();
    }

    void takeWhatThePedalKept()
    {
        const std::lock_guard<std::mutex> guard (keptByPedalLock);
        for (auto& [cell, image] : keptByPedal)
        {
            note ("  the pedal kept in cell " + juce::String (cell) + " " + imageName (settled, image));
            if (isOwnPatch (cell, image))
                allow (cell, image);
            else
                note ("  the pedal kept in cell " + juce::String (cell) + " " + imageName (settled, image) +
                      ", which is none of the cell's own");
        }
        keptByPedal.clear();
    }

    /** The images of the patch writes (45) the program has sent a ZxN pedal so far, in order. */
    std::vector<Image> patchWrites()
    {
        std::vector<Image> writes;
        for (const auto& entry : pedal().getTraffic().getEntries())
        {
            const auto& m = entry.message;
            // F0 52 00 id 45, address (6), size (2), packed image, CRC (5), F7.
            if (entry.direction != kz::emu::TrafficLog::Direction::toPedal || ! pedal().isOwnCommand (m, 0x45) ||
                m.getRawDataSize() < 19)
                continue;
            const auto* raw = m.getRawData();
            writes.push_back (
                kz::emulator::ZxnWire::unpack (std::vector<uint8_t> (raw + 13, raw + m.getRawDataSize() - 6)));
        }
        return writes;
    }

    /** A store whose answer the G3n lost was taken into its memory. Until the pedal is read again nobody knows; the
        user may be told the changes may not have been saved, never that they were not while the pedal holds them.
        Once the pedal has been opened again with the patch still there, the user has been told it holds them. */
    void checkLostAnswer (const juce::String& where)
    {
        if (! lostAnswer.has_value())
            return;
        const auto writes = patchWrites();
        if (writes.size() <= lostAnswer->writesBefore)
            return;
        const auto& written = writes[lostAnswer->writesBefore];
        const auto now = memory();
        const auto toldOf = [&] (const juce::String& text)
        {
            for (int i = lostAnswer->boxesBefore; i < boxes->texts.size(); ++i)
                if (boxes->texts[i].contains (text))
                    return true;
            return false;
        };

        bool toldKept = false, heldSomewhere = false;
        for (size_t cell = 0; cell < now.size() && cell < cellLabels.size(); ++cell)
        {
            if (now[cell] != written)
                continue;
            heldSomewhere = true;
            const auto patch = juce::String ("patch \"") + cellLabels[cell] + "\"";
            if (toldOf ("The changes to " + patch + " were not saved."))
                fail (where, "the user was told the changes to " + patch +
                                 " were not saved, though the pedal took the store whose answer it lost");
            toldKept = toldKept || toldOf ("The pedal did not answer when the changes to " + patch + " were saved");
        }

        // Only a store of the patch window waits for the pedal to be opened again; a move's write is told with the
        // move.
        const bool storeTimedOut = toldOf ("Device response timeout") && ! toldOf ("in the middle of");
        if (where == "at the end" && heldSomewhere && storeTimedOut && ! toldKept && view() != nullptr)
            fail (where, "the pedal took a store whose answer it lost and was opened again, and the user was never "
                         "told whether it holds the changes");
    }

    void check (const juce::String& where)
    {
        note ("  check " + where);
        followRestore (where);
        sampleShownEdit();
        for (; boxesNoted < boxes->texts.size(); ++boxesNoted)
            note ("  told: " + boxes->texts[boxesNoted].replace ("\n", " "));
        if (secondPress != nullptr && secondPress->getPressesMade() != secondPressesNoted)
        {
            secondPressesNoted = secondPress->getPressesMade();
            note ("  the player pressed again on the heels of a load or a press (" + juce::String (secondPressesNoted) +
                  " so far)");
        }
        checkLostAnswer (where);
        sampleEditBuffer();
        takeWhatThePedalKept();
        auto* v = view();
        auto device = v != nullptr ? v->getDevice() : nullptr;

        // 1. The pedal's memory holds what the user kept; a pedal that refused every store since the last look
        // holds what it held then.
        if (refusingAllSinceCheck)
        {
            const auto now = memory();
            for (size_t cell = 0; cell < now.size(); ++cell)
                if (now[cell] != settled[cell])
                    fail (where, "cell " + juce::String ((int)cell) + " changed to " + imageName (settled, now[cell]) +
                                     " while the pedal refused every store");
        }
        // Patches change places only after the user dragged a row onto another since the last look.
        const bool moved = dragsSinceCheck > 0;
        checkMemory (where, moved);
        dragsSinceCheck = 0;

        // 4. A refused or unanswered store was told; while the pedal refuses every store, so are its refusals (by a
        // box, or by a question that gives the reason). One telling may stand for several: a move that undoes an
        // exchange the pedal refused has its undoing refused too.
        if (const auto failed = failedStores(); failed >= 0)
        {
            const auto told = toldCount();
            for (const bool silent : armedFaults.takeUntold (failed, told))
                fail (where,
                      "a store the pedal " + juce::String (silent ? "did not answer" : "refused") + " was never told");
            if (refusedEverySinceCheck && failed > failedStoresSeen && told == toldSeen)
                fail (where, juce::String (failed - failedStoresSeen) +
                                 " stores refused by a pedal that refuses every store, and the user was never told");
            failedStoresSeen = failed;
            toldSeen = told;
        }
        refusingAllSinceCheck = refusingAll;
        refusedEverySinceCheck = refusingAll;
        checkKeeps (where, v, moved);

        // A pedal that missed one question of which patch it is on, and answers again, is still the program's: it
        // asks again rather than let the pedal go.
        if (const auto missed = pedal().getIgnoredCommands (whereQuestion); missed != questionsMissedSeen)
        {
            if (v == nullptr && pedal().isPluggedIn() && ! unpluggedSinceQuestionMissed && ! mutedSinceCheck &&
                ! mutedUntilPlugIn)
                fail (where, "the program let the pedal go after it missed one question of which patch it is on");
            questionsMissedSeen = missed;
        }
        unpluggedSinceQuestionMissed = false;

        if (v == nullptr || ! pedal().isPluggedIn())
            return;
        checkEditMode (where, *device);

        // 2. The program's copies equal the pedal's memory, and the editor shows the pedal's edit buffer.
        const int shown = v->getShownCell();
        if (shown < 0 || shown >= (int)settled.size())
            return;
        for (int cell = 0; cell < device->getNumCells() && cell < pedal().getNumCells(); ++cell)
            if (cell != shown && kz::test::bytesOf (device->getCellData (cell)) != settled[(size_t)cell])
                fail (where, "the program's copy of cell " + juce::String (cell) + " differs from the pedal's memory");

        const auto shownImage = kz::test::bytesOf (device->getCellData (shown));
        noteLostLoads();
        if (const auto buffer = kz::test::bytesOf (pedal().getEditBuffer()); shownImage != buffer)
        {
            size_t at = 0;
            while (at < shownImage.size() && at < buffer.size() && shownImage[at] == buffer[at])
                ++at;
            // A load of the edit buffer the pedal refused or missed may leave it behind the window, once the user
            // has been told so.
            if (lostLoadToldAt < 0)
                fail (where, "the shown patch (cell " + juce::String (shown) +
                                 ") is not what the pedal's edit buffer holds" +
                                 (lostLoadAt >= 0 ? ", after a load of it the pedal refused or missed, and nobody "
                                                    "said so"
                                                  : ""));
            note ("  shown " + juce::String ((int)shownImage.size()) + " bytes, edit buffer " +
                  juce::String ((int)buffer.size()) + " bytes, first difference at " + juce::String ((int)at));
        }

        else
        {
            lostLoadAt = lostLoadToldAt = -1;
        }

        // 3. Revert and Apply show when the shown patch differs from its stored one, and only while it is modified.
        // They may show with the patch as stored too: an edit turned back keeps them, and a classic pedal keeps
        // each load of its edit buffer in its memory at once, while Revert still puts back the patch as it was
        // before the edit. Not without an edit, though: a patch the window showed unmodified at a look, and that
        // nobody edited since, shows neither.
        const bool differs = shownImage != settled[(size_t)shown];
        auto* apply = v->getToolbar().getApplyButton();
        auto* revert = v->getToolbar().getRevertButton();
        if (apply != nullptr && revert != nullptr)
        {
            const bool showing = apply->isVisible() || revert->isVisible();
            if (differs && ! (apply->isVisible() && revert->isVisible()))
                fail (where, "the shown patch differs from its stored one but Apply or Revert is hidden");
            if (! v->getModified() && showing)
                fail (where, "Apply or Revert shows for a patch that is not modified");
            if (showing && ! differs && ! editedSinceClean[(size_t)shown])
                fail (where, "Apply or Revert shows for the patch of cell " + juce::String (shown) +
                                 ", as stored, which nobody edited since the window showed it unmodified");
            if (! showing && ! v->getModified())
                editedSinceClean[(size_t)shown] = false;
        }

        // 5. The list highlights the row of the patch the window shows.
        if (auto* list = v->getPresetListEditor(); list != nullptr && shown < list->getNumRows())
            if (const int highlighted = list->getListBox().getSelectedRow(); highlighted != shown)
                fail (where, "the list highlights row " + juce::String (highlighted) + " while the window shows cell " +
                                 juce::String (shown));
    }

    /** 6. The open pedal is in edit mode, and a ZxN pedal out of transfer mode: out of edit mode a pedal tells
        nothing of the knobs turned on it, and a classic one steps through a neighbouring patch as it leaves it.
        A pedal that missed the program's last switch to edit mode (fallen silent as it came) while the program
        takes it as done is out of the program's reach; a switch the program saw fail is one it has to make again. */
    void checkEditMode (const juce::String& where, PlimDevice& device)
    {
        const auto programBelieves = juce::String (device.isEditMode() ? "on" : "off");
        if (! pedal().isEditMode())
        {
            const auto asked = lastModeAsked (0x50, 0x51);
            if (asked.value_or (false) && device.isEditMode())
                note ("  the pedal missed the program's last switch to edit mode");
            else
                fail (where, "the open pedal is out of edit mode (" +
                                 juce::String (! asked.has_value() ? "the program never switched it on"
                                               : *asked            ? "the pedal missed the program's switch to it"
                                                                   : "the program switched it off") +
                                 "; the program takes edit mode as " + programBelieves + ")");
        }

        if (auto* zxn = storeFaults(); zxn != nullptr && zxn->isTransferMode())
        {
            const auto* program = dynamic_cast<ZxNDevice*> (&device);
            if (! lastModeAsked (0x52, 0x53).value_or (true) && program != nullptr && ! program->isTransferMode())
                note ("  the pedal missed the program's last end of transfer mode");
            else
                fail (where, "the open pedal is left in transfer mode");
        }
    }

    void checkQuit()
    {
        const auto where = juce::String ("at quit");
        // A pedal made to fall silent misses what it is sent, the end of edit mode too.
        const bool silenced = mutedUntilPlugIn || mutedSinceCheck;
        takeWhatThePedalKept();
        checkMemory (where, dragsSinceCheck > 0);
        checkKeeps (where, nullptr, dragsSinceCheck > 0);

        application->shutdown();
        if (pedal().isPluggedIn() && pedal().isEditMode())
        {
            // A pedal plugged back in still holds the edit mode of its earlier link, which the program had open and
            // lost with the cable. Until the program has found the pedal again and spoken edit mode to it over the
            // new link, it holds no port that reaches the pedal: the edit mode is not one it left.
            if (heldEditModeAtPlugIn && editModeCommandsToPedal() == editModeCommandsAtPlugIn)
                note ("  the pedal holds the edit mode of its link before it was unplugged; the program never "
                      "reached it again");
            else if (silenced)
                note ("  the pedal, fallen silent, missed the end of edit mode");
            // The pedal switches edit mode only on the program's word: in edit mode after a last word that ended
            // it, it missed that word, in a silence over before a later check (the program, having lost the pedal
            // then, may hold none of its ports since).
            else if (! lastModeAsked (0x50, 0x51).value_or (true))
                note ("  the pedal missed the program's last word on edit mode, its end, in a silence since over");
            else
                fail (where, "the pedal was left in edit mode");
        }
        application.reset();
    }

    //==============================================================================
    // Questions: the program's own box, shown modally; the walk goes on inside its loop until an answer comes.

    bool isQuestionUp() const { return questionDepth > 0; }

    int ask (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        note ("question: " + q.message + " [" + q.buttons.joinIntoString ("|") + "]");
        if (q.message.contains ("could not be saved"))
            ++reasonsAsked;

        // What the question is about: the patch it names, as it is now.
        int cell = -1;
        Image edit;
        if (auto* v = view())
        {
            auto device = v->getDevice();
            for (int c = 0; c < device->getNumCells() && cell < 0; ++c)
                if (q.message.contains ("\"" + device->getCellLabel (c) + "\""))
                    cell = c;
            if (cell < 0)
                cell = v->getShownCell();
            if (cell >= 0)
                edit = kz::test::bytesOf (device->getCellData (cell));
        }

        auto box = PlimEditorManager::makeLeaveQuestionBox (q, autoSave);
        int result = -1;
        const auto toldBefore = toldCount();
        bool onlyStepsAwayAndBack = true, steppedAwayAndBack = false;
        box->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        ++questionDepth;

        while (result < 0)
        {
            if (nextAction >= sequence.actions.size() || quitting())
            {
                // Nobody answers any more: "Discard changes" at a quit, which must always end it, else the last
                // button (Cancel).
                auto last = q.buttons.size();
                if (q.quitting && q.buttons.contains ("Discard changes"))
                    last = q.buttons.indexOf ("Discard changes") + 1;
                if (q.buttons[last - 1] == "Discard changes")
                    noteDiscard (cell, edit);
                if (auto* button = walk::findButton (*box, q.buttons[last - 1]))
                    walk::clickOn (*button);
                kz::test::waitUntil ([&] { return result >= 0; }, 2000);
                if (result < 0)
                    box->exitModalState (last);
                discardedAtQuit = discardedAtQuit || (q.quitting && q.buttons[last - 1] == "Discard changes");
                break;
            }

            const auto index = nextAction++;
            const auto& action = sequence.actions[index];

            if (action.kind == Kind::answer)
            {
                stamp (index);
                const int chosen = juce::jlimit (1, q.buttons.size(), action.a);
                if (action.b != 0)
                    walk::clickOn (box->getToggle());
                const bool save = chosen == 1;
                if (save && cell >= 0)
                    keep (cell, edit, "\"" + q.buttons[0] + "\"");
                if (q.buttons[chosen - 1] == "Discard changes")
                    noteDiscard (cell, edit);
                if (auto* button = walk::findButton (*box, q.buttons[chosen - 1]))
                    walk::clickOn (*button);
                if (! kz::test::waitUntil ([&] { return result >= 0; }, 5000))
                {
                    fail (describe (index),
                          "the question's button \"" + q.buttons[chosen - 1] + "\" did not answer it");
                    box->exitModalState (chosen);
                }
                discardedAtQuit = discardedAtQuit || (q.quitting && q.buttons[chosen - 1] == "Discard changes");
                kz::test::pump (action.waitMs);
            }
            else if (isPedalAction (action.kind) || action.kind == Kind::terminate)
            {
                steppedAwayAndBack = steppedAwayAndBack || action.kind == Kind::awayAndBack;
                onlyStepsAwayAndBack = onlyStepsAwayAndBack && action.kind == Kind::awayAndBack;
                perform (action, index);
            }
            else
            {
                // The box is modal: the user's clicks in the main window go nowhere.
                note ("  (" + describe (index) + " while the question is up: nothing)");
                kz::test::pump (action.waitMs);
            }
        }

        --questionDepth;
        autoSave = box->isAutoSaveTicked();
        // "Cancel" after the player only stepped away and back: the user stays with the edit asked about, which is
        // looked at once the program has taken the answer (checkCancelledEdit).
        if (result > 0 && result <= q.buttons.size() && q.buttons[result - 1] == "Cancel" && steppedAwayAndBack &&
            onlyStepsAwayAndBack && cell >= 0 && ! edit.empty())
            cancelledEdit = CancelledEdit{ cell, edit, toldBefore };
        note ("answered " + juce::String (result));
        return juce::jmax (0, result);
    }

    /** 7. The user answered "Cancel" to a question about leaving an edit while the player stepped on the pedal to
        another patch and back: with the window and the pedal on that patch again, the window shows the edit,
        modified, or the user was told that it was lost. Looked at once the action that brought the question up has
        ended, the program's answer taken. */
    void checkCancelledEdit (const juce::String& where)
    {
        if (! cancelledEdit.has_value() || isQuestionUp())
            return;
        const auto cancelled = *cancelledEdit;
        cancelledEdit.reset();
        kz::test::pump (300);
        auto* v = view();
        if (v == nullptr || quitting() || ! pedal().isPluggedIn() || v->getShownCell() != cancelled.cell ||
            v->getDevice()->getCurrentCell() != cancelled.cell || pedal().getCurrentCell() != cancelled.cell)
            return;
        const bool shown =
            v->getModified() && kz::test::bytesOf (v->getDevice()->getCellData (cancelled.cell)) == cancelled.edit;
        if (! shown && toldCount() == cancelled.toldBefore)
            fail (where, "\"Cancel\" after the pedal stepped away and back left the window without the edit of cell " +
                             juce::String (cancelled.cell) + ", and nobody said so");
    }

    //==============================================================================
    // The actions

    void stamp (size_t index)
    {
        actionStarted = juce::Time::getMillisecondCounter();
        note ("> " + juce::String (toText ({ sequence.setup, { sequence.actions[index] } })
                                       .substr (toText ({ sequence.setup, {} }).size())));
    }

    void openPatchList()
    {
        auto* v = view();
        if (v == nullptr || v->getLeftSideBar() == nullptr)
            return;
        auto* panel = v->getLeftSideBar();
        if (panel->getState() != cmn::BaseDockingPanel::expanded)
            if (auto* tab = panel->getPages().getTabbedButtonBar().getTabButton (0))
                walk::clickOn (*tab);
        kz::test::waitUntil (
            [&] { return panel->getState() == cmn::BaseDockingPanel::expanded && ! panel->isAnimating(); }, 5000);
    }

    PlimPresetListEditor* patchList (PlimEditorManager* v)
    {
        auto* list = v->getPresetListEditor();
        if (list == nullptr)
            return nullptr;
        if (! list->isShowing())
        {
            openPatchList();
            kz::test::pump (100);
        }
        return list->isShowing() ? list : nullptr;
    }

    static juce::Point<int> rowOnScreen (PlimPresetListEditor& list, int row)
    {
        auto& box = list.getListBox();
        box.scrollToEnsureRowIsOnscreen (row);
        return box.localPointToGlobal (box.getRowPosition (row, true).getCentre());
    }

    PlimParamEditorNum* knob (PlimEditorManager& v, int which)
    {
        std::vector<PlimParamEditorNum*> knobs;
        for (auto& editor : v.getEffectsEditor()->getParamEditors())
            if (auto* k = dynamic_cast<PlimParamEditorNum*> (editor.get());
                k != nullptr && walk::isReachable (k->getKnob()))
                knobs.push_back (k);
        return knobs.empty() ? nullptr : knobs[(size_t)which % knobs.size()];
    }

    void clickIfShown (juce::Button* button)
    {
        if (button != nullptr && button->isShowing() && button->isEnabled() && walk::isReachable (*button))
            walk::clickOn (*button);
    }

    void perform (const Action& action, size_t index)
    {
        stamp (index);
        followRestore (describe (index));
        // While a backup is restored its progress window keeps the user's hands off the window: a knob turned
        // there goes nowhere, the rest the walk does not try. The player's actions on the pedal land as usual.
        const bool restoring = restoreUnderWay();
        if (restoring && ! isPedalAction (action.kind) && action.kind != Kind::terminate && action.kind != Kind::knob &&
            action.kind != Kind::settle)
        {
            note ("  (" + describe (index) + " while the backup is restored: nothing)");
            actionEnded = juce::Time::getMillisecondCounter();
            kz::test::pump (action.waitMs);
            return;
        }
        sampleShownEdit();
        sampleEditBuffer();
        if (action.kind != Kind::answer && action.kind != Kind::settle)
            allowAutoSave();

        auto* v = view();
        static const char* names[] = { "Walked", "Kept", "Take two", "Lead" };
        // The patch a window edit is made of: the one shown as it begins.
        const int editedCell = v != nullptr ? v->getShownCell() : -1;
        const bool windowEdit = ! restoring && (action.kind == Kind::knob || action.kind == Kind::renameShown ||
                                                action.kind == Kind::paste);

        switch (action.kind)
        {
        case Kind::knob:
            if (v != nullptr)
                turnKnob (*v, action.a, action.b != 0, ! restoring);
            break;

        case Kind::renameOther:
            if (v != nullptr)
                renameAnotherRow (*v, action, names[action.b % 4], index);
            break;

        case Kind::renameShown:
            if (v != nullptr)
                typeShownName (*v, names[action.b % 4]);
            break;

        case Kind::renameRow:
            if (v != nullptr)
                if (auto* list = patchList (v))
                {
                    endNameEditorByAClickElsewhere();
                    list->startRename (action.a);
                    if (auto* editor = list->getRenameEditor())
                    {
                        const auto before = namedPatches();
                        editor->selectAll();
                        editor->insertTextAtCaret (names[action.b % 4]);
                        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                        // The rename the user made is kept, as the program stores it, wherever a move takes it.
                        allowRenamed (names[action.b % 4], before, action.a);
                    }
                }
            break;

        case Kind::renameRowOpen:
            if (v != nullptr)
                if (auto* list = patchList (v))
                {
                    endNameEditorByAClickElsewhere();
                    list->startRename (action.a);
                    if (auto* editor = list->getRenameEditor())
                    {
                        // The editor takes the keyboard focus with its name selected: the keys replace it.
                        kz::test::waitUntil ([&] { return editor->hasKeyboardFocus (false); }, 1000);
                        walk::type (window(), names[action.b % 4]);
                        nameEditorRow = action.a;
                        note ("  name editor of row " + juce::String (action.a) + " holds \"" + editor->getText() +
                              "\"");
                    }
                }
            break;

        case Kind::renameRowEnd:
            if (auto* editor = openNameEditor(); editor != nullptr && v != nullptr)
            {
                if (action.a == 1)
                {
                    const auto typed = editor->getText();
                    const auto toldBefore = toldCount();
                    const auto before = namedPatches();
                    const bool changed = typed.trim() != v->getDevice()->getPresetName (nameEditorRow).trim() &&
                                         typed.trim().length() >= 4;
                    walk::press (window(), juce::KeyPress::returnKey);
                    waitUntilNameEditorIsGone();
                    if (changed)
                        expectRenamedOrTold (index, nameEditorRow, typed, toldBefore, before);
                }
                else if (action.a == 0)
                {
                    walk::press (window(), juce::KeyPress::escapeKey);
                    waitUntilNameEditorIsGone();
                }
                else
                {
                    endNameEditorByAClickElsewhere();
                }
            }
            else
            {
                note ("  (no name editor open: nothing)");
            }
            break;

        case Kind::clickRow:
            if (v != nullptr)
                if (auto* list = patchList (v))
                    kz::test::PointerInput::click (window(), rowOnScreen (*list, action.a));
            break;

        case Kind::prev:
            if (v != nullptr)
                clickIfShown (v->getToolbar().getPrevButton());
            break;

        case Kind::next:
            if (v != nullptr)
                clickIfShown (v->getToolbar().getNextButton());
            break;

        case Kind::dragRow:
        case Kind::dragOff:
            if (v != nullptr)
                if (auto* list = patchList (v))
                {
                    const auto from = rowOnScreen (*list, action.a);
                    const auto to = action.kind == Kind::dragRow ? rowOnScreen (*list, action.b)
                                                                 : v->getEffectsEditor()->getScreenBounds().getCentre();
                    kz::test::PointerInput::press (window(), from);
                    for (int step = 1; step <= 8; ++step)
                        kz::test::PointerInput::move (window(), from + (to - from) * step / 8);
                    kz::test::PointerInput::release (window(), to);
                    if (action.kind == Kind::dragRow)
                    {
                        ++dragsSinceCheck;
                        // An edit goes with its patch wherever the move takes it.
                        editedSinceClean.assign (editedSinceClean.size(), true);
                    }
                }
            break;

        case Kind::dropFile:
            if (v != nullptr)
                if (auto* list = patchList (v))
                {
                    // A drop on a window with a modal name editor ends the editor first, then arrives.
                    if (auto* editor = openNameEditor())
                    {
                        editor->inputAttemptWhenModal();
                        waitUntilNameEditorIsGone();
                    }
                    const auto at = list->getLocalPoint (nullptr, rowOnScreen (*list, action.a));
                    // The import is one copy more of the file's patch, wherever a move takes it.
                    allow (action.a, patchFileImage);
                    keptImages.push_back (patchFileImage);
                    // And an edit of the user's in that cell: unsaved, it may be stored there later, by the pedal.
                    ownPatches.edit (action.a, patchFileImage);
                    noteEdited (action.a);
                    list->fileDragEnter ({ patchFile.getFullPathName() }, at.x, at.y);
                    list->fileDragMove ({ patchFile.getFullPathName() }, at.x, at.y);
                    list->filesDropped ({ patchFile.getFullPathName() }, at.x, at.y);
                }
            break;

        case Kind::apply:
            if (v != nullptr)
                if (auto* button = v->getToolbar().getApplyButton();
                    button != nullptr && button->isShowing() && walk::isReachable (*button))
                {
                    const int shown = v->getShownCell();
                    keep (shown, kz::test::bytesOf (v->getDevice()->getCellData (shown)), "Apply");
                    walk::clickOn (*button);
                }
            break;

        case Kind::revert:
            if (v != nullptr)
                clickIfShown (v->getToolbar().getRevertButton());
            break;

        case Kind::copy:
        case Kind::paste:
            // While a name editor has the keyboard focus, the keys of copy and paste reach it, not the patch.
            // While another window of the program's is modal (the progress of a move), the keys go to that window
            // and the menus of the main window are out of reach: the user cannot copy or paste a patch then.
            beforePaste.reset();
            moveWaitedAtPaste = false;
            if (v != nullptr && openNameEditor() == nullptr && otherModalComponents() > 0)
                note ("  (" + describe (index) + " while a modal window is up: nothing)");
            else if (v != nullptr && openNameEditor() == nullptr)
            {
                if (action.kind == Kind::paste)
                {
                    noteUserEdit();
                    if (editedCell >= 0)
                        beforePaste = kz::test::bytesOf (v->getDevice()->getCellData (editedCell));
                    if (auto* list = v->getPresetListEditor())
                        moveWaitedAtPaste = list->isMoveWaiting();
                }
                app().getCommandManager().invokeDirectly (
                    action.kind == Kind::copy ? CommandIDs::copyPatch : CommandIDs::pastePatch, false);
            }
            break;

        case Kind::answer:
            break; // no question on screen

        case Kind::close:
            if (auto* peer = window().getPeer())
                peer->handleUserClosingWindow();
            break;

        case Kind::terminate:
            ::kill (::getpid(), SIGTERM);
            break;

        case Kind::autoSave:
            if (auto* preferences = PlimPreferences::get())
                preferences->setAutoSaveChanges (action.a != 0);
            else if (auto* services = cmn::AppServices::get(); services != nullptr && services->getSettings())
                services->getSettings()->setValue (PlimSettings::Keys::autoSaveChanges, action.a != 0);
            break;

        case Kind::settle:
            break;

        case Kind::footswitch:
            if (! pedal().isPluggedIn())
                break;
            if (auto* actions = application->getZxnActions (0))
                actions->pressFootswitch (action.a);
            else
                pedal().pressCell (action.a);
            secondPress->notePress();
            break;

        case Kind::awayAndBack:
            if (pedal().isPluggedIn())
            {
                // While a question is up the program follows the pedal without showing it: each step waits until the
                // program has heard of the one before (or gave up waiting), so that it sees the pedal leave and return.
                const int from = pedal().getCurrentCell();
                const int away = action.a != from ? action.a : (action.a + 1) % cellsWalked;
                const auto step = [&] (int cell)
                {
                    if (auto* actions = application->getZxnActions (0))
                        actions->pressFootswitch (cell);
                    else
                        pedal().pressCell (cell);
                    kz::test::waitUntil (
                        [&]
                        {
                            auto* shown = view();
                            return shown == nullptr || ! pedal().isPluggedIn() ||
                                   shown->getDevice()->getCurrentCell() == cell;
                        },
                        2000 + 4 * sequence.setup.latencyMs);
                };
                step (away);
                step (from);
            }
            break;

        case Kind::pedalKnob:
            if (! pedal().isPluggedIn())
                break;
            if (auto* actions = application->getZxnActions (0))
                actions->turnKnob (1, 2, action.a);
            else if (auto* classic = classicPedal())
                classic->turnKnob (pedal(), action.a);
            // The player edited the patch the pedal is on, whatever the window shows.
            ownPatches.edit (pedal().getCurrentCell(), kz::test::bytesOf (pedal().getEditBuffer()));
            noteEdited (pedal().getCurrentCell());
            if (restoreWatched)
                playerEditsInRestore.emplace_back (pedal().getCurrentCell(),
                                                   kz::test::bytesOf (pedal().getEditBuffer()));
            break;

        case Kind::pedalStore:
            // A worn-out memory keeps nothing; a classic pedal has no store of its own.
            if (! pedal().isPluggedIn() || refusingAll)
                break;
            if (auto* actions = application->getZxnActions (0))
            {
                // The pedal keeps its edit buffer as the patch of the cell it is on: the player kept it there.
                int cell;
                Image image;
                {
                    const juce::ScopedLock pedalLock (pedal().getLock());
                    cell = pedal().getCurrentCell();
                    actions->storeEditBuffer();
                    image = kz::test::bytesOf (pedal().getCellImage (cell));
                }
                // An edit the user discarded in the window and the pedal still held: the player kept it now.
                if (isOwnPatch (cell, image) || ownPatches.wasDiscarded (cell, image))
                {
                    // Stored again, as by Apply: a patch pasted from another cell may be in one cell more.
                    allow (cell, image);
                    keptImages.push_back (image);
                }
                else
                    note ("  the pedal stored in cell " + juce::String (cell) + " " + imageName (settled, image) +
                          ", which is none of the cell's own");
            }
            break;

        case Kind::mute:
            if (pedal().isPluggedIn())
            {
                pedal().setMuteAfter (action.a, action.b);
                mutedSinceCheck = true;
                mutedUntilPlugIn = action.b == 0;
            }
            break;

        case Kind::refuseLoad:
        case Kind::silentLoad:
            if (auto* faults = storeFaults())
                faults->failNextLoad (action.kind == Kind::silentLoad);
            else if (action.kind == Kind::silentLoad)
                pedal().ignoreNextCommand (0x28);
            break;

        case Kind::silentSelect:
            if (pedal().isPluggedIn())
                pedal().ignoreNextSelection();
            break;

        case Kind::lateAck:
            // Past the wait of a move's load (3 s), well past an edit's or a store's (1 s).
            if (auto* classic = classicPedal(); classic != nullptr && pedal().isPluggedIn())
                classic->delayAcknowledgement (3500);
            break;

        case Kind::pressAfterAnswer:
            // A footswitch, pressed as the pedal has just answered: whatever the program sends next meets the pedal
            // on the pressed patch.
            if (auto* classic = classicPedal(); classic != nullptr && pedal().isPluggedIn())
                classic->pressAfterNextQuestion (action.a);
            break;

        case Kind::pressAfterLoad:
            // A footswitch, pressed as the pedal has just taken what the program sent: what the program sends after
            // it meets the pedal on the pressed patch.
            if (auto* actions = application->getZxnActions (0); actions != nullptr && pedal().isPluggedIn())
                actions->pressAfterNextLoadOrSelection (action.a);
            break;

        case Kind::expectOpen:
            expectOpenedAgain (index);
            break;

        case Kind::silentQuestion:
            // Armed with the cable out too: a pedal plugged in again is asked as it is opened.
            pedal().ignoreNextCommand (whereQuestion);
            break;

        case Kind::lostStoreAnswer:
            // The pedal keeps the patch; the program hears nothing of it. A classic pedal's store is a load of its
            // edit buffer, whose acknowledgement never comes.
            if (auto* zxn = storeFaults())
            {
                zxn->replaceReplies (0x45, {}, 1);
                lostAnswer = LostAnswer{ patchWrites().size(), boxes->texts.size() };
            }
            else if (auto* classic = classicPedal())
            {
                classic->delayAcknowledgement (-1);
            }
            break;

        case Kind::pressAfterReopen:
            // A footswitch, pressed as the pedal has just taken the program's next load or selection: drawn right
            // after a plug-in, it meets what the program writes once it has opened the pedal again.
            if (pedal().isPluggedIn())
            {
                if (auto* actions = application->getZxnActions (0))
                    actions->pressAfterNextLoadOrSelection (action.a);
                else if (auto* classic = classicPedal())
                    classic->pressAfterNextSelection (action.a, -1);
            }
            break;

        case Kind::restoreBackup:
            if (v != nullptr)
                startRestore (*v);
            break;

        case Kind::pressAgain:
            if (pedal().isPluggedIn())
                secondPress->arm (action.a, std::abs (action.b), action.b >= 0);
            break;

        case Kind::missedAtOpening:
            // Armed with the cable out: the questions and the selection the program sends as it opens the pedal
            // plugged in again. Misses of the question are counted with the others (see check).
            if (action.a > 0)
                pedal().ignoreNextCommand (whereQuestion, action.a - 1);
            if (action.b != 0)
                pedal().ignoreNextSelection();
            break;

        case Kind::refuseStore:
        case Kind::silentStore:
            if (failedStores() >= 0)
            {
                // A classic pedal has no answer that refuses a store: what it cannot take it leaves unanswered.
                const bool silent = action.kind == Kind::silentStore || storeFaults() == nullptr;
                // Counted before arming, so that a write meeting it at once counts as met.
                armedFaults.arm (failedStores(), toldCount(), silent);
                if (auto* zxn = storeFaults())
                    zxn->failNextStore (silent);
                else
                    classicPedal()->failNextStore();
            }
            break;

        case Kind::refuseAll:
            if (failedStores() >= 0)
            {
                // A worn-out memory keeps nothing, not even what the pedal itself stores on leaving a patch.
                refusingAll = action.a != 0;
                if (auto* zxn = storeFaults())
                    zxn->setRefuseEveryStore (refusingAll);
                else
                    classicPedal()->setIgnoreEveryStore (refusingAll);
                pedal().setStoreEditBufferOnLeave (sequence.setup.storeOnLeave && ! refusingAll);
                if (! refusingAll)
                    refusingAllSinceCheck = false;
                refusedEverySinceCheck = refusedEverySinceCheck || refusingAll;
            }
            break;

        case Kind::unplug:
            if (pedal().isPluggedIn())
            {
                // A press timed to an answer of the pedal's goes with the cable.
                if (auto* classic = classicPedal())
                {
                    classic->pressAfterNextQuestion (-1);
                    classic->pressAfterNextSelection (-1, -1);
                }
                if (auto* actions = application->getZxnActions (0))
                    actions->pressAfterNextLoadOrSelection (-1);
                // So does a second press still to come (once forgotten, nothing arms it again).
                secondPress->cancel();
                noteDeviceUnplugged();
                pedal().unplug();
                unpluggedSinceCheck = true;
                unpluggedSinceQuestionMissed = true;
            }
            break;

        case Kind::plugIn:
            // A pedal fallen silent for good is woken by pulling its cable and plugging it in again.
            if (pedal().isPluggedIn() && mutedUntilPlugIn)
            {
                noteDeviceUnplugged();
                unpluggedSinceQuestionMissed = true;
                secondPress->cancel();
                pedal().unplug();
                kz::test::pump (100);
            }
            if (! pedal().isPluggedIn())
            {
                mutedUntilPlugIn = false;
                pedal().setMuteFrom (0);
                pedal().setMuteOnCommand (-1);
                heldEditModeAtPlugIn = pedal().isEditMode();
                editModeCommandsAtPlugIn = editModeCommandsToPedal();
                pedal().setBusyAfterPlugIn (action.a);
                busyAfterPlugInMs = juce::jmax (0, action.a);
                pedal().plugIn();
                pluggedInAt = juce::jmax (1u, juce::Time::getMillisecondCounter());
            }
            break;
        }

        if (windowEdit)
        {
            noteWindowEdit (editedCell);
            allowAutoSaveByWaitingMove (editedCell);
        }
        // What the paste put into the shown patch, taken before the wait: the pedal may take the window elsewhere
        // meanwhile, and the program's copy of the cell is then read again from the pedal.
        Image pasted;
        if (action.kind == Kind::paste && beforePaste.has_value() && view() == v && v->getShownCell() == editedCell)
            if (auto image = kz::test::bytesOf (v->getDevice()->getCellData (editedCell)); image != *beforePaste)
                pasted = std::move (image);

        actionEnded = juce::Time::getMillisecondCounter();
        if (action.kind == Kind::settle)
            settle ("at " + describe (index));
        else if (! quitting())
        {
            if (stallMs > 0)
                juce::Thread::sleep (stallMs);
            kz::test::pump (action.waitMs);
        }

        sampleShownEdit();
        if (windowEdit)
            noteWindowEdit (editedCell);
        if (action.kind == Kind::paste)
            notePaste (editedCell, pasted);
        sampleEditBuffer();
        checkCancelledEdit ("after " + describe (index));
    }

    //==============================================================================
    // The backup the walk saved, and its restore

    /** Saves a backup of the pedal with the program's own writer, each cell's record holding the patch of the cell
        after it: a restore then changes every cell, so that a cell it skips or writes twice shows. */
    void saveBackup (PlimEditorManager& v)
    {
        auto device = v.getDevice();
        auto& files = device->getFileManager();
        PlimFileManager::Presets presets;
        {
            const juce::ScopedLock sl (device->getLock());
            const int cells = device->getNumCells();
            for (int cell = 0; cell < cells; ++cell)
            {
                auto record = std::make_shared<PlimPresetInfo>();
                record->fromDeviceCell (*device, (cell + 1) % cells);
                record->setCellIndex (cell);
                presets.push_back (record);
                backupImages.push_back (kz::test::bytesOf (device->getCellData ((cell + 1) % cells)));
            }
        }
        backupFile = juce::File::createTempFile ("." + files->getBackupExtension());
        if (const auto error = files->writePatchFile (cmn::FileURL (backupFile), presets); error.isNotEmpty())
        {
            note ("  no backup saved: " + error);
            backupFile = juce::File();
            backupImages.clear();
        }
    }

    /** The longest a restore of the whole pedal may take at the sequence's latency: each cell is selected, reported,
        loaded and stored, with pauses between. */
    juce::uint32 restoreMs()
    {
        return (juce::uint32)pedal().getNumCells() * (600u + 6u * (juce::uint32)sequence.setup.latencyMs);
    }

    /** The user restores the backup. The program asks first, and the user answers Ok: each cell may take its patch
        from the backup, over whatever the user kept in it before. */
    void startRestore (PlimEditorManager& v)
    {
        if (backupFile == juce::File() || restoreUnderWay() ||
            v.getDevice()->getNumCells() != (int)backupImages.size())
        {
            note ("  (no backup to restore, or one restored already: nothing)");
            return;
        }
        for (int cell = 0; cell < (int)backupImages.size(); ++cell)
            allow (cell, backupImages[(size_t)cell]);
        restoredImages = backupImages;
        keeps.clear();
        restoreDevice = v.getDevice();
        restoreWatched = true;
        restoreBoxesAt = boxes->texts.size();
        playerEditsInRestore.clear();
        v.handleRestoreBackup (cmn::FileURL (backupFile));
    }

    /** From the user's request until the program has reselected the patch shown before. */
    bool restoreUnderWay()
    {
        auto device = restoreDevice.lock();
        if (device == nullptr)
            return false;
        auto& files = device->getFileManager();
        return device->isRestoring() || (files != nullptr && files->hasRestoreContext());
    }

    void waitForRestore()
    {
        if (restoreUnderWay())
            kz::test::waitUntil ([this] { return quitting() || ! restoreUnderWay(); }, (int)restoreMs());
    }

    /** Once a restore has ended: the program asked before it began, and said how it ended. Told that the backup was
        restored, every cell holds the backup's patch, or one the player made of it on the pedal meanwhile; else the
        user was told why not (each cell then holds its own patch or the backup's). */
    void followRestore (const juce::String& where)
    {
        if (! restoreWatched || restoreUnderWay())
            return;
        restoreWatched = false;
        restoreDevice.reset();

        bool asked = false, restored = false, toldWhyNot = false;
        for (int i = restoreBoxesAt; i < boxes->texts.size(); ++i)
        {
            const auto& text = boxes->texts[i];
            asked = asked || text.contains ("presets will be overwritten");
            restored = restored || text.contains ("is successfully restored");
            toldWhyNot = toldWhyNot || ! TellingBoxes::isRoutine (text);
        }
        note ("  the restore ended: " + juce::String (restored ? "restored" : toldWhyNot ? "not restored, told why" : "nothing said"));

        if (restored)
        {
            if (! asked)
                fail (where, "the backup was restored without asking the user first");
            const auto now = memory();
            for (size_t cell = 0; cell < now.size() && cell < backupImages.size(); ++cell)
            {
                if (now[cell] == backupImages[cell])
                    continue;
                const auto byPlayer = std::find (playerEditsInRestore.begin(), playerEditsInRestore.end(),
                                                 std::make_pair ((int)cell, now[cell])) != playerEditsInRestore.end();
                if (byPlayer)
                    continue;
                const auto other = std::find (backupImages.begin(), backupImages.end(), now[cell]);
                fail (where, "the backup was told restored, but cell " + juce::String ((int)cell) + " holds " +
                                 (other != backupImages.end()
                                      ? "the backup's patch of cell " + juce::String ((int)(other - backupImages.begin()))
                                      : imageName (settled, now[cell]) + " (as at the last look)"));
            }
        }
        else if (asked && ! toldWhyNot && ! quitting())
        {
            fail (where, "the restore of the backup ended, and the user was told neither that it was done nor why not");
        }
        playerEditsInRestore.clear();
    }

    void noteDeviceUnplugged()
    {
        if (auto* v = view())
            unpluggedDevice = v->getDevice();
    }

    /** A pedal plugged in and answering is listed by the program and opened in its window (a device other than the
        one the cable took) within a few seconds: ten for the scan (once a second), the identity and the reading of a
        prompt pedal's memory, and on a slow pedal two replies more, the time it is busy as it starts and the reading
        of its memory at its pace. Not looked at while a question is up (the window waits for the answer) or while
        the pedal is, or is about to fall, silent. */
    void expectOpenedAgain (size_t index)
    {
        if (! pedal().isPluggedIn() || quitting())
            return;
        if (isQuestionUp() || mutedUntilPlugIn || pedal().isSilenceAhead())
        {
            note ("  (" + describe (index) + ": " + (isQuestionUp() ? "a question is up" : "the pedal falls silent") +
                  ", not looked at)");
            return;
        }

        const auto sincePlugIn = pluggedInAt == 0 ? 0u : juce::Time::getMillisecondCounter() - pluggedInAt;
        const auto busyLeft =
            (juce::uint32)busyAfterPlugInMs > sincePlugIn ? (juce::uint32)busyAfterPlugInMs - sincePlugIn : 0u;
        const auto limitMs = 10000u + 2u * (juce::uint32)sequence.setup.latencyMs + busyLeft + memoryLoadMs();
        bool listed = false;
        const auto opened = kz::test::waitUntil (
            [&]
            {
                closeQuickStart();
                closeScanLog();
                if (quitting() || isQuestionUp() || ! pedal().isPluggedIn())
                    return true;
                listed = listed || ! manager()->getSupportedDevices().empty();
                auto* c = client();
                auto* v = view();
                return v != nullptr && v->getDevice() != unpluggedDevice.lock() && c != nullptr &&
                       c->getViewKind() == cmn::ClientWndBase::editorShown && ! c->isViewTransitionRunning();
            },
            (int)limitMs);
        note ("  " + juce::String (opened ? "opened again" : "not opened") + " " +
              juce::String ((int)(juce::Time::getMillisecondCounter() - pluggedInAt)) + " ms after the plug-in");
        if (! opened)
            fail (describe (index), "the pedal \"" + pedal().getSetup().portName +
                                        "\", plugged in and answering, was " +
                                        (listed ? "listed but not opened" : "neither listed nor opened") + " within " +
                                        juce::String ((int)limitMs) + " ms: " + whyBusy());
    }

    /** A patch pasted over the shown one is a copy more of it once the pedal keeps it, which an unsaved paste may
        be: a classic pedal keeps each load of its edit buffer at once, and a pedal that stores on leaving, or
        auto-save, keeps it as the patch is left. A move since the last look may then find it in one cell more. A
        paste the window has left by the end of the action's wait (pasted: what it put into the cell, empty when it
        changed nothing) is a copy more only in that cell. So is one whose window closed within the wait (the pedal
        lost, say): the program or the pedal may have kept it on leaving all the same. */
    void notePaste (int cell, const Image& pasted)
    {
        if (cell < 0 || application == nullptr)
            return;
        if (application->getZxnProtocol (0) != nullptr && ! sequence.setup.storeOnLeave && ! autoSaveOn())
            return;
        auto* v = view();
        // A row dropped before the paste whose move still waited for its start (the drag's picture still going
        // back, the pedal not yet on the row) moves after it: the move stores the shown patch with the paste
        // first (auto-save, or the user's Save), then takes it, or shifts the cell it is in, wherever the drop
        // said. The paste is then a copy more anywhere, though the drag came before it.
        if (moveWaitedAtPaste && ! pasted.empty())
            pastedImages.push_back (pasted);
        else if (v != nullptr && v->getShownCell() == cell)
            pastedImages.push_back (kz::test::bytesOf (v->getDevice()->getCellData (cell)));
        else if (! pasted.empty())
            pastedThenLeft.push_back ({ cell, pasted, dragsSinceCheck });
    }

    /** Types a name into the shown patch's name field and keeps it with Return. */
    void typeShownName (PlimEditorManager& v, const juce::String& name)
    {
        auto& field = v.getInfoEditor()->getNameField();
        if (walk::isReachable (field))
        {
            walk::clickOn (field);
            if (kz::test::waitUntil ([&] { return field.getCurrentTextEditor() != nullptr; }, 2000))
            {
                noteUserEdit();
                walk::press (window(), juce::KeyPress::endKey);
                for (int i = 0; i < 12; ++i)
                    walk::press (window(), juce::KeyPress::backspaceKey);
                walk::type (window(), name);
                walk::press (window(), juce::KeyPress::returnKey);
            }
        }
    }

    /** Follows the loads of the edit buffer the pedal refused or missed: when the last one was, and whether the
        user was told something since (-1: none, or not yet). */
    void noteLostLoads()
    {
        auto lost = pedal().getIgnoredCommands (0x28);
        if (auto* faults = storeFaults())
            lost += faults->getFailedLoads();
        if (lost != lostLoadsSeen)
        {
            lostLoadsSeen = lost;
            lostLoadAt = toldCount();
            lostLoadToldAt = -1;
        }
        if (lostLoadAt >= 0 && lostLoadToldAt < 0 && toldCount() > lostLoadAt)
            lostLoadToldAt = toldCount();
    }

    /** noteEdit: the turn is an edit of the user's (false where the window is not the user's to edit). */
    void turnKnob (PlimEditorManager& v, int which, bool upward, bool noteEdit = true)
    {
        if (auto* k = knob (v, which))
        {
            auto& control = k->getKnob();
            const auto from = control.getScreenBounds().getCentre();
            const bool up =
                upward ? control.getValue() < control.getMaximum() : control.getValue() <= control.getMinimum();
            if (noteEdit)
                noteUserEdit();
            kz::test::PointerInput::drag (window(), from, from + juce::Point<int> (0, up ? -30 : 30));
        }
    }

    /** Renames a row that is not shown while the shown patch holds an edit the user has not saved (a knob is
        turned first when it holds none), and checks at once what the rename did: it changed no other cell, and
        stored the unsaved edit nowhere (auto-save aside, which may store it in its own patch); the window still
        shows the edit. Skipped when something else came between: a question, the pedal lost, a quit. */
    void renameAnotherRow (PlimEditorManager& v, const Action& action, const juce::String& name, size_t index)
    {
        auto* list = patchList (&v);
        int shown = v.getShownCell();
        if (list == nullptr || shown < 0)
            return;
        endNameEditorByAClickElsewhere();
        const bool hadEdit = v.getModified();
        const auto toldBeforeEdit = toldCount();
        // The window may come to another patch while the edit is tried (the pedal reporting where a move took it):
        // each try edits, and is noted for, the patch shown as it is made.
        for (int which = 0; which < 4 && view() == &v && ! v.getModified() && ! isQuestionUp(); ++which)
        {
            shown = v.getShownCell();
            turnKnob (v, action.a + which, true);
            kz::test::waitUntil ([&] { return view() != &v || v.getModified(); }, 500);
            noteWindowEdit (shown);
        }
        if (view() == &v && ! v.getModified() && ! isQuestionUp())
        {
            // A patch without knobs: its name is edited instead.
            shown = v.getShownCell();
            typeShownName (v, name == "Lead" ? "Walked" : "Lead");
            kz::test::waitUntil ([&] { return view() != &v || v.getModified(); }, 500);
            noteWindowEdit (shown);
        }
        if (view() == &v && ! v.getModified())
        {
            note ("  (no edit made: nothing renamed)");
            return;
        }
        // A row dropped just before waits for the pedal to reach it; as its move begins it takes the shown patch
        // with it, and with auto-save on the edit is stored first without a question.
        const auto editMade = kz::test::bytesOf (v.getDevice()->getCellData (shown));
        const bool moveAhead = dragsSinceCheck > 0 || list->isMoveWaiting() || v.getDevice()->isMoveUnderway();
        if (! hadEdit)
        {
            // The edit reaches the pedal's edit buffer, as it does when the user pauses before the rename.
            kz::test::pump (400);
            noteWindowEdit (shown);
            sampleEditBuffer();
        }
        else
        {
            // The edit made before may still wait for its load (a name typed and taken with Return, the action
            // just before): a pedal that keeps what its edit buffer receives takes it into the patch when it
            // goes, rename or not. It is let reach the pedal first, so that the rename is measured by what it
            // changes itself.
            kz::test::waitUntil (
                [&]
                {
                    return view() != &v || ! pedal().isPluggedIn() ||
                           kz::test::bytesOf (pedal().getEditBuffer()) ==
                               kz::test::bytesOf (v.getDevice()->getCellData (v.getShownCell()));
                },
                1000);
        }
        if (view() != &v || v.getShownCell() != shown || isQuestionUp())
            return;

        const int row = action.a % cellsWalked == shown ? (action.a + 1) % cellsWalked : action.a % cellsWalked;
        const auto edit = kz::test::bytesOf (v.getDevice()->getCellData (shown));
        // The edit may be gone before the rename begins: a load of it the pedal refused, which the user was told,
        // puts the patch as the pedal plays it back on screen. The rename cannot drop what is no longer there.
        const bool editShown = v.getModified();
        std::vector<int> editKeptIn;
        if (! editShown && autoSaveOn() && moveAhead)
        {
            // The move may still be writing the cells it passes: it is looked at once it ended.
            kz::test::waitUntil (
                [&] {
                    return view() != &v || ! pedal().isPluggedIn() ||
                           (! list->isMoveWaiting() && ! v.getDevice()->isMoveUnderway());
                },
                8000 + 4 * sequence.setup.latencyMs);
            const auto now = memory();
            for (int cell = 0; cell < (int)now.size(); ++cell)
                if (now[(size_t)cell] == editMade)
                    editKeptIn.push_back (cell);
        }
        if (! editShown && ! editKeptIn.empty())
        {
            // Auto-save stored the edit as the waiting move began, and the move took it along: it was kept, as
            // the user asked, not dropped.
            note ("  auto-save kept the edit of cell " + juce::String (shown) + " as a move began (now in cell " +
                  juce::String (editKeptIn.front()) + ")");
            for (const auto cell : editKeptIn)
                allow (cell, editMade);
            keptImages.push_back (editMade);
        }
        else if (! editShown)
        {
            note ("  the edit of cell " + juce::String (shown) + " is gone before the rename");
            if (toldCount() == toldBeforeEdit)
                fail (describe (index),
                      "the unsaved edit of the shown patch went before the rename, and nobody said so");
        }
        const auto stored = settled[(size_t)shown];
        // A second press of the player's during the rename takes the pedal elsewhere, as an action in between does.
        const auto pressesBefore = secondPress->getPressesMade();
        const auto before = memory();
        const auto actionsBefore = nextAction;
        const bool autoSaving = autoSaveOn();
        const bool moving = dragsSinceCheck > 0 || list->isMoveWaiting() || v.getDevice()->isMoveUnderway();
        note ("  renaming row " + juce::String (row) + " to \"" + name + "\" with an unsaved edit of cell " +
              juce::String (shown));

        list->startRename (row);
        auto* editor = list->getRenameEditor();
        if (editor == nullptr)
            return;
        const auto named = namedPatches();
        editor->selectAll();
        editor->insertTextAtCaret (name);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        allowRenamed (name, named, row);
        waitUntilQuiet (8000 + 4 * sequence.setup.latencyMs);
        takeWhatThePedalKept();

        if (quitting() || view() != &v || nextAction != actionsBefore || ! pedal().isPluggedIn() || moving ||
            dragsSinceCheck > 0 || mutedSinceCheck || secondPress->getPressesMade() != pressesBefore)
        {
            note ("  (something else came between: the rename's trip is not looked at)");
            return;
        }

        const auto now = memory();
        const auto where = describe (index);
        for (size_t cell = 0; cell < now.size(); ++cell)
        {
            if ((int)cell == row || now[cell] == before[cell])
                continue;
            if ((int)cell == shown && autoSaving && now[cell] == edit)
                continue;
            fail (where, "renaming row " + juce::String (row) + " changed cell " + juce::String ((int)cell) + " to " +
                             imageName (before, now[cell]) +
                             (now[cell] == edit ? " (the unsaved edit of the shown patch)" : ""));
        }
        if (edit != stored && now[(size_t)row] == edit)
            fail (where, "renaming row " + juce::String (row) + " stored the unsaved edit of cell " +
                             juce::String (shown) + " there");
        // A load of the edit the pedal refused just before the rename began was told then, while the window still
        // marked the edit: the read of what the pedal plays that clears the mark may land during the rename.
        if (editShown && v.getShownCell() == shown && ! v.getModified() && toldCount() == toldBeforeEdit)
            fail (where, "renaming row " + juce::String (row) +
                             " dropped the unsaved edit of the shown patch, and "
                             "nobody said so");
    }

    //==============================================================================
    // The record of the run, and the watchdog that ends a run whose action hangs

    void note (const juce::String& line)
    {
        report.appendText (line + "\n");
        std::fprintf (stderr, "%s\n", line.toRawUTF8());
    }

    void watch()
    {
        while (! watchdogStop)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto started = actionStarted.load();
            // A settle waits out the load of a pedal plugged back in too.
            if (started != 0 && juce::Time::getMillisecondCounter() - started > 30000u + loadAllowance.load())
            {
                report.appendText ("FAILURE an action did not end within " +
                                   juce::String ((int)(30000u + loadAllowance.load()) / 1000) + " s (hung)\n");
                std::_Exit (3);
            }
        }
    }

    Sequence sequence;
    juce::File report;
    int stallMs = 0;
    std::shared_ptr<TellingBoxes> boxes = std::make_shared<TellingBoxes>();
    PlimEditorManager::LeaveQuestionAsker previousAsker;
    std::function<void (const juce::String&)> previousWriter;

    size_t nextAction = 0;
    int questionDepth = 0;
    /** A "Cancel" whose edit is still to be looked at (checkCancelledEdit). */
    struct CancelledEdit
    {
        int cell;
        Image edit;
        int toldBefore;
    };
    std::optional<CancelledEdit> cancelledEdit;
    /** The row whose name editor the user opened last. */
    int nameEditorRow = -1;
    /** The label the program gives each cell of the pedal, as its boxes name the cell. */
    std::vector<std::string> cellLabels;
    /** A lost answer armed on a ZxN pedal: the patch writes sent before it, and the boxes shown before it. */
    struct LostAnswer
    {
        size_t writesBefore;
        int boxesBefore;
    };
    std::optional<LostAnswer> lostAnswer;
    std::vector<Image> settled;
    /** Per cell: the user or the player may have edited its patch since a look saw it shown unmodified. */
    std::vector<bool> editedSinceClean;
    std::vector<std::vector<Image>> extra;
    std::vector<Keep> keeps;
    std::vector<Image> keptImages;
    /** The patches renamed in place and stored since the last look (a rename of the shown patch's row that is an
        unsaved edit of it aside). */
    std::vector<Image> renamedImages;
    /** The patches pasted since the last look that the pedal may keep unsaved. */
    std::vector<Image> pastedImages;
    /** The backup's patches, from a restore begun since the last look. */
    std::vector<Image> restoredImages;
    /** A patch pasted over a cell the window left before the paste's action ended, with the drags made before it. */
    struct PasteLeft
    {
        int cell;
        Image image;
        int dragsBefore;
    };
    std::vector<PasteLeft> pastedThenLeft;
    /** The shown cell's copy just before the last paste; none when the paste reached no patch. */
    std::optional<Image> beforePaste;
    /** True when a row dropped in the list still waited for its move as the last paste came. */
    bool moveWaitedAtPaste = false;
    int dragsSinceCheck = 0;
    bool unpluggedSinceCheck = false;
    /** The pedal was made to fall silent since the last check, or a silence set before it is still ahead (some of
        its messages not yet met); mutedUntilPlugIn: it stays silent until plugged in again. */
    bool mutedSinceCheck = false, mutedUntilPlugIn = false;
    OwnPatches<Image> ownPatches;
    /** The loads of the edit buffer lost so far; the times told when the last was lost and after it (-1: none). */
    int lostLoadsSeen = 0, lostLoadAt = -1, lostLoadToldAt = -1;
    /** The boxes written into the run's record so far. */
    int boxesNoted = 0;
    /** The boxes shown up to the last check of the pedal's memory. */
    int boxesAtCheck = 0;
    StoreFaults armedFaults;
    int failedStoresSeen = 0;
    // Whether the pedal was in edit mode when it was last plugged back in, and how many edit-mode messages had
    // reached it by then.
    bool heldEditModeAtPlugIn = false;
    int editModeCommandsAtPlugIn = 0;
    /** The pedal refuses every store now; it did since the last check; it did at some time since then. */
    bool refusingAll = false, refusingAllSinceCheck = false, refusedEverySinceCheck = false;
    /** Questions that gave the reason a store failed, boxes and such questions at the last check. */
    int reasonsAsked = 0, toldSeen = 0;
    bool discardedAtQuit = false;
    int lastTraffic = -1;
    juce::uint32 lastTrafficAt = 0, actionEnded = 0;
    /** When the pedal was last plugged back in (0: never), and when a look for quiet last found an editor open. */
    juce::uint32 pluggedInAt = 0, editorSeenAt = 0;
    // How long the pedal last plugged in stayed busy before it answered.
    int busyAfterPlugInMs = 0;
    // The device the program had open on the pedal when its cable was last pulled: the one opened again is another.
    std::weak_ptr<PlimDevice> unpluggedDevice;
    juce::File patchFile;
    int patchFileCell = 0;
    /** The backup the walk saved, and the patch it holds for each cell. */
    juce::File backupFile;
    std::vector<Image> backupImages;
    /** The device a restore was asked of, while the walk follows it; the boxes shown before it was asked; the
        patches the player made on the pedal while it ran, with their cells. */
    std::weak_ptr<PlimDevice> restoreDevice;
    bool restoreWatched = false;
    int restoreBoxesAt = 0;
    std::vector<std::pair<int, Image>> playerEditsInRestore;
    /** The pedal's answer to the question of which patch it is on, and the questions it missed by the last check;
        whether the cable was pulled since a miss could have come. */
    static constexpr int whereQuestion = 0x33;
    int questionsMissedSeen = 0;
    bool unpluggedSinceQuestionMissed = false;
    Image patchFileImage;
    juce::StringArray failures;
    /** The player's foot for a second press on the heels of a load or a press (made before the pedal goes). */
    std::unique_ptr<kz::emu::SecondPress> secondPress;
    int secondPressesNoted = 0;
    std::mutex keptByPedalLock;
    std::vector<std::pair<int, Image>> keptByPedal;

    std::atomic<juce::uint32> actionStarted{ 0 };
    std::atomic<juce::uint32> loadAllowance{ 0 };
    std::atomic<bool> watchdogStop{ false };
    std::thread watchdog;
};
} // namespace lifecycle
