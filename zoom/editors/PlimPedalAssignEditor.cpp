/*
 * Fills a combo box with what the expression pedal can control and shows, for the chosen entry,
 * two value editors for the pedal's range. setAssignment is the way in: it stores the assignment,
 * refills the list, then keeps or rebuilds the two editors; until it runs, the list is empty and
 * the panel has not sized itself. Choices in the list and edits of the values go out as change
 * messages, after which a listener reads the getters. lastBuiltId ties the editors to the entry
 * they were built for, while currentItemId marks the entry whose stored range they start from.
 */
#include "zoom/editors/PlimPedalAssignEditor.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBase.h"

#include <cmath>

namespace
{
int textWidth (const juce::String& text)
{
    // Rounds up, so a width taken from it is not a fraction of a pixel short: 57.2 gives 58.
    return (int)std::ceil (cmn::getDefaultTheme().baseFont.getStringWidthFloat (text));
}
} // namespace

PlimPedalAssignEditor::PlimPedalAssignEditor (PlimDevice*, const std::vector<std::shared_ptr<PlimEffectInfo>>& chain,
                                              int)
    : effects (chain)
{
    setOpaque (true);

    captionLabel.setText ("Controlled parameter:", juce::dontSendNotification);
    captionLabel.setOpaque (false);
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    minimumLabel.setText ("Minimum value (pedal up):", juce::dontSendNotification);
    maximumLabel.setText ("Maximum value (pedal down):", juce::dontSendNotification);

    for (auto* label : { &minimumLabel, &maximumLabel })
    {
        label->setOpaque (false);
        label->setJustificationType (juce::Justification::centred);
    }

    addAndMakeVisible (captionLabel);
    addAndMakeVisible (targetList);
    addAndMakeVisible (minimumLabel);
    addAndMakeVisible (maximumLabel);
    targetList.addListener (this);

    // One width serves both columns: the wider label text plus a letter's width on either side.
    // rebuildValueEditors derives the panel's size from it.
    const int w = PlimLayout::letterWidth();
    columnWidth = juce::jmax (textWidth (minimumLabel.getText()) + 2 * w, textWidth (maximumLabel.getText()) + 2 * w);
}

PlimPedalAssignEditor::~PlimPedalAssignEditor()
{
    targetList.removeListener (this);
    removeValueEditors();
}

void PlimPedalAssignEditor::setAssignment (int newTarget, int newParameter, int newMinimum, int newMaximum)
{
    // An open popup still shows the old items, so it is closed before fillTargets clears the list.
    if (targetList.isPopupActive())
    {
        juce::PopupMenu::dismissAllActiveMenus();
        targetList.repaint();
    }

    target = newTarget;
    parameter = newParameter;
    minimum = newMinimum;
    maximum = newMaximum;
    // Must follow the four assignments above and precede any rebuild: it derives currentItemId,
    // which createValueEditor compares against.
    fillTargets();

    const auto id = targetList.getSelectedId();

    // Id 0 is left out, so an assignment that is not listed goes on to the rebuild, which takes
    // the old editors away.
    if (id != 0 && id == lastBuiltId)
    {
        // The same entry stays: its editors stay too (a rebuild would take a knob out of the user's
        // hand during a drag) and show the new range.
        if (minimumEditor != nullptr)
            minimumEditor->setValue (minimum);
        if (maximumEditor != nullptr)
            maximumEditor->setValue (maximum);
        return;
    }

    rebuildValueEditors();
}

int PlimPedalAssignEditor::getSelectedItemId() const { return targetList.getSelectedId(); }

// Decodes the id instead of returning the target field, so the answer follows the list: 1541 gives
// target 3 and parameter 2.
int PlimPedalAssignEditor::getTarget() const { return PedalAssignItemId::getTarget (getSelectedItemId()); }

int PlimPedalAssignEditor::getParameter() const { return PedalAssignItemId::getParameter (getSelectedItemId()); }

int PlimPedalAssignEditor::getMinimum() const { return minimumEditor != nullptr ? minimumEditor->getValue() : 0; }

int PlimPedalAssignEditor::getMaximum() const { return maximumEditor != nullptr ? maximumEditor->getValue() : 0; }

