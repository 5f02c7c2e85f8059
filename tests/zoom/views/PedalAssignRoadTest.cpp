// The expression-pedal assignment as a player sets it: opened from the effects editor of a classic pedal with an
// expression pedal (its pedal button, clicked through the window, and command 10025), an effect parameter chosen
// in the list's menu and its range set with the mouse, followed into the patch and the pedal's edit buffer, and
// taken back with Revert (Ctrl+Z).

#include "EditorViewSupport.h"

#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/PeerInput.h"
#include "emulator/classic/ClassicPatchImage.h"
#include "support/Bytes.h"
#include "zoom/classic/Zoom1onEffectFactory.h"
#include "zoom/classic/ZoomB1Xon.h"
#include "zoom/classic/ZoomG1Xon.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPedalAssignEditor.h"
#include "zoom/editors/PlimPresetVolumeEditor.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/walk/WalkSupport.h"
#include "zoom/shared/PlimSettings.h"

namespace
{
using namespace views_test;

/** Two effects of the 1on family, marked as available on the G1Xon and the B1Xon. The shipped catalogue holds
    effects of the B1on only (no table of the expression-pedal models exists), so without these the chain of
    those models has no parameter to assign. */
const char* const pedalModelsCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="1" name="Dynamics / Filter">
    <effect id="0x006a0002" name="160 Comp" ver="0x00001010">
      <param name="THRSH" type="1" max="60" def="38"/>
      <param name="Ratio" type="1" max="90" def="30"/>
      <param name="Gain" type="1" max="20" def="6"/>
      <param name="Knee" type="1" max="1" def="0"/>
      <param name="Level" type="1" max="150" def="100" p="1"/>
    </effect>
    <effect id="0x00200104" name="M-Filter" ver="0x00001010">
      <param name="Freq" type="1" max="100" def="56" p="1"/>
      <param name="Sense" type="1" max="10" def="5"/>
      <param name="Reso" type="1" max="10" def="7" p="1"/>
      <param name="Type" type="1" max="2" def="2"/>
      <param name="Chara" type="1" max="1" def="1"/>
      <param name="VLCTY" type="1" max="1" def="0"/>
      <param name="Bal" type="1" max="100" def="100" p="1"/>
      <param name="Level" type="1" max="150" def="100" p="1"/>
    </effect>
  </group>
</effects>
)";

/** The 1on effect factory with the effects above added to the shipped catalogue. */
class PedalModelsFactory : public zoom::Zoom1onEffectFactory
{
public:
    explicit PedalModelsFactory (PlimDevice* device)
        : Zoom1onEffectFactory (device)
    {
        buildCatalogue (pedalModelsCatalogue, catalogueFilter (device->getDeviceId(), device->getFirmwareVersion()));
    }
};

/** The product's model class, with the catalogue above. */
template <typename Model> class WithPedalModelsCatalogue : public Model
{
public:
    using Model::Model;
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override
    {
        return std::make_shared<PedalModelsFactory> (this);
    }
};

struct RoadCase
{
    const char* name;
    PlimModel model;
    const char* deviceName;
};

void PrintTo (const RoadCase& c, std::ostream* os) { *os << c.name; }

// Cell 2 of the emulated pedals holds "160 Comp", "M-Filter", "160 Comp"; its pedal moves the output volume
// from 0 to 62. The player picks the M-Filter's balance: chain position 1, parameter 6.
constexpr int cell = 2;
constexpr int oldTarget = 8, oldMinimum = 0, oldMaximum = 62;
constexpr int newTarget = 1 + 3, newParameter = 6 + 2;
const char* const entryText = "[ M-Filter ] : Bal";

class PedalAssignRoad : public EditorViewOnPedal, public ::testing::WithParamInterface<RoadCase>
{
protected:
    void SetUp() override
    {
        EditorViewOnPedal::SetUp();
        PlimParamEditorBase::installEditorHooks();
        ZoomEffect::installMaker(); // the classic effect blocks, as the program installs them at start-up
        manager->setModelFactory (
            [] (PlimHrdwDeviceManager& m, int familyId, int subType,
                const juce::String& name) -> std::shared_ptr<PlimDevice>
            {
                if (familyId == PlimModelRecord::get (PlimModel::G1Xon).familyId)
                    return std::make_shared<WithPedalModelsCatalogue<zoom::ZoomG1Xon>> (&m, name);
                if (familyId == PlimModelRecord::get (PlimModel::B1Xon).familyId)
                    return std::make_shared<WithPedalModelsCatalogue<zoom::ZoomB1Xon>> (&m, name);
                return PlimModelFactory::create (m, familyId, subType, name);
            });
    }

