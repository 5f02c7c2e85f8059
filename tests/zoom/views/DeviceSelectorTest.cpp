#include "ViewsTestSupport.h"

#include "cmn/app/EditorViewBase.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"

namespace
{
using views_test::ConnectedDevice;
using views_test::FakeManager;

/** An editor view that answers the leave question as told and counts how often it was asked. */
struct StubEditorView : cmn::EditorViewBase
{
    explicit StubEditorView (const std::shared_ptr<cmn::DocBase>& doc)
        : cmn::EditorViewBase (doc)
    {
    }
    bool canClose (bool) override
    {
        ++asked;
        return answer;
    }
    void setCovered (bool) override {}

    static inline bool answer = true;
    static inline int asked = 0;
};

/** The client window with stub editor views, showing one for a connected device. */
struct ClientWithEditor : PlimClientWnd
{
    ClientWithEditor()
        : PlimClientWnd (std::make_shared<PlimHrdwDeviceManager> (std::make_shared<VirtualMidiPortSystem>()))
    {
        setSize (800, 600);
    }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>& doc) override
    {
        return std::make_shared<StubEditorView> (doc);
    }
};

bool anyMenuOpen() { return juce::PopupMenu::dismissAllActiveMenus(); }

juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

/** Equal within a small step per channel (a gradient's first row is sampled half a pixel in). */
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

//==============================================================================
/** A picker on a manager the test drives, inside a client window whose editor view shows an open
    pedal and answers the leave question as the test says. */
class Picker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StubEditorView::answer = true;
        StubEditorView::asked = 0;
        manager->names = { "Zoom G3n", "Zoom MS-50g" };
        manager->firmware.set ("Zoom G3n", "2.00");
        manager->firmware.set ("Zoom MS-50g", "3.00");
        client.addAndMakeVisible (picker);
        picker.setBounds (10, 10, 400, 32);
        picker.setEnabled (false);
    }

    /** The G3n is open, shown in an editor view, and selected in the picker. */
    void openG3nInEditor()
    {
        manager->openName = "Zoom G3n";
        client.showView (cmn::ClientWndBase::editorShown, device, false);
        ASSERT_NE (client.getEditorView(), nullptr);
        picker.currentDeviceChanged();
        ASSERT_TRUE (picker.isEnabled());
        ASSERT_EQ (picker.getSelectedId(), 1);
        picker.toFront (false);
    }

    editors_test::StandardTheme theme;
    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    std::shared_ptr<ConnectedDevice> device = std::make_shared<ConnectedDevice>();
    ClientWithEditor client;
    PlimHrdwDeviceSelector picker{ manager.get() };
};

TEST_F (Picker, AListChangeRequestsThePreviouslyChosenDeviceElseTheFirst)
{
    const struct
    {
        juce::StringArray before;
        int chosenId;
        juce::StringArray after;
        int expectedIndex;
    } cases[] = {
        // The chosen device moved to another place in the list: it is the one asked for.
        { { "Zoom G3n", "Zoom MS-50g", "Zoom MS-70cdr" }, 3, { "Zoom MS-50g", "Zoom MS-70cdr" }, 1 },
        // The chosen device is gone: the first.
        { { "Zoom G3n", "Zoom MS-50g" }, 2, { "Zoom G3n" }, 0 },
        // Nothing chosen yet: the first.
        { {}, 0, { "Zoom G3n", "Zoom MS-50g" }, 0 },
    };

    for (auto& c : cases)
    {
        manager->opened.clear();
        manager->names = c.before;
        picker.deviceListChanged();
        kz::test::pump (20);
        picker.setSelectedId (c.chosenId, juce::dontSendNotification);
        manager->opened.clear();

        manager->names = c.after;
        picker.deviceListChanged();
        EXPECT_TRUE (manager->opened.isEmpty()) << "the open request is posted, not run inside the notification";
        EXPECT_FALSE (picker.isEnabled());
        kz::test::pump (20);
        EXPECT_EQ (manager->opened, juce::Array<int> ({ c.expectedIndex })) << c.after.joinIntoString (",");
        EXPECT_EQ (picker.getNumItems(), c.after.size());
    }

    manager->names.clear();
    manager->opened.clear();
    picker.deviceListChanged();
    kz::test::pump (20);
    EXPECT_TRUE (manager->opened.isEmpty()) << "an empty list opens nothing";
    EXPECT_EQ (picker.getNumItems(), 0);
}

