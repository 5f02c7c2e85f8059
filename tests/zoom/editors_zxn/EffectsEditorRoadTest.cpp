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
    int writes = 0, refreshes = 0;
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
