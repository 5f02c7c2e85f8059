/*
 * Shows a patch as a chain of effect blocks with a DSP meter, and below it the parameter editors
 * of the selected effect. setEffects brings a patch in, either by swapping the records inside
 * existing blocks or by rebuilding the chain; selecting a block then comes back through
 * selectedEffectChanged, which replaces the parameter editors. selectedIndex and selectedEffect
 * record what those editors show and decide whether a callback means a real change. Edits go out
 * as notifications, and getEffects collects the result. createContent has to run before there is a
 * layout, and resized decides whether the parameter panel sits under the chain or in the bottom
 * bar.
 */
#include "zoom/editors/PlimPresetEffectsEditor.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimPedalAssignEditor.h"

#include <cmath>

namespace
{
constexpr int pedalIcon = 10, optionsIcon = 21, guitarPicture = 101, cablePicture = 103;

// One colour for each tenth of the meter; the loop in paint stops at k = 9, so its index stays
// inside the ten entries.
const juce::uint32 meterColours[10] = { 0xFF01E104, 0xFF01E104, 0xFF01E104, 0xFF41FF01, 0xFF43FE01,
                                        0xFFA9FF00, 0xFFFCFF40, 0xFFFFA800, 0xFFFF7900, 0xFFFE0000 };

int textWidth (const juce::String& text)
{
    return (int)std::ceil (cmn::getDefaultTheme().baseFont.getStringWidthFloat (text));
}

juce::String commandTitle (int command, const juce::String& fallback)
{
    // The fallback serves when there are no services, no command manager or no such command; a
    // command without a description gives its short name.
    auto* services = cmn::AppServices::get();
    auto* commands = services != nullptr ? services->getCommandManager() : nullptr;
    if (auto* info = commands != nullptr ? commands->getCommandForID (command) : nullptr)
        return info->description.isNotEmpty() ? info->description : info->shortName;
    return fallback;
}

/** The chain height without docking: 1.5 slot widths for the editor's width, at most a third of it. */
int undockedChainHeight (int width, int height, const PlimDevice* device)
{
    // A device reporting no chain positions counts as one, so the width is never divided by zero.
    const int length = juce::jmax (1, device != nullptr ? device->getChainLength() : 1);
    // For 900 x 600 and 6 positions the width asks for 225, and the limit of a third makes it 200;
    // with 9 positions it asks for 150 and gets it.
    return juce::jmin (PlimLayout::rnd (1.5f * (float)width / (float)length), height / 3);
}

/** The effect record a block shows; none without a block. */
std::shared_ptr<PlimEffectInfo> effectOf (const PlimEffectComp* block)
{
    return block != nullptr ? block->getEffectInfo() : nullptr;
}
} // namespace

//==============================================================================
PlimPresetEffectsEditor::ParamsPanel::ParamsPanel (PlimPresetEffectsEditor& o)
    : owner (o)
{
}

void PlimPresetEffectsEditor::ParamsPanel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        owner.postCommand (effectOptionsCommand);
}

void PlimPresetEffectsEditor::ParamsPanel::paint (juce::Graphics& g)
{
    PlimBaseEditor::paintPanelBackground (g, *this, false);
}

void PlimPresetEffectsEditor::ParamsPanel::resized()
{
    // The margin is cut to the panel's height, so the height passed on cannot become negative.
    const int p = juce::jmin (getHeight(), PlimBaseEditor::getPanelMargin());
    owner.layoutParamPanel ({ 0, p, getWidth(), getHeight() - p });
}

//==============================================================================
PlimPresetEffectsEditor::PlimPresetEffectsEditor (PlimDeviceManager* manager, PlimDevice* device,
                                                  juce::Component* volume)
    : PlimBaseEditor (manager, device),
      pedalButton (pedalIcon, 0.2f, juce::DrawableButton::ImageFitted, 0.75f),
      volumeEditor (volume)
{
    // Without a device the factory stays null, and rebuildChain then falls back to plain blocks.
    if (device != nullptr)
        effectFactory = device->getEffectFactory();

    pedalButton.setTooltip (commandTitle (pedalAssignCommand, "Expression pedal assignment"));
    optionsButton.setSvgImage (optionsIcon);
    optionsButton.setWantsKeyboardFocus (false);

    // The object is remembered because the destructor must detach from the same one that was
    // joined here.
    if ((settingsListenedTo = PlimParamEditorBase::getSettings()) != nullptr)
        settingsListenedTo->addChangeListener (this);

    pedalButton.addListener (this);
    optionsButton.addListener (this);
    // Added hidden: resized shows it once it knows whether the device has an expression pedal.
    addChildComponent (pedalButton);

    if (volumeEditor != nullptr)
        addAndMakeVisible (volumeEditor);

    const auto text = cmn::getDefaultTheme().textColour;
    leftPicture = cmn::BinResManager::getColouredDrawable (guitarPicture, text);
    rightPicture = cmn::BinResManager::getColouredDrawable (cablePicture, text);

    if (manager != nullptr)
        manager->addListener (this);

    setWantsKeyboardFocus (true);
}