    void TearDown() override
    {
        if (client != nullptr)
        {
            client->removeKeyListener (commands().getKeyMappings());
            commands().setFirstCommandTarget (nullptr);
            client->removeFromDesktop();
            client.reset();
        }
        EditorViewOnPedal::TearDown();
        zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
    }

    /** Plugs the model in with the catalogue above on both sides, lets the test change the pedal's memory
        before the program reads it, opens it in the product's client window and shows the cell. */
    bool open (const std::function<void()>& prepare = {})
    {
        catalogueFile.replaceWithText (pedalModelsCatalogue);
        const auto setup = kz::emu::PedalSetup::forModel (GetParam().model);
        auto p = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue = catalogueFile;
        p->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
        pedals.push_back (std::move (p));
        pedal = pedals.back().get();

        if (prepare)
            prepare();

        // A player who has seen the quick-start guide and asked not to see it again.
        PlimMain::getInstance()->getProperties().setValue (PlimSettings::Keys::dontShowQuickStart, true);
        client = std::make_shared<PlimClientWnd> (manager);
        if (! client->initialise())
            return false;
        // The client answers the commands and their keys, as the program's main client does.
        commands().setFirstCommandTarget (client.get());
        client->addKeyListener (commands().getKeyMappings());
        client->setSize (1366, 768);
        client->addToDesktop (0);
        client->setVisible (true);
        client->toFront (true);
        kz::test::waitUntil ([this] { return client->getPeer() != nullptr && client->getPeer()->isFocused(); }, 5000);

        scan();
        manager->openDevice (0);

        if (! waitForOpen (GetParam().deviceName) ||
            ! kz::test::waitUntil ([this] { return client->getShownPedalEditor() != nullptr; }, 10000))
            return false;

        view = client->getShownPedalEditor();
        device = manager->getDevice();
        return waitForShownCell() && pressCell (cell);
    }

    static juce::ApplicationCommandManager& commands() { return PlimMain::getInstance()->getCommandManager(); }

    PlimPresetEffectsEditor& effects() { return *view->getEffectsEditor(); }

    /** The open assignment panel once its call-out shows it, or null. */
    PlimPedalAssignEditor* waitForPanel()
    {
        kz::test::waitUntil (
            [this]
            {
                auto* panel = effects().getPedalAssignEditor();
                return panel != nullptr && panel->isShowing() &&
                       panel->findParentComponentOfClass<cmn::CallOutDialog>();
            },
            3000);
        auto* panel = effects().getPedalAssignEditor();
        return panel != nullptr && panel->isShowing() ? panel : nullptr;
    }

    /** Closes the call-out with its "Dismiss" button, clicked as the player does. */
    bool dismiss (PlimPedalAssignEditor& panel)
    {
        auto* callOut = panel.findParentComponentOfClass<cmn::CallOutDialog>();
        if (callOut == nullptr)
            return false;
        input.click (callOut->getDismissButton());
        return kz::test::waitUntil ([this] { return effects().getPedalAssignEditor() == nullptr; }, 3000);
    }

    /** The shown popup menu's item with the text, if any. */
    static juce::Component* findMenuItem (const juce::String& text)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                if (auto* handler = window->getAccessibilityHandler();
                    handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                    for (auto* item : window->getChildren())
                        if (auto* h = item->getAccessibilityHandler(); h != nullptr && h->getTitle() == text)
                            return item;
        return nullptr;
    }

    /** Opens the target list's menu with a click and clicks the entry in it. */
    bool chooseEntry (PlimPedalAssignEditor& panel, const juce::String& text)
    {
        input.click (panel.getTargetList());
        if (! kz::test::waitUntil ([&] { return findMenuItem (text) != nullptr; }, 3000))
            return false;

        // A menu takes no release in its first quarter second (the release of the click that opened it).
        kz::test::pump (300);
        auto* item = findMenuItem (text);
        if (item == nullptr)
            return false; // the menu closed by itself before the click
        const auto centre = item->getLocalBounds().getCentre();
        input.move (*item, centre);
        kz::test::pump (150);
        // The window system keeps the button state that a menu asks for; a synthetic press sets it too.
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        input.press (*item, centre);
        kz::test::pump (100);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        input.release (*item, centre);
        return kz::test::waitUntil ([&] { return findMenuItem (text) == nullptr; }, 3000);
    }

