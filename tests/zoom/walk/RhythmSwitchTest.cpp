// The rhythm of a G3n patch as a guitarist meets it in the whole program: the effects editor shows the
// rhythm's own switch in place of the on/off switch, and a click on it opens the rhythm popup.

#include "InProcessProgram.h"
#include "WalkSupport.h"
#include "support/Bytes.h"

#include "emulated_app/EmulatedPedals.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/app/PlimMain.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectsChain.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/ZxNRhythmPopup.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"
#include "zoom/zxn/ZxNDevice.h"

#include <gtest/gtest.h>

namespace
{
constexpr int rhythmId = 0x1e000010;

std::string themeName (const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Standard"; }

/** Pixels of the area (in the image) whose colour differs from the area's top-left pixel: 0 for an area
    where nothing but the panel's plain background is drawn. */
int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return 0;

    const auto background = image.getPixelAt (area.getX(), area.getY());
    int drawn = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                ++drawn;
    return drawn;
}

/** The showing "On/Off:" label of the effects editor, if any. */
juce::Label* findShowingOnOffLabel (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child);
            label != nullptr && label->isShowing() && label->getText() == "On/Off:")
            return label;

        if (auto* inner = findShowingOnOffLabel (*child))
            return inner;
    }

    return nullptr;
}

/** The "On/Off:" label of the effects editor, shown or not. */
juce::Label* findOnOffLabel (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "On/Off:")
            return label;

        if (auto* inner = findOnOffLabel (*child))
            return inner;
    }

    return nullptr;
}

/** The rhythm popup showing on the desktop (in its call-out), if any. */
ZxNRhythmPopup* findShowingRhythmPopup()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || ! window->isShowing())
            continue;

        std::function<ZxNRhythmPopup*(juce::Component&)> find = [&find] (juce::Component& c) -> ZxNRhythmPopup*
        {
            if (auto* popup = dynamic_cast<ZxNRhythmPopup*> (&c); popup != nullptr && popup->isShowing())
                return popup;
            for (auto* child : c.getChildren())
                if (auto* popup = find (*child))
                    return popup;
            return nullptr;
        };

        if (auto* popup = find (*window))
            return popup;
    }

    return nullptr;
}

/** The test build's program with one emulated G3n whose current patch holds a rhythm in front of a real
    factory patch's effects. */
class RhythmSwitch : public ::testing::TestWithParam<bool>, protected walk::InProcessProgram
{
protected:
    RhythmSwitch()
        : walk::InProcessProgram ("zg3n")
    {
    }

    void SetUp() override
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier test quit this process's message loop: run one per process, as ctest does";

        startProgram (GetParam());
        if (HasFatalFailure())
            return;

        // Before the message loop runs, so before the program reads the pedal: the player has put a rhythm
        // in front of the first factory patch on the pedal and selected it.
        const auto& model = kz::emulator::ZxnModel::byId ("zg3n");
        auto factory = kz::emulator::ZxnPatchMemory::realPatches (model);
        ASSERT_FALSE (factory.empty());
        kz::emulator::ZxnPatchImage patch;
        ASSERT_TRUE (patch.decode (factory.front().image));
        patch.putRhythmFirst (1, 5, 80, model.effectSlots);
        const auto image = patch.encode (model.patchDataSize);
        rhythmPatch = juce::MemoryBlock (image.data(), image.size());
        pedal().setCellImage (0, rhythmPatch);
        pedal().setCurrentCell (0);
    }

    /** Waits until the pedal is open, its current patch shown and the quick start guide closed by its button. */
    PlimEditorManager* openEditor()
    {
        return walk::InProcessProgram::openEditor ([] (int cell) { return cell == 0; });
    }

    /** Saves what the user sees of the main window and of a window over it (the popup's call-out, which may
        reach past the main window's edge), on the screen's background. */
    void snap (const juce::String& name, juce::Component* over = nullptr)
    {
        kz::test::pump (200);
        const auto main = window().getScreenBounds();
        const auto area = over != nullptr ? main.getUnion (over->getScreenBounds()) : main;
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::grey);
            g.drawImageAt (window().createComponentSnapshot (window().getLocalBounds()), main.getX() - area.getX(),
                           main.getY() - area.getY());
            if (over != nullptr)
                g.drawImageAt (over->createComponentSnapshot (over->getLocalBounds()), over->getScreenX() - area.getX(),
                               over->getScreenY() - area.getY());
        }

        const auto full = name + "-g3n-" + (GetParam() ? "dark" : "standard");
        EXPECT_TRUE (kz::test::saveSnapshot (image, full).existsAsFile()) << full;
    }

    /** Rhythm-mode messages (unit 0x0A parameter 1: the rhythm starts) the pedal got. */
    int rhythmStarts()
    {
        return pedal().getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                           [] (const juce::MidiMessage& m)
                                           {
                                               if (! m.isSysEx() || m.getSysExDataSize() < 8)
                                                   return false;
                                               const auto* d = m.getSysExData();
                                               return d[3] == 0x64 && d[4] == 0x03 && d[6] == 0x0A && d[7] == 0x01;
                                           });
    }

    juce::MemoryBlock rhythmPatch;
};
} // namespace