TEST_F (Picker, APickWaitsForTheEditorToAgreeAndIsPosted)
{
    openG3nInEditor();

    StubEditorView::answer = false;
    picker.selectDeviceAsync (1);
    kz::test::pump (20);
    EXPECT_EQ (StubEditorView::asked, 1);
    EXPECT_TRUE (manager->opened.isEmpty()) << "the editor refused to be left";

    StubEditorView::answer = true;
    picker.selectDeviceAsync (1);
    EXPECT_TRUE (manager->opened.isEmpty()) << "opened inside the pick";
    kz::test::pump (20);
    EXPECT_EQ (manager->opened, juce::Array<int> ({ 1 }));
    EXPECT_EQ (picker.getSelectedId(), 1) << "the selection follows the device that opens, not the pick";
}

TEST_F (Picker, NoLeaveQuestionWhenTheTargetIsAlreadyOpen)
{
    openG3nInEditor();
    StubEditorView::answer = false;

    // Two pickers see the same list change; the device they ask for is the open one.
    PlimHrdwDeviceSelector second (manager.get());
    client.addAndMakeVisible (second);
    picker.deviceListChanged();
    second.deviceListChanged();
    kz::test::pump (20);

    EXPECT_EQ (StubEditorView::asked, 0);
    EXPECT_EQ (manager->opened, juce::Array<int> ({ 0, 0 }));
}

TEST_F (Picker, KeysAndChoicesInTheBoxGoThroughTheLeaveCheck)
{
    openG3nInEditor();
    StubEditorView::answer = false;

    EXPECT_FALSE (picker.getWantsKeyboardFocus()) << "Down is the Next patch key";

    // What arrow keys on a focused box do: the next item is chosen.
    picker.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    kz::test::pump (20);
    EXPECT_EQ (StubEditorView::asked, 1);
    EXPECT_TRUE (manager->opened.isEmpty());
    EXPECT_EQ (picker.getSelectedId(), 1) << "the open device stays selected";
    EXPECT_TRUE (picker.isEnabled());

    StubEditorView::answer = true;
    picker.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (manager->opened.isEmpty());
    kz::test::pump (20);
    EXPECT_EQ (manager->opened, juce::Array<int> ({ 1 }));
}

TEST_F (Picker, OpensAMenuOnlyWithTwoDevices)
{
    openG3nInEditor();
    client.addToDesktop (0);
    client.setVisible (true);

    // Looked at at once: a menu of a window without the focus may close on its own later.
    picker.showPopup();
    EXPECT_TRUE (anyMenuOpen());
    kz::test::pump (20);

    manager->names = { "Zoom G3n" };
    picker.clear (juce::dontSendNotification);
    picker.currentDeviceChanged();
    ASSERT_EQ (picker.getNumItems(), 1);
    picker.showPopup();
    kz::test::pump (50);
    EXPECT_FALSE (anyMenuOpen());

    client.removeFromDesktop();
}

TEST_F (Picker, ShowsNameFirmwareAndFreeMemory)
{
    openG3nInEditor();
    EXPECT_EQ (picker.getDisplayText(), " G3n v. 2.00");

    manager->effectMemory = true;
    manager->memoryUsed = 54.04;
    EXPECT_EQ (picker.getDisplayText(), " G3n v. 2.00,   Mem.: 46.0%");

    // A memory figure the pedal did not give is not shown as a free memory.
    manager->memoryUsed = -1.0;
    EXPECT_EQ (picker.getDisplayText(), " G3n v. 2.00");

    manager->firmware.remove ("Zoom G3n");
    manager->effectMemory = false;
    EXPECT_EQ (picker.getDisplayText(), " G3n");
}

TEST (PickerMemory, FreeShareIsRoundedToTenthsHalvesAwayFromZero)
{
    const std::pair<double, const char*> cases[] = {
        { 54.04, "46.0%" }, { 0.0, "100.0%" }, { 100.0, "0.0%" },  { 150.0, "0.0%" },
        { 99.75, "0.3%" },  { 12.5, "87.5%" }, { 45.25, "54.8%" },
    };

    for (auto& [used, text] : cases)
        EXPECT_EQ (PlimHrdwDeviceSelector::formatFreeMemory (used), text) << used;
}