    /** Drags a value knob up (positive) or down by some pixels, as the player does. */
    void dragKnob (PlimParamEditorBase* editor, int pixelsUp)
    {
        auto* numeric = dynamic_cast<PlimParamEditorNum*> (editor);
        ASSERT_NE (numeric, nullptr);
        auto& knob = numeric->getKnob();
        const auto centre = knob.getLocalBounds().getCentre();
        input.press (knob, centre);
        for (int step = 1; step <= 4; ++step)
            input.drag (knob, centre.translated (0, -pixelsUp * step / 4));
        input.release (knob, centre.translated (0, -pixelsUp));
        kz::test::pump (100);
    }

    kz::test::Bytes editBuffer() { return kz::test::bytesOf (pedal->getEditBuffer()); }

    /** The assignment the program holds for a cell. */
    std::array<int, 4> patchAssignment (int ofCell = cell)
    {
        const juce::ScopedLock sl (device->getLock());
        PlimEffectInfoSet set;
        device->getPresetEffects (ofCell, set, nullptr);
        return { set.pedalTarget, set.pedalParameter, set.pedalMinimum, set.pedalMaximum };
    }

    /** The assignment in the pedal's edit buffer, read by the emulator's own unpacking. */
    std::array<int, 4> editBufferAssignment()
    {
        const auto patch = kz::emulator::ClassicPatchImage::decode (pedal->getSetup().familyId, editBuffer());
        return { patch.pedalTarget, patch.pedalParam, patch.pedalMin, patch.pedalMax };
    }

    /** What the emulator's own packing makes of a patch with only its assignment changed. */
    kz::test::Bytes withAssignment (const kz::test::Bytes& image, const std::array<int, 4>& assignment)
    {
        const auto familyId = pedal->getSetup().familyId;
        auto patch = kz::emulator::ClassicPatchImage::decode (familyId, image);
        patch.pedalTarget = assignment[0];
        patch.pedalParam = assignment[1];
        patch.pedalMin = assignment[2];
        patch.pedalMax = assignment[3];
        return patch.encode (familyId, image);
    }

    kz::test::TempFolder folder;
    juce::File catalogueFile = folder.get().getChildFile ("effects-1on.xml");
    std::shared_ptr<PlimClientWnd> client;
    kz::test::PeerInput input;
};
} // namespace

TEST_P (PedalAssignRoad, AnEffectParameterChosenWithTheMouseReachesThePatchAndTheEditBufferAndRevertTakesItBack)
{
    ASSERT_TRUE (open());
    ASSERT_TRUE (effects().getPedalButton().isShowing());
    const auto before = editBuffer();
    ASSERT_EQ (editBufferAssignment(), (std::array<int, 4>{ oldTarget, 0, oldMinimum, oldMaximum }));
    ASSERT_EQ (patchAssignment(), editBufferAssignment()) << "the program reads what the pedal holds";

    // The pedal button, clicked: the panel shows the patch's assignment.
    input.click (effects().getPedalButton());
    auto* panel = waitForPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSelectedItemId(), PedalAssignItemId::outputVolume);
    EXPECT_EQ (panel->getMinimum(), oldMinimum);
    EXPECT_EQ (panel->getMaximum(), oldMaximum);
    EXPECT_EQ (panel->findParentComponentOfClass<cmn::CallOutDialog>()->getName(),
               "Setup of the expression pedal parameters");

    // The M-Filter's balance, chosen in the list's menu; its range starts as the parameter's whole range.
    ASSERT_TRUE (chooseEntry (*panel, entryText));
    ASSERT_EQ (panel->getSelectedItemId(), PedalAssignItemId::make (newTarget, newParameter));
    ASSERT_EQ (panel->getMinimum(), 0);
    ASSERT_EQ (panel->getMaximum(), 100);

    // Pedal up a little above nothing, pedal down a little below the whole.
    dragKnob (panel->getMinimumEditor(), 40);
    dragKnob (panel->getMaximumEditor(), -40);
    const std::array<int, 4> chosen{ newTarget, newParameter, panel->getMinimum(), panel->getMaximum() };
    EXPECT_GT (chosen[2], 0);
    EXPECT_LT (chosen[3], 100);
    EXPECT_LT (chosen[2], chosen[3]);

    // The window as the player sees it, the panel over the editor.
    kz::test::pump (100);
    kz::test::saveSnapshot (walk::screenOf (*client), juce::String ("pedal-assign-screen-") + GetParam().name);

    ASSERT_TRUE (dismiss (*panel));
    kz::test::pump (300);
    ASSERT_TRUE (kz::test::settle (*ports, 100));

    EXPECT_EQ (patchAssignment(), chosen);
    EXPECT_EQ (editBufferAssignment(), chosen);
    EXPECT_EQ (editBuffer(), withAssignment (before, chosen)) << "only the assignment's bits changed";
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_TRUE (view->isPatchModified()) << "an assignment edit alone is a change of the patch";
    EXPECT_FALSE (view->canClose (false)) << "leaving the patch asks first (the player cancels)";
    EXPECT_EQ (questions.size(), 1u);

    // Command 10025 (the patch menu's "Expression pedal assignment") opens it again on the new assignment.
    ASSERT_TRUE (commands().invokeDirectly (CommandIDs::expressionPedalSetup, false));
    panel = waitForPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSelectedItemId(), PedalAssignItemId::make (newTarget, newParameter));
    EXPECT_EQ (panel->getTargetList().getText(), entryText);
    EXPECT_EQ (panel->getMinimum(), chosen[2]);
    EXPECT_EQ (panel->getMaximum(), chosen[3]);
    ASSERT_TRUE (dismiss (*panel));

    // Ctrl+Z (Revert changes) brings the old assignment back, in the program and in the pedal.
    ASSERT_NE (client->getPeer(), nullptr);
    client->getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! view->getModified(); }, 3000));
    kz::test::pump (300);
    ASSERT_TRUE (kz::test::settle (*ports, 100));
    EXPECT_EQ (editBuffer(), before);
    EXPECT_EQ (patchAssignment(), (std::array<int, 4>{ oldTarget, 0, oldMinimum, oldMaximum }));

    input.click (effects().getPedalButton());
    panel = waitForPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSelectedItemId(), PedalAssignItemId::outputVolume);
    EXPECT_EQ (panel->getMinimum(), oldMinimum);
    EXPECT_EQ (panel->getMaximum(), oldMaximum);
    ASSERT_TRUE (dismiss (*panel));
}