void PlimPedalAssignEditor::closeCallOut()
{
    // The command is posted, not run at once, so the caller finishes before the call-out reacts.
    // Outside a call-out nothing happens.
    if (auto* callOut = findParentComponentOfClass<cmn::CallOutDialog>())
        callOut->postCommandMessage (cmn::CallOutDialog::dismissCommand);
}

void PlimPedalAssignEditor::fillTargets()
{
    targetList.clear (juce::dontSendNotification);
    currentItemId = PedalAssignItemId::make (target, parameter);

    targetList.addItem ("No assign", PedalAssignItemId::noAssign);
    targetList.addItem ("Auto assign", PedalAssignItemId::autoAssign);
    targetList.addItem ("Input volume", PedalAssignItemId::inputVolume);

    for (size_t k = 0; k < effects.size(); ++k)
    {
        const auto& effect = effects[k];
        if (effect == nullptr)
            continue;

        const auto& params = effect->getParams();
        for (size_t j = 0; j < params.size(); ++j)
        {
            // Skipped parameters still count in j: the id encodes the position among all
            // parameters of the effect, not among the listed ones. The first parameter of the
            // first effect gets make (3, 2) = 1541.
            if (params[j] == nullptr || params[j]->getPedalAssignable() <= 0)
                continue;

            // An effect over the device's processing limit is listed but cannot be chosen.
            const auto id = PedalAssignItemId::make ((int)k + 3, (int)j + 2);
            targetList.addItem ("[ " + effect->getName() + " ] : " + params[j]->getName(), id);
            targetList.setItemEnabled (id, ! effect->getSlotFlag());
        }
    }

    // Shares target 8 with the effect at index 5, but has parameter 0 where effect parameters
    // start at 2, so the ids 4097 and 4101 stay apart.
    targetList.addItem ("Output volume", PedalAssignItemId::outputVolume);

    // An assignment may name an effect or parameter that the chain does not list; the list then
    // shows no selection instead of a wrong entry.
    if (targetList.indexOfItemId (currentItemId) >= 0)
        targetList.setSelectedId (currentItemId, juce::dontSendNotification);
    else
        targetList.setSelectedId (0, juce::dontSendNotification);
}

std::shared_ptr<PlimParamEditorBase> PlimPedalAssignEditor::createValueEditor (int id, bool isMinimum)
{
    if (id == PedalAssignItemId::noAssign || id == PedalAssignItemId::autoAssign)
        return {};

    // The stored range belongs to the entry given to setAssignment. Another entry starts with its
    // full range, so picking a parameter with a maximum of 50 gives 0 and 50.
    const bool isCurrent = id == currentItemId;
    std::shared_ptr<PlimParamInfo> record;

    if (id == PedalAssignItemId::inputVolume || id == PedalAssignItemId::outputVolume)
    {
        // The two volumes belong to no effect, so a numeric record from 0 to 100 is made up for
        // the editor.
        record = std::make_shared<PlimParamInfo> (nullptr);
        record->setNumeric();
        record->setMaxValue (100);
        record->setValue (isCurrent ? (isMinimum ? minimum : maximum) : (isMinimum ? 0 : 100));
    }
    else
    {
        for (size_t k = 0; k < effects.size() && record == nullptr; ++k)
        {
            if (effects[k] == nullptr)
                continue;

            const auto& params = effects[k]->getParams();
            for (size_t j = 0; j < params.size(); ++j)
            {
                const auto& p = params[j];
                if (p == nullptr || p->getPedalAssignable() <= 0 ||
                    PedalAssignItemId::make ((int)k + 3, (int)j + 2) != id)
                    continue;

                // The changes below go to a clone, not to the parameter object in the chain
                // effect: setting the pedal range must not alter the effect's own value.
                record = p->clone (nullptr);
                record->setName ({});
                record->setDescription ({});
                record->setValue (isCurrent ? (isMinimum ? minimum : maximum) : (isMinimum ? 0 : p->getMaxValue()));
                break;
            }
        }
    }

    if (record == nullptr)
        return {};

    auto editor = record->createEditor();
    if (editor != nullptr)
        editor->addChangeListener (this);

    return editor;
}

