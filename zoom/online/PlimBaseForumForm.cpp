/*
 * Gives the forum forms their common measures, colours, closing and message bubble. Fonts and
 * colours come from the default look-and-feel, with fixed fallbacks when it is of another type.
 * The bubble record is one static shared by all forms, so a message from one form replaces that of
 * another. A form's layout starts with makeGrid(), whose result then places the rows.
 */
#include "zoom/online/PlimBaseForumForm.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"

namespace
{
// The bubble and its target can be deleted elsewhere, hence the safe pointers. The form's address
// is only compared, never followed.
struct LastBubble
{
    juce::Component::SafePointer<juce::BubbleMessageComponent> bubble;
    juce::Component::SafePointer<juce::Component> target;
    juce::String text;
    const void* form = nullptr; // the form that showed it
};

LastBubble& lastBubble()
{
    static LastBubble last;
    return last;
}

cmn::BaseLookAndFeel* baseLookAndFeel()
{
    return dynamic_cast<cmn::BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

PlimBaseForumForm::PlimBaseForumForm (PlimForumManager* m)
    : manager (m)
{
    setOpaque (true);
}

PlimBaseForumForm::~PlimBaseForumForm()
{
    // A bubble this form showed goes with it instead of outliving it. (The fields it points at belong to
    // the derived form and are already gone here.)
    auto& last = lastBubble();
    if (last.form == this)
    {
        // The pointer is null if the bubble has already gone, and deleting null does nothing.
        delete last.bubble.getComponent();
        // Cleared so that a later form created at the same address is not taken for the owner.
        last.form = nullptr;
    }

    if (auto* m = manager.get())
        m->formDeleted (this);
}

int PlimBaseForumForm::getFontHeightUnit()
{
    auto* base = baseLookAndFeel();
    return base != nullptr ? base->fontHeightUnit : 15;
}

int PlimBaseForumForm::getLetterWidthUnit()
{
    auto* base = baseLookAndFeel();

    // A width of 0 or less counts as not set, and the font is measured instead.
    if (base != nullptr && base->letterWidthUnit > 0)
        return base->letterWidthUnit;

    return juce::roundToInt (getBaseFont().getStringWidthFloat ("W"));
}

juce::Font PlimBaseForumForm::getBaseFont()
{
    auto* base = baseLookAndFeel();
    return base != nullptr ? base->baseFont : juce::Font ((float)getFontHeightUnit());
}

void PlimBaseForumForm::closeForm (int result)
{
    // The nearest dialog window wins; a call-out is asked to close only when no dialog encloses
    // the form.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (parent))
        {
            dialog->exitModalState (result);
            return;
        }
    }

    if (auto* callOut = findParentComponentOfClass<cmn::CallOutDialog>())
        callOut->postCommandMessage (cmn::CallOutDialog::dismissCommand);
}

void PlimBaseForumForm::showFieldRequired (const juce::String& labelText, juce::Component& editor)
{
    editor.grabKeyboardFocus();
    showBubbleMessage (
        juce::String ("The field \"_NAME_\" is required").replace ("_NAME_", labelText.removeCharacters (":")), editor);
}

void PlimBaseForumForm::showBubbleMessage (const juce::String& text, juce::Component& target)
{
    // One bubble at a time: a new one replaces the one still showing.
    delete lastBubble().bubble.getComponent();

    auto* bubble = new juce::BubbleMessageComponent();
    bubble->setAlwaysOnTop (true);
    bubble->addToDesktop (0);

    juce::AttributedString message;
    message.setText (text);
    message.setFont (getBaseFont());
    message.setColour (juce::Colour (0xffe51400));
    message.setWordWrap (juce::AttributedString::byWord);
    message.setJustification (juce::Justification::centred);

    // The last argument makes the bubble delete itself when it goes, so no owner is kept, only the
    // weak pointer in the record.
    bubble->showAt (&target, message, 6000, true, true);
    lastBubble() = { bubble, &target, text, this };
}

juce::BubbleMessageComponent* PlimBaseForumForm::getLastBubble() { return lastBubble().bubble.getComponent(); }
juce::String PlimBaseForumForm::getLastBubbleText() { return lastBubble().text; }
juce::Component* PlimBaseForumForm::getLastBubbleTarget() { return lastBubble().target.getComponent(); }

juce::Colour PlimBaseForumForm::paintBackground (juce::Graphics& g)
{
    auto* base = baseLookAndFeel();
    g.fillAll (base != nullptr ? base->windowBackgroundColour : juce::Colour (0xfff2f2f2));
    return base != nullptr ? base->textColour : juce::Colour (0xff202020);
}

void PlimBaseForumForm::paintAvatar (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto* m = manager.get();

    if (area.isEmpty() || m == nullptr || ! m->getAvatar().isValid())
        return;

    // Uses the colour already set on the graphics context, so the caller picks it first; it shows
    // through transparent parts of the picture.
    g.fillRect (area);
    juce::Graphics::ScopedSaveState state (g);
    // The scaled picture can be larger than the area: 100 x 50 drawn into 40 x 40 becomes 80 x 40,
    // and the clip cuts 20 from each side.
    g.reduceClipRegion (area);
    g.drawImageWithin (m->getAvatar(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
}

// Example with h = 10, wd = 10, width 400 and 12 label letters: r = 17, m = 6, x0 = 14, cw = 372,
// firstRowY = 48, inner = 352, labelWidth = 120 and fieldWidth = 226.
PlimBaseForumForm::FormGrid PlimBaseForumForm::makeGrid (int width, double labelLetters)
{
    FormGrid g;
    g.h = getFontHeightUnit();
    g.wd = getLetterWidthUnit();
    g.r = juce::roundToInt (1.7 * g.h);
    g.m = juce::roundToInt (0.6 * g.h);
    // The limits here and below keep widths from going negative in a very narrow form.
    const int a = juce::jmax (width - 2 * g.m, 0);
    const int indent = juce::jmin (a, g.r / 2);
    g.x0 = g.m + indent;
    g.cw = a - indent - juce::jmin (a - indent, g.r / 2);
    g.heading = { g.x0, g.m, g.cw, 2 * g.r };
    g.firstRowY = g.heading.getBottom() + g.r / 2;
    // The 20 taken off is the 10 that placeRow() leaves at the left and as much at the right.
    g.inner = juce::jmax (g.cw - 20, 0);
    g.labelWidth = juce::jmin (juce::roundToInt (labelLetters * g.wd), g.inner);
    g.fieldWidth = (g.inner - g.labelWidth) - juce::jmin (g.inner - g.labelWidth, g.m);
    return g;
}

void PlimBaseForumForm::FormGrid::placeRow (juce::Component& label, juce::Component& field, int y) const
{
    label.setBounds (x0 + 10, y, labelWidth, r);
    field.setBounds (x0 + 10 + labelWidth, y, fieldWidth, r);
}

// Both buttons need their sizes beforehand, as only positions are set. Widths of 80 and 60 give a
// gap of 30 and a total of 170; in a column of 372 from x = 14 they start at 115 and 225.
void PlimBaseForumForm::layoutButtonRow (juce::Button& first, juce::Button& last, int x0, int columnWidth, int y)
{
    const int gap = last.getWidth() / 2;
    const int total = first.isVisible() ? first.getWidth() + gap + last.getWidth() : last.getWidth();
    int x = x0 + (columnWidth - total) / 2;

    if (first.isVisible())
    {
        first.setTopLeftPosition (x, y);
        x += first.getWidth() + gap;
    }

    last.setTopLeftPosition (x, y);
}