PlimPresetEffectsEditor::~PlimPresetEffectsEditor()
{
    // Listeners go first, so that the teardown below does not call back into a half-dismantled
    // editor.
    if (bottomSideBar != nullptr)
        bottomSideBar->removeListener (this);

    pedalButton.removeListener (this);
    optionsButton.removeListener (this);
    onOffSwitch.removeListener (this);
    secondSwitch.removeListener (this);

    if (auto* manager = getDeviceManager())
        manager->removeListener (this);

    // Compared with the present settings before use: if they were replaced since, the remembered
    // pointer may no longer point to a living object.
    if (settingsListenedTo != nullptr && settingsListenedTo == PlimParamEditorBase::getSettings())
        settingsListenedTo->removeChangeListener (this);

    // Needs the panel and the bar, since it removes the editors from the one and updates the
    // header in both; hence it runs before any reset below.
    clearParamEditors (true);
    clearChain();

    if (chain != nullptr)
        chain->removeListener (this);

    // The panel belongs to this editor, not to the bar's page.
    if (bottomSideBar != nullptr)
        bottomSideBar->setContent (nullptr);

    effectFactory.reset();
    chain.reset();
    paramsPanel.reset();
    bottomSideBar.reset();
}

void PlimPresetEffectsEditor::createContent()
{
    // Docking the bar moves it, and childBoundsChanged would answer with a layout of half-built
    // content. The setter restores the former value when the method ends.
    const juce::ScopedValueSetter<bool> laying (inLayout, true);

    chainLabel.setOpaque (false);
    chainLabel.setText ("Effects chain:", juce::dontSendNotification);
    addAndMakeVisible (chainLabel);
    dspLabel.setOpaque (false);
    addAndMakeVisible (dspLabel);

    chain = std::make_shared<PlimEffectsChain> (getDevice());
    chain->setEditingActive();
    chain->setBlockLayoutMode (PlimEffectComp::getBlockLayoutOf (effectFactory.get()));
    addAndMakeVisible (*chain);
    chain->addListener (this);

    paramsPanel = std::make_unique<ParamsPanel> (*this);
    paramsPanel->addAndMakeVisible (optionsButton);

    effectTitle.setOpaque (false);
    // A long title is cut off instead of being squeezed horizontally.
    effectTitle.setMinimumHorizontalScale (1.0f);
    effectTitle.setJustificationType (juce::Justification::centredTop);
    paramsPanel->addAndMakeVisible (effectTitle);

    onOffLabel.setText ("On/Off:", juce::dontSendNotification);
    paramsPanel->addAndMakeVisible (onOffLabel);

    // Both switches get the same bounds in layoutParamPanel; updateParamHeader shows at most one
    // of them at a time.
    for (auto* s : { &onOffSwitch, &secondSwitch })
    {
        paramsPanel->addAndMakeVisible (s);
        s->addListener (this);
    }
    applyFlatStyle();

    bottomSideBar = std::make_shared<PlimBottomSideBar> (this);
    bottomSideBar->dock (cmn::BaseDockingPanel::bottomEdge);
    bottomSideBar->setAutoCollapse (true);
    bottomSideBar->addListener (this);

    setParamsDocked (false);
}

void PlimPresetEffectsEditor::setParamsDocked (bool docked)
{
    // Set before anything else, because the resized call below reads it to choose the layout.
    paramsDocked = docked;

    if (paramsPanel == nullptr)
        return;

    if (docked && bottomSideBar != nullptr)
    {
        // The panel has one parent at a time: it leaves the editor before it enters the bar, and
        // on the way back the bar lets go of it first.
        removeChildComponent (paramsPanel.get());
        bottomSideBar->setContent (paramsPanel.get());
        bottomSideBar->setVisible (true);
    }
    else
    {
        if (bottomSideBar != nullptr)
        {
            bottomSideBar->setContent (nullptr);
            bottomSideBar->setVisible (false);
        }

        addAndMakeVisible (*paramsPanel);
    }

    resized();
    repaint();
}

bool PlimPresetEffectsEditor::needsParamsDocked() const
{
    // Uses the undocked chain height even while docked, so the answer depends on the editor's size
    // and not on the present state; otherwise the panel could move to and fro. With 200 of 600 for
    // the chain, 400 remain, and a bar with a default thickness of 450 would take the panel.
    return bottomSideBar != nullptr && getHeight() - undockedChainHeight (getWidth(), getHeight(), getDevice()) <
                                           bottomSideBar->getDefaultThickness();
}

void PlimPresetEffectsEditor::postParamsDocked()
{
    // Decided again when it runs: the editor may have been resized back in the meantime.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<PlimPresetEffectsEditor> (this)]
        {
            // The pointer is null if the editor was deleted before the message arrived. When
            // several calls are queued, the first one that switches makes the states agree and the
            // later ones do nothing.
            if (safe != nullptr && safe->paramsDocked != safe->needsParamsDocked())
                safe->setParamsDocked (! safe->paramsDocked);
        });
}

void PlimPresetEffectsEditor::applyFlatStyle()
{
    // Read again at each change message of the settings, so a new style reaches existing switches
    // without rebuilding them.
    const bool flat = PlimParamEditorBase::readSetting (PlimSettings::Keys::flatEffectControls);
    for (auto* s : { &onOffSwitch, &secondSwitch })
    {
        s->switchLook = flat;
        s->repaint();
    }
}

void PlimPresetEffectsEditor::postCommand (int command)
{
    if (auto* services = cmn::AppServices::get())
        services->postCommand (command);
}

