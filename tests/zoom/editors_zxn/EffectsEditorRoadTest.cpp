#include "zoom/editors/EffectBlocksSupport.h"
#include "zoom/editors/EmulatedPedals.h"
#include "zoom/zxn_live/ZxnLiveFixture.h"

#include "cmn/ui/PeerInput.h"
#include "emulator/classic/ClassicPatchImage.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/editors/ZxNPopupWindows.h"
#include "zoom/editors/ZxNRhythmPopup.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <set>

namespace
{
using namespace zxn_live_test;

/** Plays the editor view's part between the effects editor and the device: an edit of the editor is
    written into the shown cell and sent to the pedal's edit buffer; a change message of the device
    reloads the editor, which does that with its notifications suppressed. It keeps the patch volume it
    loaded, as the view's volume editor does. */
class EditorViewStandIn : public juce::ChangeListener
{
public:
    EditorViewStandIn (PlimDevice& d, PlimPresetEffectsEditor& e)
        : device (d),
          editor (e)
    {
        editor.addChangeListener (this);
        device.addChangeListener (this);
    }

    ~EditorViewStandIn() override
    {
        editor.removeChangeListener (this);
        device.removeChangeListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == &editor)
            takeEdit();
        else if (source == &device)
            refreshFromDevice();
    }

    void takeEdit()
    {
        if (editor.isChanged())
            ++changedEdits;

        PlimEffectInfoSet set;
        set.patchVolume = volume; // what the view's volume editor holds
        int selected = -1;
        editor.getEffects (set, selected);

        if (set.effects.empty())
        {
            refreshFromDevice();
            return;
        }

        const juce::ScopedLock sl (device.getLock());
        if (device.setPresetEffects (device.getCurrentCell(), set, selected))
        {
            device.loadPresetToEditBuffer (false, nullptr);
            ++writes;
        }
        editor.setChanged (false);
    }

    void refreshFromDevice()
    {
        const juce::ScopedLock sl (device.getLock());
        PlimEffectInfoSet set;
        int selected = 0;
        device.getPresetEffects (device.getCurrentCell(), set, &selected);
        volume = set.patchVolume;
        editor.setEffects (set, selected);
        editor.setChanged (false);
        ++refreshes;
    }

    PlimDevice& device;
    PlimPresetEffectsEditor& editor;
    int writes = 0, refreshes = 0, changedEdits = 0;
    int volume = 0;
};

/** What the emulator's own packing gives for a patch image with one parameter of one effect changed. */
Bytes withParameter (const std::string& modelId, int familyId, const Bytes& image, int effect, int param, int value)
{
    if (modelId == "ms50g")
    {
        auto patch = kz::emulator::ClassicPatchImage::decode (familyId, image);
        patch.slots.at ((size_t)effect).params.at ((size_t)param) = value;
        return patch.encode (familyId, image);
    }

    ZxnPatchImage patch;
    if (! patch.decode (image))
        return {};
    patch.units.at ((size_t)effect).params.at ((size_t)param) = value;
    return patch.encode ((int)image.size());
}

/** The offsets at which two images differ, for failure messages. */
std::string differences (const Bytes& a, const Bytes& b)
{
    std::string out;
    for (size_t i = 0; i < std::max (a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            out += " " + std::to_string (i) + (i < a.size() ? "=" + std::to_string (a[i]) : std::string()) +
                   (i < b.size() ? "/" + std::to_string (b[i]) : std::string());
    return out;
}

class EffectsEditorRoadTrip : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        ZxNEffect::installMaker();
        ZoomEffect::installMaker();
        PlimParamEditorBase::installEditorHooks();
        pedal = GetParam() == "ms50g" ? editors_test::EmulatedPedal::ms50g() : editors_test::EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);
        ASSERT_TRUE (pedal->loadCells());
    }

    void TearDown() override
    {
        pedal.reset();
        ZxNEffectFactory::setEffectCompMaker (nullptr);
        zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
    }

    /** Lets the device's timers run for a while: the message loop runs and the device clock moves along. */
    void runFor (int ms)
    {
        for (int t = 0; t < ms; t += 20)
        {
            pedal->clock->advance (20);
            kz::test::pump (20);
        }
    }

    void settle() { kz::test::settle (*pedal->ports, 80); }

    std::vector<Bytes> sentToPedal()
    {
        std::vector<Bytes> out;
        for (auto& m : pedal->pedal->getTraffic().getMessages (kz::emu::TrafficLog::Direction::toPedal))
            out.push_back (bytesOf (m));
        return out;
    }

    /** What the device sends an idle pedal by itself (its polls), watched for a while. */
    void learnIdleTraffic()
    {
        pedal->pedal->getTraffic().clear();
        runFor (700);
        pedal->ports->waitUntilDelivered();
        // Polls are short requests; a patch the device happened to send meanwhile is not one of them.
        for (auto& b : sentToPedal())
            if (b.size() <= 16)
                idle.insert (b);
        pedal->pedal->getTraffic().clear();
    }

    /** The messages sent since the traffic was cleared that an idle device does not send. */
    std::vector<Bytes> sentBeyondPolls()
    {
        std::vector<Bytes> out;
        for (auto& b : sentToPedal())
            if (idle.count (b) == 0)
                out.push_back (b);
        return out;
    }

    std::set<Bytes> idle;

    kz::test::ScopedConfigHome configHome;
    editors_test::CommandRecordingApplication app;
    editors_test::StandardTheme theme;
    std::unique_ptr<editors_test::EmulatedPedal> pedal;
};
} // namespace

