#pragma once

#include "ViewsTestSupport.h"
#include "support/Bytes.h"
#include "support/HeldFileDialogs.h"

#include "emulator/zxn/ZxnPedalActions.h"

#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/ManualDeviceClock.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/views/PlimEditorManager.h"
#include "zoom/views/PlimPopupMenus.h"
#include "zoom/zxn/ZxNDevice.h"

#include <optional>

namespace views_test
{
/** Up to count catalogue effects of a width that can stand in a chain (no empty or rhythm effect). */
inline juce::Array<int> effectsOfWidth (PlimEffectFactory& factory, int slots, int count)
{
    juce::Array<int> out;
    for (const auto& [id, effect] : factory.getEffects())
        if (id != 0 && effect->isVisible() && effect->isInstalled() && effect->getSlots() == slots &&
            effect->getGroup() != nullptr && effect->getGroup()->id != 0 && id != PlimEffectFactory::rhythmEffectId &&
            out.size() < count)
            out.add (id);
    return out;
}

using HeldDialogs = kz::test::HeldFileDialogs;

/** The editor view in a window of its own on the desktop. */
struct ViewWindow : juce::Component
{
    ViewWindow (std::shared_ptr<PlimEditorManager> v, int w, int h)
        : view (std::move (v))
    {
        setOpaque (true);
        addAndMakeVisible (*view);
        setSize (w, h);
        addToDesktop (0);
        setVisible (true);
    }

    ~ViewWindow() override
    {
        removeChildComponent (view.get());
        removeFromDesktop();
    }

    void resized() override { view->setBounds (getLocalBounds()); }
    void paint (juce::Graphics&) override {}

    std::shared_ptr<PlimEditorManager> view;
};

/** A pedal opened by the product's device manager and the editor view on it. The leave question,
    the system clipboard and the context menus are answered by the test. */
class EditorViewOnPedal : public EmulatedPedals
{
protected:
    void SetUp() override
    {
        EmulatedPedals::SetUp();

        FileDialogPresenter::set (dialogs);
        previousAsker = PlimEditorManager::leaveQuestionAsker();
        previousWriter = PlimEditorManager::clipboardWriter();
        PlimEditorManager::leaveQuestionAsker() = [this] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
        {
            questions.push_back (q);
            autoSave = answerAutoSave;
            return answer;
        };
        PlimEditorManager::clipboardWriter() = [this] (const juce::String& text) { clipboardText = text; };
        PlimPopupMenus::setMenuShower (
            [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
            {
                shownMenus.push_back (menu);
                menuResults.push_back (std::move (onResult));
            });
    }

    void TearDown() override
    {
        window.reset();
        kz::test::pump (20);
        PlimPopupMenus::setMenuShower (nullptr);
        FileDialogPresenter::set (nullptr);
        PlimEditorManager::leaveQuestionAsker() = previousAsker;
        PlimEditorManager::clipboardWriter() = previousWriter;
        EmulatedPedals::TearDown();
    }

    /** Plugs a G3n in (keeping its protocols for fault injection), opens it and shows its editor. */
    bool openG3n (int width = 1366, int height = 768)
    {
        auto p = kz::emulator::makeZxnLivePedal (*ports, kz::emulator::ZxnModel::byId ("zg3n"),
                                                 catalogue ("effects-zxn.xml"), {}, &zxnActions, &zxnProtocol);
        zxnProtocol->getFiles().fillForModel (kz::emulator::ZxnModel::byId ("zg3n"), catalogue ("effects-zxn.xml"));
        pedals.push_back (std::move (p));
        pedal = pedals.back().get();

        scan();
        manager->openDevice (0);
        return waitForOpen ("Zoom G3n") && showEditor (width, height);
    }

    /** Presses the pedal's footswitch of a patch; true once the program follows the pedal there and the ports are
        quiet. */
    bool stepPedalTo (int cell)
    {
        zxnActions->pressFootswitch (cell);
        return kz::test::waitUntil ([&] { return device->getCurrentCell() == cell; }, 10000) &&
               kz::test::settle (*ports, 300);
    }

    /** A G3n opened on the tests' clock, with its own auto-save as asked and a knob of the shown patch. */
    struct G3nOnTheTestsClock
    {
        ZxNDevice* zxn = nullptr;
        std::shared_ptr<ManualDeviceClock> clock;
        PlimParamEditorNum* knob = nullptr; // null when anything failed
        int cell = -1;                      // the patch shown
    };

    G3nOnTheTestsClock openG3nOnTheTestsClock (bool storeOnLeave)
    {
        G3nOnTheTestsClock opened;
        if (! openG3n() || (opened.zxn = dynamic_cast<ZxNDevice*> (device.get())) == nullptr)
            return opened;
        opened.clock = useTheTestsClock();
        pedal->setStoreEditBufferOnLeave (storeOnLeave);
        opened.cell = device->getCurrentCell();
        opened.knob = findKnob();
        return opened;
    }

    /** Gives the open device a clock that runs only while the device waits for the pedal, so that an edit's quiet
        time ends when the test says (clear of the quick-selection window). */
    std::shared_ptr<ManualDeviceClock> useTheTestsClock()
    {
        auto clock = std::make_shared<ManualDeviceClock> (juce::Time::getMillisecondCounter() + 100000);
        clock->setAutoAdvance (true);
        device->setClock (clock);
        return clock;
    }

    /** Plugs an MS-50G in, opens it and shows its editor. */
    bool openMs50g (int width = 1366, int height = 768)
    {
        pedal = &plugClassic (PlimModel::Ms50g);
        scan();
        manager->openDevice (0);
        return waitForOpen ("Zoom MS-50g") && showEditor (width, height);
    }

    /** Plugs a B1X Four in, opens it and shows its editor. */
    bool openB1xFour (int width = 1366, int height = 768)
    {
        pedal = &plugZxn ("zb1xf", "2.00");
        scan();
        manager->openDevice (0);
        return waitForOpen ("Zoom B1Xfour") && showEditor (width, height);
    }

    /** Plugs a B1on in, opens it and shows its editor. */
    bool openB1on (int width = 1366, int height = 768)
    {
        pedal = &plugClassic (PlimModel::B1on);
        scan();
        manager->openDevice (0);
        return waitForOpen ("Zoom B1on") && showEditor (width, height);
    }

    bool showEditor (int width, int height)
    {
        device = manager->getDevice();
        auto v = std::make_shared<PlimEditorManager> (manager.get(), device);
        window = std::make_unique<ViewWindow> (v, width, height);
        view = v.get();
        kz::test::waitUntil ([this] { return window->isShowing(); }, 10000);
        // In front with the focus, as the program's window is when the user works in it (menus need it).
        window->toFront (true);
        kz::test::waitUntil ([this] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 5000);
        return waitForShownCell();
    }

    /** Waits until the view shows the pedal's current cell. */
    bool waitForShownCell (int timeoutMs = 10000)
    {
        return kz::test::waitUntil (
            [this] { return device->getCurrentCell() >= 0 && view->getShownCell() == device->getCurrentCell(); },
            timeoutMs);
    }

    /** Selects a cell as a player on the pedal does and waits for the view to show it. */
    bool pressCell (int cell)
    {
        pedal->pressCell (cell);
        return kz::test::waitUntil ([this, cell] { return view->getShownCell() == cell; }, 10000);
    }

    /** Messages of the pedal's own frame with the command that went to the pedal. */
    int sent (int command)
    {
        return pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                          [this, command] (const juce::MidiMessage& m)
                                          { return pedal->isOwnCommand (m, command); });
    }