//==============================================================================
void PlimPresetEffectsEditor::getEffects (PlimEffectInfoSet& set, int& selected)
{
    // Appends without clearing, so the caller should pass a set without effects. A block without a
    // record adds a null entry, which keeps the positions in the set equal to those in the chain.
    if (chain != nullptr)
        for (int i = 0; i < chain->getNumItems(); ++i)
            set.effects.push_back (effectOf (chain->getItem (i)));

    selected = chain != nullptr ? chain->getSelectedIndex() : -1;

    // The assignment belongs to the patch, not to a block: a patch without effects keeps it too.
    set.pedalTarget = pedalTarget;
    set.pedalParameter = pedalParameter;
    set.pedalMinimum = pedalMinimum;
    set.pedalMaximum = pedalMaximum;
}

void PlimPresetEffectsEditor::setEffects (const PlimEffectInfoSet& set, int selected)
{
    // Showing a patch must not be reported as an edit. The former state is kept and put back at
    // the end, so a caller that had already suppressed notifications finds them still suppressed.
    const bool wasSuppressed = areNotificationsSuppressed();
    setNotificationsSuppressed (true);

    updateDspMeter();
    setPedalAssignment (set.pedalTarget, set.pedalParameter, set.pedalMinimum, set.pedalMaximum);

    // A changed memory usage forces a rebuild even if the effects look the same. The figure is
    // stored at once, so the next call compares with this one.
    const auto usage = getDevice() != nullptr ? getDevice()->getMemoryUsage() : 0.0;
    const bool usageChanged = usage < lastMemoryUsage || usage > lastMemoryUsage;
    lastMemoryUsage = usage;

    // When differsFromChain returns false, the sizes agree and no entry is null, which the
    // indexing in this branch relies on. Keeping the blocks also keeps the parameter editors and
    // an open pedal call-out.
    if (chain != nullptr && ! usageChanged && ! differsFromChain (set))
    {
        const int blocks = chain->getNumItems();
        for (int i = 0; i < blocks; ++i)
        {
            // The ids are equal but the records are new objects. selectedEffect has to follow, or
            // the comparison in selectedEffectChanged would take the same effect for another one.
            chain->getItem (i)->setEffectInfo (set.effects[(size_t)i]);
            if (i == selectedIndex)
                selectedEffect = set.effects[(size_t)i];
        }

        // The limit is the number of blocks, not the last index: with 4 blocks, 7 becomes 4. That
        // names no block in the set, so the test below sends it to selectItem instead of using it
        // as an index.
        const int c = selected < 0 ? 0 : juce::jmin (selected, blocks);
        if (c == selectedIndex && c < blocks)
        {
            chain->repaint();
            refreshParamEditors (set.effects[(size_t)c]);
        }
        else
        {
            chain->selectItem (c);
        }
    }
    else
    {
        rebuildChain (set, selected);
    }

    setNotificationsSuppressed (wasSuppressed);
}

bool PlimPresetEffectsEditor::differsFromChain (const PlimEffectInfoSet& set) const
{
    // Expects an existing chain, which setEffects tests first. Values and on/off states do not
    // count as differences, so changes of those are shown in place.
    if ((int)set.effects.size() != chain->getNumItems())
        return true;

    for (int i = 0; i < chain->getNumItems(); ++i)
    {
        const auto block = effectOf (chain->getItem (i));
        const auto& effect = set.effects[(size_t)i];
        if (block == nullptr || effect == nullptr || block->getId() != effect->getId() ||
            block->getSlotFlag() != effect->getSlotFlag())
            return true;
    }

    return false;
}

void PlimPresetEffectsEditor::clearChain()
{
    if (chain == nullptr)
        return;

    // Switched off without notification, so that clearing does not look like a selection by the
    // user.
    if (auto* block = chain->getItem (chain->getSelectedIndex()))
        block->setToggleState (false, juce::dontSendNotification);

    chain->clearItems();
}

void PlimPresetEffectsEditor::rebuildChain (const PlimEffectInfoSet& set, int selected)
{
    if (chain == nullptr)
        return;

    // The selection is forgotten along with the editors. Otherwise selectItem below could arrive
    // at selectedEffectChanged with the old index and record and be dropped as no change.
    clearChain();
    clearParamEditors (true);

    for (const auto& effect : set.effects)
    {
        // A family without block pictures still shows its effects, so that the chain holds every
        // effect of the patch and reading it back loses none.
        auto* block = effectFactory != nullptr ? effectFactory->createEffectComp (effect) : nullptr;
        chain->appendItem (block != nullptr ? block : new PlimEffectComp (effect));
    }

    // A negative selection becomes the first block, and one beyond the end is cut to the number of
    // blocks. An empty chain selects nothing and stays without parameter editors.
    if (chain->getNumItems() > 0)
        chain->selectItem (juce::jmin (juce::jmax (selected, 0), chain->getNumItems()));

    // Called directly, because new blocks need bounds even though the chain's own size has not
    // changed.
    chain->resized();
}

void PlimPresetEffectsEditor::setPedalAssignment (int target, int parameter, int minimum, int maximum)
{
    // Stored whether or not the call-out is open, since getEffects and the next
    // showPedalAssignEditor read these fields.
    pedalTarget = target;
    pedalParameter = parameter;
    pedalMinimum = minimum;
    pedalMaximum = maximum;

    if (auto* editor = pedalEditor.get())
        editor->setAssignment (target, parameter, minimum, maximum);
}