TEST_P (EffectsEditorRoadTrip, AKnobTurnChangesOnlyItsParameterInThePedalsEditBufferAndLoadingSendsNothing)
{
    auto& device = *pedal->device;
    const int cell = device.getCurrentCell();
    ASSERT_GE (cell, 0);
    const auto original = bytesOf (pedal->pedal->getCellImage (cell));
    ASSERT_FALSE (original.empty());

    kz::test::TestWindow window (1100, 700);
    PlimPresetEffectsEditor editor (pedal->manager.get(), &device, nullptr);
    editor.createContent();
    editor.setSize (1100, 700);
    window.addAndMakeVisible (editor);
    EditorViewStandIn view (device, editor);

    // Loading the patch into the editor travels no road back.
    learnIdleTraffic();
    view.refreshFromDevice();
    runFor (700);
    settle();
    EXPECT_EQ (sentBeyondPolls(), std::vector<Bytes>()) << "loading sends nothing";
    EXPECT_EQ (view.writes, 0);
    EXPECT_FALSE (editor.isChanged());
    ASSERT_GT (editor.getChain()->getNumItems(), 0);

    // The knob of the first numeric parameter of the selected effect.
    const int selected = editor.getChain()->getSelectedIndex();
    ASSERT_GE (selected, 0);
    const auto effect = editor.getSelectedEffect();
    ASSERT_NE (effect, nullptr);
    PlimParamEditorNum* knobEditor = nullptr;
    for (auto& e : editor.getParamEditors())
        if (auto* num = dynamic_cast<PlimParamEditorNum*> (e.get()); num != nullptr && knobEditor == nullptr &&
                                                                     num->isShowing() && e->getParameter() != nullptr &&
                                                                     e->getParameter()->getMaxValue() >= 10)
            knobEditor = num;
    ASSERT_NE (knobEditor, nullptr) << "the selected effect has a numeric parameter";
    const auto param = knobEditor->getParameter();
    const auto& params = effect->getParams();
    const int index = (int)(std::find (params.begin(), params.end(), param) - params.begin());
    ASSERT_LT (index, (int)params.size());
    const int before = param->getValue();

    // Turned by the mouse: down on the knob, dragged, released.
    auto& knob = knobEditor->getKnob();
    const auto centre = knob.getLocalBounds().getCentre();
    const auto towards = before > param->getMaxValue() / 2 ? juce::Point<int> (0, 40) : juce::Point<int> (0, -40);
    kz::test::PeerInput input;
    input.press (knob, centre);
    for (int step = 1; step <= 4; ++step)
        input.drag (knob, centre + towards * step / 4);
    input.release (knob, centre + towards);
    const int after = param->getValue();
    ASSERT_NE (after, before) << "the knob turned";

    const auto expected = withParameter (GetParam(), device.getDeviceId(), original, selected, index, after);
    ASSERT_EQ (expected.size(), original.size());
    ASSERT_NE (expected, original);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view.writes > 0; }, 2000));
    kz::test::waitUntil (
        [&]
        {
            pedal->clock->advance (20); // the device sends edits after a quiet moment of its clock
            return bytesOf (pedal->pedal->getEditBuffer()) == expected;
        },
        3000);
    settle();
    EXPECT_EQ (bytesOf (pedal->pedal->getEditBuffer()), expected)
        << "only the parameter's bytes changed; differing at"
        << differences (bytesOf (pedal->pedal->getEditBuffer()), expected) << "; edit changed"
        << differences (original, expected) << " param " << index << " " << before << "->" << after;
    {
        const juce::ScopedLock sl (device.getLock());
        EXPECT_EQ (bytesOf (device.getCellData (cell)), expected);
    }
    if (GetParam() != "ms50g") // a classic pedal keeps what its edit buffer gets
    {
        EXPECT_EQ (bytesOf (pedal->pedal->getCellImage (cell)), original) << "the pedal's memory is not written";
    }
    EXPECT_FALSE (editor.isChanged()) << "the view took the edit";

    // A change of the device reloads the editor, keeping its blocks and sending nothing back.
    juce::Component::SafePointer<PlimEffectComp> block (editor.getChain()->getItem (selected));
    pedal->pedal->getTraffic().clear();
    const int writes = view.writes, refreshes = view.refreshes;
    device.sendChangeMessage();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view.refreshes > refreshes; }, 2000));
    runFor (700);
    settle();
    EXPECT_EQ (view.writes, writes);
    EXPECT_EQ (sentBeyondPolls(), std::vector<Bytes>());
    EXPECT_EQ (editor.getChain()->getItem (selected), block.getComponent());
    EXPECT_EQ (editor.getSelectedEffect()->getParamValue (index), after);
}