// Detaches both editors before letting go of them; since they are shared pointers, another holder
// could keep one alive and still sending.
void PlimPedalAssignEditor::removeValueEditors()
{
    for (auto* editor : { &minimumEditor, &maximumEditor })
    {
        if (*editor == nullptr)
            continue;

        (*editor)->removeChangeListener (this);
        removeChildComponent (editor->get());
        editor->reset();
    }
}

void PlimPedalAssignEditor::rebuildValueEditors()
{
    const auto id = targetList.getSelectedId();

    // lastBuiltId starts at -1, which no selection yields, so the first call gets past this. Id 0
    // passes as well and leaves the panel without editors.
    if (id != 0 && id == lastBuiltId)
        return;

    lastBuiltId = id;
    removeValueEditors();

    minimumEditor = createValueEditor (id, true);
    maximumEditor = createValueEditor (id, false);
    minimumLabel.setVisible (minimumEditor != nullptr);
    maximumLabel.setVisible (maximumEditor != nullptr);

    for (auto& editor : { minimumEditor, maximumEditor })
        if (editor != nullptr)
            addAndMakeVisible (*editor);

    const int m = PlimBaseEditor::getPanelMargin();
    const int rowHeight = PlimLayout::rowHeight();
    // Matches what resized takes: 2 * m above and below, m before the caption, two rows and a gap
    // of 3 * m make 8 * m + 2 * rowHeight.
    int height = 8 * m + 2 * rowHeight;

    if (minimumEditor != nullptr || maximumEditor != nullptr)
        height += rowHeight + columnWidth / 2;

    setBounds (getX(), getY(), (PlimLayout::rnd ((float)columnWidth * 1.15f) + m) * 2, height);
    // setBounds lays out again only when the size changes, and two entries with editors give the
    // same size; the new editors still need bounds.
    resized();
}

void PlimPedalAssignEditor::paint (juce::Graphics& g) { PlimBaseEditor::paintPanelBackground (g, *this, false); }

void PlimPedalAssignEditor::resized()
{
    const int m = PlimBaseEditor::getPanelMargin();
    const int rowHeight = PlimLayout::rowHeight();
    const int g = juce::jmax (0, getWidth() - 4 * m);
    const int x = 2 * m;
    int r = juce::jmax (0, getHeight() - 4 * m);
    const int t = juce::jmin (r, m);
    int y = 2 * m + t;
    r -= t;

    // Hands out rows from the top and never more than the height left in r, so a panel that is too
    // low gives flat rows, not negative heights.
    const auto takeRow = [&] (juce::Component& c)
    {
        const int rh = juce::jmin (r, rowHeight);
        c.setBounds (x, y, g, rh);
        y += rh;
        r -= rh;
    };

    takeRow (captionLabel);
    takeRow (targetList);

    const int gap = juce::jmin (r, 3 * m);
    y += gap;
    r -= gap;

    juce::Rectangle<int> rest (x, y, g, r);

    const auto placeColumn = [&] (juce::Rectangle<int> column, juce::Label& label, PlimParamEditorBase& editor)
    {
        label.setBounds (column.removeFromTop (juce::jmin (column.getHeight(), rowHeight)));
        editor.setBounds (column);
    };

    if (minimumEditor != nullptr && maximumEditor != nullptr)
    {
        placeColumn (rest.removeFromLeft (g / 2), minimumLabel, *minimumEditor);
        placeColumn (rest, maximumLabel, *maximumEditor);
    }
    else if (minimumEditor != nullptr)
        placeColumn (rest, minimumLabel, *minimumEditor);
    else if (maximumEditor != nullptr)
        placeColumn (rest, maximumLabel, *maximumEditor);
}

void PlimPedalAssignEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &targetList)
        return;

    // currentItemId is left alone here, so going back to the assigned entry brings its stored
    // range back.
    const auto id = targetList.getSelectedId();
    target = PedalAssignItemId::getTarget (id);
    parameter = PedalAssignItemId::getParameter (id);
    rebuildValueEditors();

    if (isVisible())
        sendChangeMessage();
}

void PlimPedalAssignEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Both value editors report here; the message carries no values, so the listener has to fetch
    // them.
    if (dynamic_cast<PlimParamEditorBase*> (source) != nullptr && isVisible())
        sendChangeMessage();
}