//==============================================================================
void PlimPresetEffectsEditor::updateDspMeter()
{
    auto* device = getDevice();
    if (device == nullptr || device->getDspCapacity() <= 0.0)
    {
        // A negative percentage makes paint leave out the meter.
        dspPercent = -1;
        dspTextWidth = 0;
        return;
    }

    const auto load = device->getPresetDspLoad (device->getCurrentCell());
    if (load < 0.0)
    {
        // Not known (an effect carries no DSP figure): no figure and no meter rather than an invented one.
        const auto meterArea = dspLabel.getBounds().translated (0, dspLabel.getHeight());
        dspPercent = -1;
        dspTextWidth = 0;
        dspLabel.setText ({}, juce::dontSendNotification);
        repaint (meterArea);
        return;
    }

    // To the nearest percent, halves to even as every rounding of the editors (44.5 % reads 44 %).
    dspPercent = PlimLayout::rnd ((float)load);
    const auto text = "DSP Load: " + juce::String (dspPercent) + "%";
    dspTextWidth = textWidth (text);
    dspLabel.setText (text, juce::dontSendNotification);

    // The label repaints itself; the meter is drawn by the editor just under it, so that strip
    // needs its own repaint.
    if (dspTextWidth >= 1)
        repaint (dspLabel.getBounds().translated (0, dspLabel.getHeight()));
}

int PlimPresetEffectsEditor::getLitSegments (int percent) noexcept
{
    // Segment k lights from 10 * k percent on: 9 gives 1, 10 gives 2, 45 gives 5, and 100 or more
    // gives 10. Zero would light the first one too, which the last line prevents. paint runs the
    // same loop.
    int lit = 0;
    for (int k = 0; 10 * k <= percent && 10 * k < 100; ++k)
        lit = k + 1;
    return percent > 0 ? lit : 0;
}

//==============================================================================
std::vector<std::shared_ptr<PlimParamInfo>> PlimPresetEffectsEditor::shownParameters (const PlimEffectInfo& effect)
{
    const auto& params = effect.getParams();
    const int n = (int)params.size();
    std::vector<std::shared_ptr<PlimParamInfo>> shown;

    if (effect.getPset() < 2)
        return params;

    // Two parameter sets: the last parameter picks the page of the first d; the rest always shows. An
    // effect without parameters has no page to read.
    if (n == 0)
        return shown;

    // At most two pages are told apart, even if the effect reports more sets.
    const int p = juce::jmin (effect.getPset(), 2);
    // With 13 parameters d is 12 / 2 = 6: page 0 shows 0 to 5, page 1 shows 6 to 11, and the
    // selector at 12 follows in both cases. With 14, d is still 6 and both 12 and 13 are shown on
    // either page.
    const int d = (n - 1) / p;
    // Limited to the existing pages, so a selector value of 5 reads as page 1; a missing selector
    // means page 0.
    const int page = juce::jlimit (0, p - 1, params[(size_t)n - 1] != nullptr ? params[(size_t)n - 1]->getValue() : 0);

    for (int j = 0; j < d; ++j)
        shown.push_back (params[(size_t)(d * page + j)]);
    for (int j = d * p; j < n; ++j)
        shown.push_back (params[(size_t)j]);

    return shown;
}

void PlimPresetEffectsEditor::addParamEditor (const std::shared_ptr<PlimParamInfo>& param)
{
    if (param == nullptr)
        return;

    auto editor = param->createEditor();
    if (editor == nullptr)
        return;

    editor->addChangeListener (this);
    // Hidden editors are listed too: refreshParamEditors matches editors and parameters by
    // position, while layoutParamPanel passes over the hidden ones.
    paramEditors.push_back (editor);
    paramsPanel->addChildComponent (*editor);
    editor->setVisible (! param->isInvisible());
}

void PlimPresetEffectsEditor::clearParamEditors (bool forgetSelection)
{
    // The call-out lists the effects as they were when it opened, so it is closed once the
    // selection or the chain changes.
    if (auto* editor = pedalEditor.get())
        editor->closeCallOut();

    // Callers that pass false keep the selection while showing no editors, as for a marked or
    // uninstalled effect.
    if (forgetSelection)
    {
        selectedIndex = -1;
        selectedEffect = nullptr;
    }

    for (auto& editor : paramEditors)
    {
        editor->removeChangeListener (this);
        if (paramsPanel != nullptr)
            paramsPanel->removeChildComponent (editor.get());
    }

    paramEditors.clear();

    // updateParamHeader ends by laying out the panel, so it must not run before createContent has
    // made one.
    if (paramsPanel != nullptr)
        updateParamHeader (nullptr);
}

void PlimPresetEffectsEditor::showParamEditors (int index, const std::shared_ptr<PlimEffectInfo>& effect)
{
    const int blocks = chain != nullptr ? chain->getNumItems() : 0;
    // Adds to the existing editors without clearing them, so callers run clearParamEditors first.
    selectedIndex = index < 0 ? 0 : juce::jmin (index, blocks);
    selectedEffect = effect;

    // Without a record the selection is dropped as well; a marked effect stays selected, so
    // selecting it again is recognised as no change.
    if (effect == nullptr || effect->getSlotFlag())
    {
        clearParamEditors (effect == nullptr);
        return;
    }

    if (! effect->isInstalled())
    {
        clearParamEditors (false);
        return;
    }

    for (const auto& param : shownParameters (*effect))
        addParamEditor (param);

    updateParamHeader (effect);
}