INSTANTIATE_TEST_SUITE_P (ZxnAndClassic, EffectsEditorRoadTrip, ::testing::Values ("zg3n", "ms50g"),
                          [] (const ::testing::TestParamInfo<std::string>& info) { return info.param; });

namespace
{
/** The effects editor on an emulated G3n whose cell 0 starts with the rhythm effect, with the real popups. */
class EffectsEditorRhythm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZxNEffect::installMaker();
        ZxNPopupWindows::install();
        pedal = editors_test::EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);

        auto image = ZxnPatchImage::emptyPatch (kz::emulator::ZxnModel::byId ("zg3n"));
        image.name = "Drums";
        image.units[0].id = ZxNDevice::rhythmEffectId;
        image.units[0].on = 1;
        image.rhythmPosition = 1;
        const auto bytes = image.encode (736);
        pedal->pedal->setCellImage (0, juce::MemoryBlock (bytes.data(), bytes.size()));
        pedal->pedal->setCurrentCell (0);
        ASSERT_TRUE (pedal->loadCells());
        ASSERT_EQ (pedal->device->getCurrentCell(), 0);
    }

    void TearDown() override
    {
        if (pedal != nullptr && pedal->device->isRhythmOn())
            pedal->device->toggleRhythm (nullptr);
        kz::test::pump (50);
        pedal.reset();
        ZxNPopupLauncher::set (nullptr);
        ZxNEffectFactory::setEffectCompMaker (nullptr);
    }

    void runFor (int ms)
    {
        for (int t = 0; t < ms; t += 20)
        {
            pedal->clock->advance (20);
            kz::test::pump (20);
        }
    }

    /** Clicks the second switch with the mouse; the switch posts command 10044, and the test plays the
        client window's part: the device's rhythm popup opens at the rhythm block. */
    void clickSecondSwitch (PlimPresetEffectsEditor& editor)
    {
        auto& button = editor.getSecondSwitch();
        ASSERT_TRUE (button.isShowing()) << "the rhythm's own switch is on the screen";
        app.takeCommands();
        kz::test::PeerInput().click (button);
        kz::test::pump (30);
        ASSERT_EQ (app.takeCommands(), juce::Array<int> ({ 10044 })) << "the switch only posts the command";
        pedal->device->toggleRhythm (editor.getChain()->findRhythmItem());
        runFor (300);
    }

    /** Clicks the editor beside the open (modal) rhythm popup, which closes it and stops the rhythm. */
    void clickBesidePopup (PlimPresetEffectsEditor& editor)
    {
        runFor (600); // past the popup's guard against the click that opened it
        auto* popup = dynamic_cast<juce::Component*> (dynamic_cast<ZxNDevice&> (*pedal->device).getOpenPopup());
        ASSERT_NE (popup, nullptr);
        const auto popupArea = popup->getTopLevelComponent()->getScreenBounds();
        const auto inside = editor.getLocalBounds().reduced (4);
        for (auto corner : { inside.getTopLeft(), inside.getBottomLeft(), inside.getTopRight() })
        {
            if (! popupArea.contains (editor.localPointToGlobal (corner)))
            {
                kz::test::PeerInput().click (editor, corner);
                runFor (300);
                return;
            }
        }
        FAIL() << "the popup covers the editor";
    }

    kz::test::ScopedConfigHome configHome;
    editors_test::CommandRecordingApplication app;
    editors_test::StandardTheme theme;
    std::unique_ptr<editors_test::EmulatedPedal> pedal;
};
} // namespace