    /** Program changes sent to the pedal. */
    int programChanges()
    {
        return pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                          [] (const juce::MidiMessage& m) { return m.isProgramChange(); });
    }

    /** The first numeric knob among the selected effect's parameters, selecting another effect of the
        chain when the selected one has none. */
    PlimParamEditorNum* findKnob()
    {
        auto* effects = view->getEffectsEditor();

        for (int attempt = -1; attempt < 8; ++attempt)
        {
            if (attempt >= 0)
            {
                PlimEffectInfoSet set;
                int selected = -1;
                effects->getEffects (set, selected);
                if (attempt >= (int)set.effects.size())
                    break;
                effects->setEffects (set, attempt);
                kz::test::pump (20);
            }

            for (auto& editor : effects->getParamEditors())
                if (auto* knob = dynamic_cast<PlimParamEditorNum*> (editor.get()))
                    return knob;
        }

        return nullptr;
    }

    /** Turns a knob one step away from its value (as the user does) and returns the old value. */
    static double turn (PlimParamEditorNum& knob)
    {
        auto& control = knob.getKnob();
        const double old = control.getValue();
        control.setValue (old < control.getMaximum() ? old + 1.0 : old - 1.0, PlimParamNumControl::syncNotification);
        return old;
    }

    /** A knob of the shown patch turned in the window, once its load has reached the pedal: the knob, the
        cell, the pedal's stored image of it, the edit buffer the turn left and the knob's value before it. */
    struct KnobEdit
    {
        PlimParamEditorNum* knob = nullptr;
        int cell = -1;
        juce::MemoryBlock stored, edited;
        double oldValue = 0.0;
    };
    std::optional<KnobEdit> turnAKnobOfTheShownPatch()
    {
        auto* knob = findKnob();
        if (knob == nullptr)
            return std::nullopt;
        const int cell = device->getCurrentCell();
        auto stored = pedal->getCellImage (cell);
        // The turn's own load, also after the loads of earlier edits.
        const int loads = sent (0x28);
        const double old = turn (*knob);
        if (! waitForLoads (loads + 1))
            return std::nullopt;
        kz::test::pump (300);
        return KnobEdit{ knob, cell, std::move (stored), pedal->getEditBuffer(), old };
    }

    /** Waits until the edit-buffer loads sent reach a count. */
    bool waitForLoads (int count, int timeoutMs = 5000)
    {
        return kz::test::waitUntil ([this, count] { return sent (0x28) >= count; }, timeoutMs);
    }

    static juce::MemoryBlock bytesOf (const std::shared_ptr<PlimRawPresetData>& data)
    {
        return kz::test::blockOf (data);
    }

    kz::emu::PedalEmulator* pedal = nullptr;
    kz::emulator::ZxnProtocol* zxnProtocol = nullptr;
    kz::emulator::ZxnPedalActions* zxnActions = nullptr;
    std::shared_ptr<PlimDevice> device;
    std::unique_ptr<ViewWindow> window;
    PlimEditorManager* view = nullptr;

    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    PlimEditorManager::LeaveQuestionAsker previousAsker;
    std::function<void (const juce::String&)> previousWriter;
    std::vector<PlimEditorManager::LeaveQuestion> questions;
    int answer = 3;
    bool answerAutoSave = false;
    juce::String clipboardText;
    std::vector<juce::PopupMenu> shownMenus;
    std::vector<std::function<void (int)>> menuResults;
};
} // namespace views_test