void PlimPresetEffectsEditor::refreshParamEditors (std::shared_ptr<PlimEffectInfo> effect)
{
    // Looks at selectedEffect, which setEffects has already replaced with the new record.
    if (selectedEffect != nullptr && (selectedEffect->getSlotFlag() || ! selectedEffect->isInstalled()))
    {
        clearParamEditors (true);
        return;
    }

    if (effect == nullptr)
        return;

    // Matches by position and stops at the shorter list. Both pages of an effect have the same
    // length, so turning the page gives the same editors other parameters instead of creating new
    // ones.
    const auto params = shownParameters (*effect);
    for (size_t i = 0; i < paramEditors.size() && i < params.size(); ++i)
        if (params[i] != nullptr)
            paramEditors[i]->setParameter (params[i]);

    updateParamHeader (effect);
}

void PlimPresetEffectsEditor::updateParamHeader (const std::shared_ptr<PlimEffectInfo>& effect)
{
    if (effect != nullptr && ! effect->getSlotFlag() && effect->isInstalled())
    {
        const bool empty = effect->isEmpty();
        const bool switchable = ! effect->isAlwaysOn() && ! empty;
        onOffLabel.setVisible (switchable);
        onOffSwitch.setVisible (switchable);
        // Takes the place of the on/off switch for effects that cannot be switched in the patch
        // but are switched by the device; the two conditions exclude each other.
        secondSwitch.setVisible (effect->isDeviceSwitched() && (effect->isAlwaysOn() || empty));

        // Read before the switch is updated, so a changed state can be noticed below and the chain
        // repainted with it. The switches are set without notification, or buttonClicked would
        // treat the update as a click.
        const bool wasOn = onOffSwitch.getToggleState();
        onOffSwitch.setToggleState (effect->getOn() != 0, juce::dontSendNotification);
        secondSwitch.setToggleState (effect->isDeviceOn(), juce::dontSendNotification);

        if (! empty)
        {
            effectTitle.setVisible (true);
            effectTitle.setText (effect->getName() + ":  " + effect->getDescription(), juce::dontSendNotification);
        }

        if (wasOn != (effect->getOn() == 1) && chain != nullptr)
            chain->repaint();
    }
    else
    {
        onOffLabel.setVisible (false);
        onOffSwitch.setVisible (false);
        secondSwitch.setVisible (false);
        effectTitle.setVisible (false);
    }

    // Decided apart from the block above, so a marked or uninstalled effect passed in here still
    // has its options; id 0 has none.
    optionsButton.setVisible (effect != nullptr && effect->getId() != 0);

    if (bottomSideBar != nullptr)
    {
        const bool wasVisible = bottomSideBar->isVisible();
        bottomSideBar->setVisible (paramsDocked);
        bottomSideBar->setFirstTabName (effect != nullptr ? effect->getName() + " parameters" : "No parameters");

        // Showing or hiding the bar changes the strip it takes from the editor, so the chain area
        // has to be laid out again.
        if (wasVisible != paramsDocked)
        {
            resized();
            repaint();
        }
    }

    // New or newly hidden editors need placing even when the panel keeps its size. This leads to
    // layoutParamPanel through the panel's own resized.
    paramsPanel->resized();
}

//==============================================================================
void PlimPresetEffectsEditor::selectedEffectChanged()
{
    const int i = chain->getSelectedIndex();
    const auto effect = effectOf (chain->getItem (i));

    // Both index and record must match to count as unchanged: after a rebuild, the same index can
    // hold a different effect.
    if (effect == nullptr || (i == selectedIndex && effect == selectedEffect))
        return;

    clearParamEditors (true);
    showParamEditors (i, effect);
    notifyChanged();
}

void PlimPresetEffectsEditor::effectsChainChanged()
{
    const int i = chain->getSelectedIndex();
    const auto effect = effectOf (chain->getItem (i));

    if (effect == nullptr)
        clearParamEditors (true);
    else if (i == selectedIndex && effect == selectedEffect)
        updateParamHeader (effect);
    else
    {
        clearParamEditors (true);
        showParamEditors (i, effect);
    }

    // Once the chain was edited the marks no longer describe it, so they are taken off every
    // effect and the chain is repainted once.
    bool anyMarked = false;
    for (int k = 0; k < chain->getNumItems(); ++k)
        if (auto e = effectOf (chain->getItem (k)); e != nullptr && e->getSlotFlag())
        {
            e->setSlotFlag (false);
            anyMarked = true;
        }

    if (anyMarked)
        chain->repaint();

    notifyChanged();
}

void PlimPresetEffectsEditor::buttonClicked (juce::Button* button)
{
    auto* device = getDevice();
    // For the rhythm effect the device plays or stops, so both switches post a command instead of
    // changing the record; rhythmStateChanged then brings the new state back.
    const bool rhythm = selectedEffect != nullptr && selectedEffect->getId() == rhythmEffectId && device != nullptr &&
                        device->isRhythmSupported();

    if (button == &secondSwitch)
    {
        if (rhythm)
            postCommand (rhythmCommand);
    }
    else if (button == &onOffSwitch)
    {
        // Nothing is selected, so there is no record to switch.
        if (selectedEffect == nullptr)
            return;

        if (rhythm)
        {
            postCommand (rhythmCommand);
            return;
        }

        selectedEffect->setOn (onOffSwitch.getToggleState() ? 1 : 0);
        if (chain != nullptr)
            chain->repaint();
        notifyChanged();
    }
    else if (button == &pedalButton)
    {
        showPedalAssignEditor ({});
    }
    else if (button == &optionsButton)
    {
        postCommand (effectOptionsCommand);
    }
}

void PlimPresetEffectsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Three kinds of source report here. The null test keeps absent settings from matching an
    // absent source.
    if (source != nullptr && source == PlimParamEditorBase::getSettings())
    {
        applyFlatStyle();
        return;
    }

    if (auto* editor = pedalEditor.get(); editor != nullptr && source == editor)
    {
        // Copied into the fields before the message goes out, because listeners get the assignment
        // through getEffects, which reads the fields and not the call-out.
        pedalTarget = editor->getTarget();
        pedalParameter = editor->getParameter();
        pedalMinimum = editor->getMinimum();
        pedalMaximum = editor->getMaximum();
        sendChangeMessage();
        return;
    }

    // The value editors inside the pedal call-out report to that panel and not here, so this
    // concerns the parameter editors of the selected effect.
    if (dynamic_cast<PlimParamEditorBase*> (source) != nullptr)
        sendChangeMessage();
}

void PlimPresetEffectsEditor::showPedalAssignEditor (juce::Rectangle<int> area)
{
    if (chain == nullptr || chain->getNumItems() == 0)
        return;

    std::vector<std::shared_ptr<PlimEffectInfo>> effects;
    // Blocks without a record add a null entry, so indices stay equal to chain positions: the
    // pedal editor numbers targets from them, and position 2 becomes target 5.
    for (int i = 0; i < chain->getNumItems(); ++i)
        effects.push_back (effectOf (chain->getItem (i)));

    auto editor = std::make_unique<PlimPedalAssignEditor> (getDevice(), effects, selectedIndex);
    // Taken before std::move below empties the unique_ptr; the call-out owns the editor from then
    // on.
    pedalEditor = editor.get();
    // Run before the launch, because it gives the editor its size, and before listening, because
    // showing the stored assignment is no edit.
    editor->setAssignment (pedalTarget, pedalParameter, pedalMinimum, pedalMaximum);
    editor->addChangeListener (this);
    cmn::CallOutDialog::launchModal (commandTitle (pedalAssignCommand, "Expression pedal assignment"),
                                     std::move (editor), area);
}

PlimPedalAssignEditor* PlimPresetEffectsEditor::getPedalAssignEditor() const { return pedalEditor.get(); }

void PlimPresetEffectsEditor::rhythmStateChanged()
{
    auto* device = getDevice();
    if (device == nullptr || ! device->isRhythmSupported() || chain == nullptr)
        return;

    if (auto* block = chain->findRhythmItem())
    {
        const auto effect = block->getEffectInfo();

        const bool on = device->isRhythmOn();
        effect->setDeviceOn (on);

        // When the rhythm stops, its settings are read back from the device into parameters 0 and
        // 3, hence the need for at least four.
        if (! on && effect->getNumParams() >= 4)
        {
            int pattern = 0, volume = 0;
            device->getRhythmSettings (pattern, volume);
            // Compared before the values are overwritten, so the patch is marked as changed only
            // when the device really had other settings.
            const bool changed = effect->getParamValue (0) != pattern || effect->getParamValue (3) != volume;
            effect->setParamValue (0, pattern);
            effect->setParamValue (3, volume);
            if (changed)
                setChanged (true);
        }

        if (! on)
            block->refreshOverlay();

        chain->repaint();
    }

    // Updated even if the chain holds no rhythm effect. Without notification, as a click would
    // post the rhythm command again.
    secondSwitch.setToggleState (device->isRhythmOn(), juce::dontSendNotification);
}

//==============================================================================
void PlimPresetEffectsEditor::mouseDown (const juce::MouseEvent& e)
{
    // The right button is left to the base class; any other click on the editor folds an expanded
    // bar away.
    if (e.mods.isRightButtonDown())
    {
        PlimBaseEditor::mouseDown (e);
        return;
    }

    if (bottomSideBar != nullptr && bottomSideBar->isVisible() &&
        bottomSideBar->getState() != cmn::BaseDockingPanel::collapsed)
        bottomSideBar->setState (cmn::BaseDockingPanel::collapsed, true, true);
}

void PlimPresetEffectsEditor::childBoundsChanged (juce::Component* child)
{
    // The bar grows and shrinks by itself (expanding, collapsing): the chain area follows it.
    if (! inLayout && child != nullptr && child == bottomSideBar.get())
    {
        // resized places the bar itself and sets inLayout meanwhile; without that test the two
        // methods would keep calling each other.
        resized();
        repaint();
    }
}

void PlimPresetEffectsEditor::dockingPanelStateChanged (cmn::BaseDockingPanel*, int)
{
    // The bottom bar is the editor's last child, so an expanded bar already lies over the chain.
}

void PlimPresetEffectsEditor::hideAppendButton()
{
    if (chain != nullptr)
        chain->hideAppendButton();
}

void PlimPresetEffectsEditor::updateAppendButton()
{
    if (chain != nullptr)
        chain->updateAppendButton();
}

int PlimPresetEffectsEditor::getBottomBarStrip() const
{
    // Counts the collapsed thickness even when the bar is expanded, so expanding it covers part of
    // the chain instead of shrinking it.
    return bottomSideBar != nullptr && bottomSideBar->isVisible() ? cmn::BaseDockingPanel::getCollapsedThickness() : 0;
}

int PlimPresetEffectsEditor::getChainAreaHeight() const
{
    // While docked the chain gets everything above the strip: a height of 300 with a strip of 24
    // leaves 276. The inner minimum stops the result at zero.
    if (paramsDocked)
        return getHeight() - juce::jmin (getHeight(), getBottomBarStrip());

    return undockedChainHeight (getWidth(), getHeight(), getDevice());
}

