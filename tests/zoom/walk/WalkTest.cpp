// The whole program walked as a guitarist uses it, against an emulated pedal: the test build's own
// application object (the same one KestrumZoomEmulated runs), started in this process with fresh settings,
// driven by mouse clicks and keystrokes through its windows, and checked against the pedal's memory.

#include "WalkSupport.h"
#include "support/Bytes.h"
#include "support/HeldFileDialogs.h"

#include "emulated_app/EmulatedPedals.h"
#include "cmn/core/AppServices.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LobbyViewBase.h"
#include "zoom/app/PlimMain.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"
#include "zoom/views/PlimLobbyPageBackup.h"

#include <gtest/gtest.h>

namespace
{
using walk::clickOn;

struct WalkCase
{
    const char* modelId;   // as KZ_EMULATED_PEDALS names it
    const char* pedalName; // as the program lists it
    const char* label;     // in snapshot names
    bool dark;
    bool keepsEdits; // the pedal stores what its edit buffer receives by itself (classic pedals' auto-save)
};

void PrintTo (const WalkCase& c, std::ostream* out) { *out << c.label << (c.dark ? " dark" : " light"); }

std::string caseName (const ::testing::TestParamInfo<WalkCase>& info)
{
    return kz::test::testName (juce::String (info.param.label) + (info.param.dark ? " dark" : " light"));
}

using HeldDialogs = kz::test::HeldFileDialogs;

juce::MemoryBlock bytesOf (const std::shared_ptr<PlimRawPresetData>& data) { return kz::test::blockOf (data); }

class Walk : public ::testing::TestWithParam<WalkCase>
{
protected:
    void SetUp() override
    {
        // The program's quit ends the message loop of the process for good (JUCE has no way back).
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier walk quit this process's message loop: run one walk per process, as ctest does";

        // Fresh settings; the light theme is the one setting a returning user might have made before.
        if (! GetParam().dark)
        {
            cmn::SettingsFile settings (config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg"));
            settings.setValue ("dark.theme", false);
            ASSERT_TRUE (settings.saveIfNeeded());
        }

        // The system's file dialogs and the question about unsaved changes sit behind the program's seams,
        // which the walk answers in place of the user; every other box is the program's own, clicked.
        FileDialogPresenter::set (dialogs);
        previousAsker = PlimEditorManager::leaveQuestionAsker();
        PlimEditorManager::leaveQuestionAsker() = [this] (const PlimEditorManager::LeaveQuestion& q, bool&)
        {
            leaveQuestions.push_back (q);
            return 1;
        };

        application = std::make_unique<kz::emulated::EmulatedApplication>();
        application->initialise ({});
    }

    void TearDown() override
    {
        if (application != nullptr)
        {
            if (! shutDown)
                application->shutdown();
            application.reset();
        }

        PlimEditorManager::leaveQuestionAsker() = previousAsker;
        FileDialogPresenter::set (nullptr);
    }

    PlimMain& app() { return *PlimMain::getInstanceWithoutCreating(); }
    PlimClientWnd* client() { return dynamic_cast<PlimClientWnd*> (app().getMainComponent()); }
    juce::Component& window() { return *app().getMainWindow(); }
    kz::emu::PedalEmulator& pedal() { return *application->getPedals().front(); }
    std::shared_ptr<PlimHrdwDeviceManager> manager() { return app().getProductAdapter().getDeviceManager(); }

    /** Saves the main window as the user sees it now, named by model, step and theme. */
    void snap (const juce::String& step)
    {
        kz::test::pump (150); // lets posted repaints and slides land
        const auto name =
            juce::String ("walk-") + GetParam().label + "-" + step + "-" + (GetParam().dark ? "dark" : "light");
        EXPECT_TRUE (kz::test::saveSnapshot (walk::screenOf (window()), name).existsAsFile()) << name;
    }

    /** Waits until the client shows a view of the kind and no slide runs. */
    bool waitForView (int kind, int timeoutMs = 10000)
    {
        return kz::test::waitUntil (
            [&]
            { return client() != nullptr && client()->getViewKind() == kind && ! client()->isViewTransitionRunning(); },
            timeoutMs);
    }

    /** The pedal's whole memory. */
    std::vector<juce::MemoryBlock> pedalMemory()
    {
        std::vector<juce::MemoryBlock> cells;
        for (int cell = 0; cell < pedal().getNumCells(); ++cell)
            cells.push_back (pedal().getCellImage (cell));
        return cells;
    }

    /** Cells that differ between two pictures of the pedal's memory. */
    static std::string differingCells (const std::vector<juce::MemoryBlock>& a, const std::vector<juce::MemoryBlock>& b)
    {
        juce::StringArray differing;
        for (size_t cell = 0; cell < juce::jmax (a.size(), b.size()); ++cell)
            if (cell >= a.size() || cell >= b.size() || a[cell] != b[cell])
                differing.add (juce::String ((int)cell));
        return differing.joinIntoString (", ").toStdString();
    }

    /** Cells where the program's copy differs from the pedal's memory. */
    std::string cellsDifferingFromPedal (PlimDevice& device)
    {
        std::vector<juce::MemoryBlock> program;
        for (int cell = 0; cell < device.getNumCells(); ++cell)
            program.push_back (bytesOf (device.getCellData (cell)));
        return differingCells (program, pedalMemory());
    }

    /** Answers the showing box with the title by clicking its button; false when no such box came. */
    bool answerBox (const juce::String& title, const juce::String& button, const juce::String& step = {},
                    int timeoutMs = 10000)
    {
        juce::AlertWindow* box = nullptr;
        if (! kz::test::waitUntil ([&] { return (box = walk::findAlert (title)) != nullptr; }, timeoutMs))
        {
            if (auto* other = walk::findOtherWindow (&window()))
                ADD_FAILURE() << "instead of \"" << title << "\": a window named \"" << other->getName() << "\"";
            snap (step.isNotEmpty() ? step : juce::String ("unexpected"));
            return false;
        }

        if (step.isNotEmpty())
            snap (step);

        auto* target = walk::findButton (*box, button);
        if (target == nullptr)
            return false;

        juce::Component::SafePointer<juce::Component> alive (box);
        clickOn (*target);
        return kz::test::waitUntil ([&] { return alive == nullptr || ! alive->isShowing(); }, 5000);
    }

    /** Opens the lobby with the toolbar's options button and selects the page by its sheet name. */
    cmn::LobbyViewBase* openLobbyPage (const juce::String& pageName)
    {
        auto* editor = client()->getShownPedalEditor();
        if (editor == nullptr || editor->getToolbar().getOptionsButton() == nullptr)
            return nullptr;

        clickOn (*editor->getToolbar().getOptionsButton());
        if (! waitForView (cmn::ClientWndBase::lobbyShown))
            return nullptr;

        auto* lobby = dynamic_cast<cmn::LobbyViewBase*> (client()->getLobbyView().get());
        if (lobby == nullptr)
            return nullptr;

        for (int row = 0; row < lobby->getNumPages(); ++row)
        {
            if (lobby->getPage (row)->getName() != pageName)
                continue;

            auto& sheets = lobby->getSheetList();
            walk::clickAt (sheets, sheets.getRowPosition (row, true).getCentre());
            if (pageName != "Quit" &&
                ! kz::test::waitUntil ([&] { return lobby->getCurrentPage() == lobby->getPage (row); }, 5000))
                return nullptr;
            return lobby;
        }

        return nullptr;
    }

    /** Leaves the lobby with its back button and waits for the editor view. */
    bool backToEditor (cmn::LobbyViewBase& lobby)
    {
        clickOn (*lobby.getBackButton());
        return waitForView (cmn::ClientWndBase::editorShown);
    }

    kz::test::ScopedConfigHome config;
    kz::test::TempFolder runtime, dataHome, documents;
    kz::test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", runtime.get() };
    kz::test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", dataHome.get() };
    kz::test::ScopedEnvironment pedalsVariable{ "KZ_EMULATED_PEDALS", juce::String (GetParam().modelId) };
    kz::test::ScopedEnvironment openVariable{ "KZ_EMULATED_OPEN", juce::String() };
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    PlimEditorManager::LeaveQuestionAsker previousAsker;
    std::vector<PlimEditorManager::LeaveQuestion> leaveQuestions;
    std::unique_ptr<kz::emulated::EmulatedApplication> application;
    bool shutDown = false;
};

TEST_P (Walk, FromStartThroughEditBackupAndRestoreToQuit)
{
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_EQ (application->getPedals().size(), 1u);
    ASSERT_NE (app().getMainWindow(), nullptr);
    ASSERT_NE (client(), nullptr);

    // Start: the main window shows the welcome view in the chosen theme.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window().isShowing(); }, 10000));
    ASSERT_TRUE (waitForView (cmn::ClientWndBase::welcomeShown));
    EXPECT_EQ (cmn::getDefaultTheme().isDarkScheme(), GetParam().dark);
    snap ("01-welcome");

    // The pedal is found: the scan lists it.
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return manager()->getDeviceNames().contains (GetParam().pedalName); }, 20000))
        << manager()->getDeviceNames().joinIntoString (", ");
    snap ("02-found");

    // It opens by itself, every patch is read and the editor view shows the pedal's current cell.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager()->isDeviceConnected(); }, 30000));
    ASSERT_TRUE (waitForView (cmn::ClientWndBase::editorShown, 20000));
    auto* view = client()->getShownPedalEditor();
    ASSERT_NE (view, nullptr);
    auto device = view->getDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), GetParam().pedalName);
    ASSERT_EQ (device->getNumCells(), pedal().getNumCells());
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return view->getShownCell() >= 0 && view->getShownCell() == device->getCurrentCell(); }, 10000));
    EXPECT_EQ (cellsDifferingFromPedal (*device), "") << "every cell read byte for byte";

    // On a fresh install the quick start guide comes first; the user closes it.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return cmn::QuickStartWizard::getShownWizard() != nullptr; }, 10000));
    snap ("03-editor-quick-start");
    clickOn (cmn::QuickStartWizard::getShownWizard()->getCloseButton());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return cmn::QuickStartWizard::getShownWizard() == nullptr; }, 5000));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 5000));
    snap ("04-editor");

    const int cell = device->getCurrentCell();
    const auto memoryBefore = pedalMemory();

    // The toolbar's Prev and Next follow the shown cell.
    EXPECT_EQ (view->getToolbar().getPrevButton()->isEnabled(), cell != 0) << "cell " << cell;
    EXPECT_EQ (view->getToolbar().getNextButton()->isEnabled(), cell != device->getNumCells() - 1) << "cell " << cell;

    // Edit a parameter: the mouse drags the first knob of the chain upwards.
    PlimParamEditorNum* knobEditor = nullptr;
    for (auto& editor : view->getEffectsEditor()->getParamEditors())
        if (knobEditor == nullptr)
            knobEditor = dynamic_cast<PlimParamEditorNum*> (editor.get());
    ASSERT_NE (knobEditor, nullptr) << "the shown patch has a numeric parameter";
    auto& knob = knobEditor->getKnob();
    ASSERT_TRUE (walk::isReachable (knob)) << "nothing covers the knob";
    const double valueBefore = knob.getValue();
    const auto from = knob.getScreenBounds().getCentre();
    const auto to = from + juce::Point<int> (0, valueBefore < knob.getMaximum() ? -40 : 40);
    kz::test::PointerInput::drag (window(), from, to);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getModified(); }, 5000)) << "the turn is an edit";
    EXPECT_NE (knob.getValue(), valueBefore);
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return pedal().getEditBuffer() == bytesOf (device->getCellData (cell)); }, 5000))
        << "the edit reached the pedal's edit buffer";
    EXPECT_EQ (differingCells (pedalMemory(), memoryBefore), GetParam().keepsEdits ? std::to_string (cell) : "")
        << "the program stores nothing before Apply (cell " << cell << " shown)";
    snap ("05-knob-turned");

    // Rename the patch: a click into the name field, the new name typed, Return.
    auto& nameField = view->getInfoEditor()->getNameField();
    ASSERT_TRUE (walk::isReachable (nameField));
    clickOn (nameField);
    ASSERT_TRUE (kz::test::waitUntil (
        [&] {
            return nameField.getCurrentTextEditor() != nullptr &&
                   nameField.getCurrentTextEditor()->hasKeyboardFocus (false);
        },
        5000));
    walk::press (window(), juce::KeyPress::endKey);
    for (int i = 0; i < 12; ++i)
        walk::press (window(), juce::KeyPress::backspaceKey);
    walk::type (window(), "Walked");
    snap ("06-renaming");
    walk::press (window(), juce::KeyPress::returnKey);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getPresetName (cell).trim() == "Walked"; }, 5000))
        << device->getPresetName (cell);
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return pedal().getEditBuffer() == bytesOf (device->getCellData (cell)); }, 5000));
    snap ("07-renamed");

    // Apply: the toolbar's button stores the patch in its cell, and only there.
    auto* apply = view->getToolbar().getApplyButton();
    ASSERT_NE (apply, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return apply->isShowing() && walk::isReachable (*apply); }, 5000));
    clickOn (*apply);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! view->getModified(); }, 10000));
    const auto memoryApplied = pedalMemory();
    EXPECT_NE (memoryApplied[(size_t)cell], memoryBefore[(size_t)cell]);
    EXPECT_EQ (memoryApplied[(size_t)cell], bytesOf (device->getCellData (cell)));
    for (int other = 0; other < device->getNumCells(); ++other)
        if (other != cell)
        {
            EXPECT_EQ (memoryApplied[(size_t)other], memoryBefore[(size_t)other]) << "cell " << other << " untouched";
        }
    EXPECT_EQ (cellsDifferingFromPedal (*device), "");
    snap ("08-applied");

    // Back up through the lobby's backup page; the save dialog is answered with a file of the test's.
    auto* lobby = openLobbyPage ("Backup/Restore");
    ASSERT_NE (lobby, nullptr);
    auto* backupPage = dynamic_cast<PlimLobbyPageBackup*> (lobby->getCurrentPage());
    ASSERT_NE (backupPage, nullptr);
    EXPECT_EQ (backupPage->getNumRows(), 0);
    snap ("09-backup-page");
    clickOn (backupPage->getExportButton());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return dialogs->callbacks.size() == 1; }, 5000));
    EXPECT_FALSE (dialogs->requests[0].forOpening);
    // Saved under the name the program proposes.
    const auto proposed = dialogs->requests[0].initialFile.getFileName();
    EXPECT_TRUE (proposed.startsWith ("'" + juce::String (GetParam().pedalName) + "' ")) << proposed;
    const auto backupFile = documents.get().getChildFile (proposed);
    dialogs->callbacks[0](cmn::FileURL (backupFile));
    ASSERT_TRUE (answerBox ("Kestrum Zoom", "Ok", "10-backup-done")) << "the program tells the backup is complete";
    ASSERT_TRUE (backupFile.existsAsFile());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return backupPage->getNumRows() == 1; }, 5000));
    EXPECT_EQ (backupPage->getRecentList().getSelectedRow(), 0) << "the new backup is selected at the top";
    EXPECT_TRUE (app().getProperties().getBoolValue (PlimSettings::Keys::haveAnyBackup, false));
    snap ("11-backup-listed");
    const auto memoryBackedUp = pedalMemory();
    ASSERT_TRUE (backToEditor (*lobby));

    // The user stores something else on the pedal: another cell's patch into a third cell, written straight
    // into the emulated pedal's memory, which the program learns of only from the restore.
    const int changed = (cell + 2) % device->getNumCells();
    const int source = (cell + 1) % device->getNumCells();
    ASSERT_NE (pedal().getCellImage (source), pedal().getCellImage (changed)) << "the change is a change";
    pedal().setCellImage (changed, pedal().getCellImage (source));
    ASSERT_NE (pedalMemory(), memoryBackedUp);

    // Restore the backup from the page's list, answering the program's question with "Ok".
    lobby = openLobbyPage ("Backup/Restore");
    ASSERT_NE (lobby, nullptr);
    backupPage = dynamic_cast<PlimLobbyPageBackup*> (lobby->getCurrentPage());
    ASSERT_NE (backupPage, nullptr);
    ASSERT_EQ (backupPage->getNumRows(), 1);
    walk::clickAt (backupPage->getRecentList(), backupPage->getRecentList().getRowPosition (0, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return backupPage->getImportButton().isEnabled(); }, 5000));
    clickOn (backupPage->getImportButton());
    ASSERT_TRUE (answerBox ("Kestrum Zoom", "Ok", "12-restore-question"));

    // The progress window, when the restore lasts long enough to show it; then the program's closing word.
    if (kz::test::waitUntil ([&] { return walk::findOtherWindow (&window()) != nullptr; }, 5000) &&
        walk::findAlert ("Kestrum Zoom") == nullptr)
        snap ("13-restoring");
    ASSERT_TRUE (answerBox ("Kestrum Zoom", "Ok", "14-restore-done", 60000))
        << "the program tells the restore is complete";
    EXPECT_EQ (pedalMemory(), memoryBackedUp) << "the pedal's whole memory equals the backup";
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! view->isRefreshSuspended(); }, 10000))
        << "the editors follow the pedal again";
    ASSERT_TRUE (kz::test::waitUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 10000));
    EXPECT_EQ (dialogs->callbacks.size(), 1u) << "a recent backup is restored without a file dialog";
    EXPECT_EQ (cellsDifferingFromPedal (*device), "") << "the program follows the restored pedal";
    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000))
        << "the cell shown before the restore is shown again, not " << view->getShownCell();
    snap ("15-restored");
    ASSERT_TRUE (backToEditor (*lobby));

    // Each page of the lobby, and back to the editor.
    lobby = openLobbyPage ("Preferences");
    ASSERT_NE (lobby, nullptr);
    juce::StringArray sheets;
    for (int row = 0; row < lobby->getNumPages(); ++row)
        sheets.add (lobby->getPage (row)->getName());
    EXPECT_EQ (sheets, juce::StringArray ({ "Preferences", "Shortcut keys", "Backup/Restore", "Help", "Quit" }));
    ASSERT_TRUE (backToEditor (*lobby));

    int step = 16;
    for (const auto* page : { "Preferences", "Shortcut keys", "Backup/Restore", "Help" })
    {
        lobby = openLobbyPage (page);
        ASSERT_NE (lobby, nullptr) << page;
        snap (juce::String (step++) + "-lobby-" +
              juce::String (page)
                  .toLowerCase()
                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz ")
                  .replaceCharacter (' ', '-'));
        ASSERT_TRUE (backToEditor (*lobby)) << page;
    }
    snap (juce::String (step++) + "-editor-again");
    EXPECT_EQ (view->getToolbar().getPrevButton()->isEnabled(), cell != 0);
    EXPECT_EQ (view->getToolbar().getNextButton()->isEnabled(), cell != device->getNumCells() - 1);

    // Quit through the lobby's "Quit": nothing is left unsaved, so nothing is asked.
    lobby = openLobbyPage ("Quit");
    ASSERT_NE (lobby, nullptr);
    ASSERT_TRUE (
        kz::test::waitUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 10000))
        << "the program asked to quit";
    EXPECT_TRUE (leaveQuestions.empty());

    EXPECT_TRUE (pedal().isEditMode());
    std::weak_ptr<PlimHrdwDeviceManager> deviceManager (manager());
    view = nullptr;
    device.reset();

    application->shutdown();
    shutDown = true;
    EXPECT_TRUE (app().isReleased());
    EXPECT_EQ (app().getMainWindow(), nullptr);
    EXPECT_TRUE (deviceManager.expired()) << "the device manager, its pedal and ports were let go";
    EXPECT_FALSE (pedal().isEditMode()) << "the pedal was left in edit mode";
    EXPECT_EQ (pedal().getPair().getNumOpenInputs(), 0) << "the pedal's ports were closed";
    EXPECT_EQ (walk::findOtherWindow (nullptr), nullptr) << "no window is left";

    // What the run stored is on disk: the backup made and the recent list.
    juce::PropertiesFile saved (config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg"),
                                cmn::SettingsFile::makeOptions());
    EXPECT_TRUE (saved.getBoolValue (PlimSettings::Keys::haveAnyBackup, false));
    EXPECT_TRUE (saved.getValue ("recent_backup_files").contains (backupFile.getFileName()));

    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 90000u) << "the walk stays quick";
}

INSTANTIATE_TEST_SUITE_P (BothPedalsBothThemes, Walk,
                          ::testing::Values (WalkCase{ "zg3n", "Zoom G3n", "g3n", true, false },
                                             WalkCase{ "zg3n", "Zoom G3n", "g3n", false, false },
                                             WalkCase{ "Ms50g", "Zoom MS-50g", "ms50g", true, true },
                                             WalkCase{ "Ms50g", "Zoom MS-50g", "ms50g", false, true }),
                          caseName);
} // namespace