TEST_F (Picker, WaitingLookInBothThemes)
{
    EXPECT_EQ (picker.getTextWhenNothingSelected(), "Waiting for device to connect...");
    picker.setSize (420, 34);

    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* lf : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        editors_test::DefaultTheme asDefault (*lf);
        const auto top = pixelAt (picker, 200, 0);
        const auto bottom = pixelAt (picker, 200, picker.getHeight() - 1);
        EXPECT_TRUE (near (top, juce::Colour (0xFF646D77))) << top.toDisplayString (false);
        EXPECT_TRUE (near (bottom, juce::Colour (0xFF45505C))) << bottom.toDisplayString (false);

        // The light text is drawn somewhere across the middle.
        auto image = picker.createComponentSnapshot (picker.getLocalBounds());
        bool textSeen = false;
        for (int x = 60; x < picker.getWidth() - 10 && ! textSeen; ++x)
            textSeen = image.getPixelAt (x, picker.getHeight() / 2).getBrightness() > 0.8f;
        EXPECT_TRUE (textSeen);

        kz::test::saveSnapshot (picker, juce::String ("picker-waiting-") + (lf->isDarkScheme() ? "dark" : "light"));
    }
}

//==============================================================================
/** The picker against emulated pedals and the product's device manager. */
class PickerOnPedals : public views_test::EmulatedPedals
{
protected:
    void SetUp() override
    {
        EmulatedPedals::SetUp();
        picker = std::make_unique<PlimHrdwDeviceSelector> (manager.get());
        picker->setBounds (0, 0, 420, 34);
        picker->setEnabled (false);
    }

    void TearDown() override
    {
        picker.reset();
        EmulatedPedals::TearDown();
    }

    std::unique_ptr<PlimHrdwDeviceSelector> picker;
};

TEST_F (PickerOnPedals, OpensAG3nWithFirmware200AndShowsItsFreeMemory)
{
    // 54.04 % of the effect memory used.
    plugZxn ("zg3n", "2.00", 10000, 4596);
    scan();
    ASSERT_TRUE (waitForOpen ("Zoom G3n"));
    kz::test::pump (50);

    EXPECT_TRUE (picker->isEnabled());
    EXPECT_EQ (picker->getText(), "Zoom G3n");
    EXPECT_EQ (picker->getDisplayText(), " G3n v. 2.00,   Mem.: 46.0%");

    juce::Colour bright, dim;
    PlimDrawUtils::getIndicatorColours (bright, dim);
    EXPECT_TRUE (near (pixelAt (*picker, 5, 0), bright));
    EXPECT_TRUE (near (pixelAt (*picker, 5, picker->getHeight() - 1), dim));

    cmn::StandardLookAndFeel light;
    editors_test::DefaultTheme asDefault (light);
    kz::test::saveSnapshot (*picker, "picker-g3n-light");
}

TEST_F (PickerOnPedals, APedalWithoutEffectMemoryShowsNoMemory)
{
    auto& pedal = plugClassic (PlimModel::Ms50g);
    scan();
    ASSERT_TRUE (waitForOpen ("Zoom MS-50g"));
    kz::test::pump (50);

    EXPECT_EQ (picker->getDisplayText(), " MS-50g v. " + pedal.getSetup().firmware);
}

TEST_F (PickerOnPedals, TheChosenOfTwoStaysOpenWhenTheOtherIsUnplugged)
{
    auto& first = plugClassic (PlimModel::Ms50g);
    plugClassic (PlimModel::Ms60b);
    plugClassic (PlimModel::Ms70cdr);
    scan();
    ASSERT_TRUE (waitForOpen ("Zoom MS-50g"));

    // The user picks the last pedal.
    picker->setSelectedId (3, juce::sendNotificationSync);
    ASSERT_TRUE (waitForOpen ("Zoom MS-70cdr"));
    kz::test::pump (50);
    EXPECT_EQ (picker->getText(), "Zoom MS-70cdr");

    first.unplug();
    scan();
    ASSERT_TRUE (waitForOpen ("Zoom MS-70cdr"));
    kz::test::pump (50);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Zoom MS-60b", "Zoom MS-70cdr" }));
    EXPECT_EQ (picker->getText(), "Zoom MS-70cdr");
    EXPECT_TRUE (picker->isEnabled());
}
} // namespace