int PlimPresetEffectsEditor::getVolumeEditorWidth() const
{
    if (volumeEditor == nullptr)
        return 0;

    if (auto* base = dynamic_cast<PlimBaseEditor*> (volumeEditor))
        return juce::jmax (138, textWidth (base->getTitle()) + 8 * getPanelMargin());

    return 138;
}

juce::Rectangle<int> PlimPresetEffectsEditor::getChainArea() const
{
    const int h = getHeight() - getBottomBarStrip();
    return { 0, 0, getWidth() - juce::jmin (getWidth(), getVolumeEditorWidth()), juce::jmin (h, getChainAreaHeight()) };
}

juce::Rectangle<int> PlimPresetEffectsEditor::getParamsArea() const
{
    // While docked the chain area takes the full height above the strip, so this comes out empty.
    juce::Rectangle<int> area (0, 0, getWidth(), juce::jmax (0, getHeight() - getBottomBarStrip()));
    area.removeFromTop (juce::jmin (area.getHeight(), getChainAreaHeight()));
    return area;
}

void PlimPresetEffectsEditor::resized()
{
    if (chain == nullptr || paramsPanel == nullptr)
        return;

    const juce::ScopedValueSetter<bool> laying (inLayout, true);
    const int w = getWidth(), H = getHeight();
    const int m = getPanelMargin();
    const int R = PlimLayout::rowHeight();

    // Has to happen before any area is computed: a visible bar would still claim its strip from
    // the undocked layout.
    if (! paramsDocked && bottomSideBar != nullptr)
        bottomSideBar->setVisible (false);

    const int chainHeight = getChainAreaHeight();

    if (volumeEditor != nullptr)
    {
        // Placed ahead of the docking test, so it has its bounds even when the rest of the layout
        // is put off.
        const int v = juce::jmin (w, getVolumeEditorWidth());
        volumeEditor->setBounds (w - v, 0, v, juce::jmin (H, chainHeight));
    }

    // Too low for the parameters under the chain: they go into the bottom bar, and come back once
    // there is room. The move waits until this layout has finished.
    if (needsParamsDocked() != paramsDocked)
    {
        postParamsDocked();
        // setParamsDocked calls resized again after the switch, so laying out the old arrangement
        // would be wasted.
        return;
    }

    // From here u is the height left for a block and D the width left for the chain; each step
    // takes no more than what remains.
    const auto A = getChainArea();
    int u = juce::jmax (0, A.getHeight());
    const int top = juce::jmin (u, m);
    u -= top;
    u -= juce::jmin (u, 2 * m);
    int D = juce::jmax (0, A.getWidth() - 4 * m);

    const int lh = juce::jmin (u, R);
    chainLabel.setBounds (2 * m, top, D / 2, lh);
    u -= lh;
    u -= juce::jmin (u, m);

    // The picture sizes come from the height before it is fitted to the width, since their room
    // must be taken from D first.
    const int third = u / 3, quarter = u / 4, gap = pictureGap;
    const int k1 = juce::jmin (D, third + 2 * gap);
    const int x0 = 2 * m + k1;
    D -= k1 + juce::jmin (D - k1, quarter + 2 * gap);
    const int K = juce::jmax (1, chain->getCapacity());
    // Blocks are square, so the tighter direction decides. With D = 600 and K = 6, a height of 120
    // would need 720 and is cut to 100; a height of 80 stays and leaves 60 free on either side.
    if (D < u * K)
        u = D / K;

    // Docked, the chain sits right under its label; undocked, it is centred in its area but still
    // kept below the label.
    int y = top + lh;
    if (! paramsDocked)
        y = juce::jmax (y, A.getY() + (A.getHeight() - u) / 2);
    chain->setBounds (x0 + (D - K * u) / 2, y, K * u, u);

    const auto cb = chain->getBounds();
    leftPictureArea = { cb.getX() - gap - third, cb.getY() + (cb.getHeight() - third) / 2, third, third };
    // Spare room moves the picture to the middle of it, but no farther than the centre of an
    // imagined block beside the chain. With the chain at 300, height 100, third 40, a gap of 4 and
    // 2 * m = 16, it starts at 256; the middle is 136 and the block centre gives 230, so 230 wins.
    // The right picture mirrors this.
    if (2 * m < leftPictureArea.getX())
        leftPictureArea.setX (juce::jmax (2 * m + (leftPictureArea.getX() - 2 * m) / 2,
                                          cb.getX() + (cb.getHeight() - third) / 2 - cb.getHeight()));
    rightPictureArea = { cb.getRight() + gap, cb.getY() + (cb.getHeight() - quarter) / 2, quarter, quarter };
    const int innerRight = 2 * m + juce::jmax (0, A.getWidth() - 4 * m);
    if (rightPictureArea.getRight() < innerRight)
        rightPictureArea.setX (juce::jmin (cb.getRight() + (cb.getHeight() - quarter) / 2,
                                           rightPictureArea.getX() + (innerRight - rightPictureArea.getRight()) / 2));

    dspLabel.setJustificationType (juce::Justification::centred);
    // Ends m above the chain, which leaves room for the meter that paint draws under the text.
    dspLabel.setBounds (cb.getX(), cb.getY() - R - m, cb.getWidth(), R);

    auto* device = getDevice();
    pedalButton.setVisible (device != nullptr && device->hasExpressionPedal());
    const int P = PlimLayout::rnd (2.6f * (float)R);
    pedalButton.setBounds (cb.getRight() - P - 2, cb.getY() - R - 2, P, R);

    if (paramsDocked && bottomSideBar != nullptr)
    {
        auto area = getLocalBounds();
        // The bar's present height is passed on, so a layout does not ask for another one. The
        // panel inside is the bar's content and gets no bounds here.
        bottomSideBar->placeInArea (area, bottomSideBar->getHeight());
        return;
    }

    const auto params = getParamsArea();
    paramsPanel->setBounds (params.getX() + 2 * m, params.getY() + 2 * m, juce::jmax (0, params.getWidth() - 4 * m),
                            juce::jmax (0, params.getHeight() - 4 * m));
}