TEST_P (PedalAssignRoad, APatchWithoutEffectsAndAStoredAssignmentIsLeftWithoutAQuestionOrAStore)
{
    // Cell 3 becomes a patch with no effect at all whose pedal moves the input volume from 20 to 80.
    constexpr int emptyCell = 3, nextCell = 4;
    const std::array<int, 4> stored{ 2, 0, 20, 80 };
    ASSERT_TRUE (open (
        [&]
        {
            const auto familyId = pedal->getSetup().familyId;
            const auto image = kz::test::bytesOf (pedal->getCellImage (emptyCell));
            auto patch = kz::emulator::ClassicPatchImage::decode (familyId, image);
            patch.effectCount = 0;
            patch.pedalTarget = stored[0];
            patch.pedalParam = stored[1];
            patch.pedalMin = stored[2];
            patch.pedalMax = stored[3];
            const auto changed = patch.encode (familyId, image);
            pedal->setCellImage (emptyCell, juce::MemoryBlock (changed.data(), changed.size()));
        }));

    std::vector<int> written;
    pedal->setCellWrittenCallback ([&written] (int c) { written.push_back (c); });
    ASSERT_NE (client->getPeer(), nullptr);

    // Without and with auto-save: the player steps onto the patch with the footswitch and leaves it with the
    // Next patch key.
    for (const bool autoSave : { false, true })
    {
        SCOPED_TRACE (autoSave ? "auto-save" : "no auto-save");
        PlimMain::getInstance()->getProperties().setValue (PlimSettings::Keys::autoSaveChanges, autoSave);
        ASSERT_TRUE (pressCell (emptyCell));
        kz::test::pump (300);
        ASSERT_EQ (effects().getChain()->getNumItems(), 0) << "the patch shows no effect block";
        ASSERT_EQ (patchAssignment (emptyCell), stored);
        const auto image = pedal->getCellImage (emptyCell);
        written.clear();

        client->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        const bool left = kz::test::waitUntil ([this] { return view->getShownCell() == nextCell; }, 10000);
        EXPECT_TRUE (questions.empty()) << "nobody edited the patch";
        ASSERT_TRUE (left);
        ASSERT_TRUE (kz::test::settle (*ports, 200));

        EXPECT_TRUE (written.empty()) << "nothing was stored";
        EXPECT_EQ (pedal->getCellImage (emptyCell), image);
        EXPECT_EQ (patchAssignment (emptyCell), stored);
        EXPECT_FALSE (view->getModified());
    }
}

INSTANTIATE_TEST_SUITE_P (ModelsWithAnExpressionPedal, PedalAssignRoad,
                          ::testing::Values (RoadCase{ "G1Xon", PlimModel::G1Xon, "Zoom G1Xon" },
                                             RoadCase{ "B1Xon", PlimModel::B1Xon, "Zoom B1Xon" }),
                          [] (const auto& info) { return std::string (info.param.name); });