TEST_F (EffectsEditorRhythm, ClosingTheRhythmWritesItsPatternAndVolumeIntoThePatchAndThePedalsEditBuffer)
{
    auto& device = *pedal->device;
    ASSERT_TRUE (device.isRhythmSupported());
    const auto original = bytesOf (pedal->pedal->getCellImage (0));

    kz::test::TestWindow window (1100, 700);
    PlimPresetEffectsEditor editor (pedal->manager.get(), &device, nullptr);
    editor.createContent();
    editor.setSize (1100, 700);
    window.addAndMakeVisible (editor);
    EditorViewStandIn view (device, editor);
    view.refreshFromDevice();
    runFor (300);

    auto* block = editor.getChain()->findRhythmItem();
    ASSERT_NE (block, nullptr);
    editor.getChain()->selectItem (0);
    kz::test::pump (30);
    ASSERT_EQ (editor.getSelectedEffect()->getId(), ZxNDevice::rhythmEffectId);
    EXPECT_TRUE (editor.getSelectedEffect()->isDeviceSwitched()) << "the rhythm has a switch of its own";
    runFor (300);
    const int editsBefore = view.changedEdits;
    Bytes shown;
    {
        const juce::ScopedLock sl (device.getLock());
        shown = bytesOf (device.getCellData (0));
    }
    const int pattern = editor.getSelectedEffect()->getParamValue (0) == 3 ? 4 : 3;
    const int volume = editor.getSelectedEffect()->getParamValue (3) == 60 ? 61 : 60;

    // On: the switch follows the device, nothing is written into the patch.
    clickSecondSwitch (editor);
    ASSERT_TRUE (device.isRhythmOn());
    EXPECT_TRUE (editor.getSecondSwitch().getToggleState());
    EXPECT_TRUE (editor.getChain()->findRhythmItem()->getEffectInfo()->isDeviceOn());
    EXPECT_EQ (view.changedEdits, editsBefore) << "switching the rhythm on changes no patch";

    // The player picks a pattern and a volume in the popup.
    auto* popup = dynamic_cast<ZxNRhythmPopup*> (dynamic_cast<ZxNDevice&> (device).getOpenPopup());
    ASSERT_NE (popup, nullptr);
    popup->getPatternControl()->setValue (pattern);
    popup->getPatternControl()->sendSynchronousChangeMessage();
    popup->getVolumeControl()->setValue (volume);
    popup->getVolumeControl()->sendSynchronousChangeMessage();
    runFor (200);

    // Off: the pattern and volume go into the patch, which is marked changed and reaches the pedal.
    const int writes = view.writes;
    clickBesidePopup (editor);
    ASSERT_FALSE (device.isRhythmOn());
    EXPECT_FALSE (editor.getSecondSwitch().getToggleState());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view.writes > writes; }, 3000)) << "the editor reported an edit";
    EXPECT_EQ (view.changedEdits, editsBefore + 1) << "the patch was marked changed";

    const auto rhythm = editor.getChain()->findRhythmItem()->getEffectInfo();
    EXPECT_EQ (rhythm->getParamValue (0), pattern);
    EXPECT_EQ (rhythm->getParamValue (3), volume);

    auto expected = withParameter ("zg3n", device.getDeviceId(), shown, 0, 0, pattern);
    expected = withParameter ("zg3n", device.getDeviceId(), expected, 0, 3, volume);
    ASSERT_FALSE (expected.empty());
    kz::test::waitUntil (
        [&]
        {
            pedal->clock->advance (20);
            return bytesOf (pedal->pedal->getEditBuffer()) == expected;
        },
        3000);
    kz::test::settle (*pedal->ports, 80);
    EXPECT_EQ (bytesOf (pedal->pedal->getEditBuffer()), expected)
        << "differing at" << differences (bytesOf (pedal->pedal->getEditBuffer()), expected);
    {
        const juce::ScopedLock sl (device.getLock());
        EXPECT_EQ (bytesOf (device.getCellData (0)), expected);
    }
    EXPECT_EQ (bytesOf (pedal->pedal->getCellImage (0)), original) << "nothing is stored before Apply";
}