void PlimPresetEffectsEditor::layoutParamPanel (juce::Rectangle<int> area)
{
    const int m = getPanelMargin();
    const int h = PlimLayout::fontHeight();
    const int R = PlimLayout::rowHeight();
    const int P1 = PlimLayout::rnd (1.2f * (float)R), S = PlimLayout::rnd (1.25f * (float)R);
    const int W39 = PlimLayout::rnd (3.9f * (float)h);
    const int x = area.getX(), w = area.getWidth();

    // The header row is filled from left to right: left is the next free position and free the
    // width remaining. Each piece takes at most free, so a narrow panel gives flat pieces, not
    // negative widths.
    const int rh = juce::jmin (area.getHeight(), P1);
    const int y = area.getY();
    area.removeFromTop (rh);
    int left = x + m, free = juce::jmax (0, w - 2 * m);

    const int lw = juce::jmin (free, textWidth (onOffLabel.getText()) + h);
    onOffLabel.setBounds (left, y, lw, rh);
    left += lw;
    free -= lw;

    const int sw = juce::jmin (free, W39);
    onOffSwitch.setBounds (left, y, sw, juce::jmax (0, S));
    secondSwitch.setBounds (left, y, sw, juce::jmax (0, S));
    left += sw;
    free -= sw;

    const int g = juce::jmin (free, m);
    left += g;
    free -= g;

    const int bw = juce::jmin (free, R);
    free -= bw;
    optionsButton.setBounds (left + free, y, bw, R);

    // Together with the margin and the options button, the right side now gives up 2 * m + W39, as
    // much as margin, switch and gap take on the left; apart from the label's width the title is
    // centred.
    free -= juce::jmin (free, juce::jmax (0, m - R + W39));
    effectTitle.setBounds (left, y, free, 2 * R);

    area.removeFromTop (juce::jmin (area.getHeight(), m));

    std::vector<PlimParamEditorBase*> shown;
    for (auto& editor : paramEditors)
        if (editor->isVisible())
            shown.push_back (editor.get());

    const int n = (int)shown.size();
    if (n == 0)
        return;

    // Three editors to a row, rounded up: 7 editors make 3 rows.
    const int rows = (n + 2) / 3;
    const int remaining = area.getHeight();
    const int cw = (w - 4 * m) / 3;
    // Never more than a third of the height, so one or two rows do not produce oversized editors.
    // With 300 left and m = 8, two rows would allow 138 but get 89; four rows get 65.
    const int ch = juce::jmax (0, juce::jmin ((remaining - (rows + 1) * m) / rows, (remaining - 4 * m) / 3));

    for (int r = 0; r < rows; ++r)
    {
        const int k = juce::jmin (3, n - 3 * r);
        // A shorter last row is spread evenly: with w = 332 and cw = 100, three editors have gaps
        // of 8, two have 44 and a single one has 116.
        const int gapX = (w - k * cw) / (k + 1);
        for (int i = 0; i < k; ++i)
            shown[(size_t)(3 * r + i)]->setBounds (x + (i + 1) * gapX + i * cw, area.getY() + (r + 1) * m + r * ch,
                                                   juce::jmax (0, cw), ch);
    }
}

void PlimPresetEffectsEditor::paint (juce::Graphics& g)
{
    paintPanelBackground (g, *this, false);
    const auto chainArea = getChainArea();
    // Zero while docked, when the chain area reaches down to the strip.
    const int rest = juce::jmax (0, getHeight() - getBottomBarStrip() - chainArea.getHeight());
    paintPanelOutline (g, chainArea);
    paintPanelOutline (g, { 0, chainArea.getHeight(), getWidth(), rest });

    if (hasKeyboardFocus (false))
        cmn::getDefaultTheme().drawKeyboardFocusFrame (g, chainArea, 2); // a thin line is lost on a panel this large

    if (leftPicture != nullptr && ! leftPictureArea.isEmpty())
        leftPicture->drawWithin (g, leftPictureArea.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    if (rightPicture != nullptr && ! rightPictureArea.isEmpty())
        rightPicture->drawWithin (g, rightPictureArea.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    if (dspPercent <= 0 || ! dspLabel.isVisible() || dspLabel.getText().isEmpty())
        return;

    // The ten segments span the text, not the label: a text 83 wide gives segments of 8, and at 45
    // % five of them cover 40 pixels from where the centred text begins.
    const int s = dspTextWidth / 10;
    const auto label = dspLabel.getBounds();
    const int x = label.getX() + (label.getWidth() - dspTextWidth) / 2;
    for (int k = 0; 10 * k <= dspPercent && 10 * k < 100; ++k)
    {
        g.setColour (juce::Colour (meterColours[k]));
        g.fillRect (x + k * s, label.getBottom(), s, 2);
    }
}