TEST_P (RhythmSwitch, TheRhythmShowsItsOwnSwitchWhoseClickOpensTheRhythmPopup)
{
    auto* view = openEditor();
    ASSERT_NE (view, nullptr);
    auto device = view->getDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isRhythmSupported()) << "the emulated G3n runs a firmware with the rhythm";
    EXPECT_EQ (kz::test::blockOf (device->getCellData (0)), rhythmPatch) << "the program read the rhythm patch";

    auto* effects = view->getEffectsEditor();
    ASSERT_NE (effects, nullptr);
    auto* chain = effects->getChain();
    ASSERT_NE (chain, nullptr);
    auto* rhythmBlock = chain->findRhythmItem();
    ASSERT_NE (rhythmBlock, nullptr);
    ASSERT_GT (chain->getNumItems(), 1);

    // First a neighbour of the rhythm, selected with a click: its header has the ordinary switch and label,
    // which the picture shows.
    auto* neighbour = chain->getItem (1);
    ASSERT_NE (neighbour, nullptr);
    walk::clickOn (*neighbour);
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return effects->getSelectedEffect() != nullptr && effects->getSelectedEffect()->getId() != rhythmId; },
        5000));
    auto& onOffSwitch = effects->getOnOffSwitch();
    auto& secondSwitch = effects->getSecondSwitch();
    auto* onOffLabel = findOnOffLabel (*effects);
    ASSERT_NE (onOffLabel, nullptr);
    const bool neighbourSwitchable = effects->getSelectedEffect()->hasOnOffSwitch();
    kz::test::pump (200);
    const auto labelArea = window().getLocalArea (onOffLabel->getParentComponent(), onOffLabel->getBounds());
    if (neighbourSwitchable)
    {
        EXPECT_TRUE (onOffSwitch.isShowing());
        EXPECT_FALSE (secondSwitch.isShowing());
        EXPECT_GT (drawnPixels (window().createComponentSnapshot (window().getLocalBounds()), labelArea), 0)
            << "the label's text is on the screen";
    }

    // Now the rhythm, selected as the player does: a click on its block.
    walk::clickOn (*rhythmBlock);
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return effects->getSelectedEffect() != nullptr && effects->getSelectedEffect()->getId() == rhythmId; },
        5000));
    kz::test::pump (200);
    EXPECT_FALSE (view->getModified()) << "selecting changes no patch";

    // Its header: the rhythm's own switch, and neither the ordinary switch nor its label.
    EXPECT_TRUE (secondSwitch.isShowing()) << "the rhythm's own switch is shown";
    EXPECT_FALSE (onOffSwitch.isShowing()) << "the ordinary on/off switch is hidden";
    EXPECT_EQ (findShowingOnOffLabel (*effects), nullptr) << "the \"On/Off:\" label is hidden";
    EXPECT_TRUE (walk::isReachable (secondSwitch)) << "a click at the switch reaches the rhythm's switch";
    EXPECT_FALSE (walk::isReachable (onOffSwitch)) << "no click reaches the ordinary switch";

    // And on the screen: the switch is drawn, the label's place is plain background.
    const auto screen = window().createComponentSnapshot (window().getLocalBounds());
    const auto switchArea = window().getLocalArea (secondSwitch.getParentComponent(), secondSwitch.getBounds());
    EXPECT_GT (drawnPixels (screen, switchArea), switchArea.getWidth()) << "the switch is drawn";
    EXPECT_EQ (drawnPixels (screen, labelArea), 0) << "no \"On/Off:\" text on the screen";
    EXPECT_FALSE (secondSwitch.getToggleState()) << "the rhythm is not running";
    snap ("editor-view-rhythm");

    // A click on the switch opens the rhythm popup; the rhythm runs, and the patch stays as it was.
    ASSERT_EQ (findShowingRhythmPopup(), nullptr);
    const int startsBefore = rhythmStarts();
    walk::clickOn (secondSwitch);
    ASSERT_TRUE (kz::test::waitUntil ([] { return findShowingRhythmPopup() != nullptr; }, 5000))
        << "the rhythm popup opened";
    EXPECT_TRUE (device->isRhythmOn());
    auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);
    EXPECT_EQ (zxn->getOpenPopupKind(), ZxNPopup::Kind::rhythm);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return secondSwitch.getToggleState(); }, 3000))
        << "the switch shows the running rhythm";
    EXPECT_TRUE (kz::test::waitUntil ([&] { return rhythmStarts() > startsBefore; }, 3000))
        << "the pedal was told to start the rhythm";
    EXPECT_FALSE (rhythmBlock->isEffectOff()) << "the block shows the running rhythm";
    EXPECT_FALSE (view->getModified()) << "starting the rhythm changes no patch";
    EXPECT_EQ (kz::test::blockOf (device->getCellData (0)), rhythmPatch);
    snap ("editor-view-rhythm-popup", findShowingRhythmPopup()->getTopLevelComponent());

    // A click beside the popup (once its guard against the opening click has passed) closes it and the
    // rhythm stops.
    kz::test::pump (600);
    const auto popupArea = findShowingRhythmPopup()->getTopLevelComponent()->getScreenBounds();
    const auto editorArea = effects->getScreenBounds().reduced (4);
    juce::Point<int> beside;
    for (auto corner :
         { editorArea.getTopLeft(), editorArea.getTopRight(), editorArea.getBottomLeft(), editorArea.getBottomRight() })
        if (! popupArea.contains (corner))
            beside = corner;
    ASSERT_FALSE (beside.isOrigin()) << "some of the editor lies beside the popup";
    kz::test::PointerInput::click (window(), beside);
    ASSERT_TRUE (kz::test::waitUntil ([] { return findShowingRhythmPopup() == nullptr; }, 5000));
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! device->isRhythmOn() && ! secondSwitch.getToggleState(); }, 3000));
    EXPECT_EQ (pedal().getCellImage (0), rhythmPatch) << "the pedal's patch is untouched";
}

INSTANTIATE_TEST_SUITE_P (BothThemes, RhythmSwitch, ::testing::Values (false, true), themeName);
