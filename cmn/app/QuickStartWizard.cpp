/*
 * Builds a paged help panel, launches it in a modal call-out and turns its pages on a timer. The
 * constructor sizes the parts from the default theme. showWizard() checks a new panel, closes the
 * one on screen and records the new one in shownWizard(), where closeWizard() finds it.
 * Destruction posts onClose, so a silent close has to empty it first.
 */
#include "cmn/app/QuickStartWizard.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/FullClientDialog.h"
#include "cmn/ui/CallOutDialog.h"

namespace cmn
{
namespace
{
    const BaseLookAndFeel* defaultTheme()
    {
        return dynamic_cast<const BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    // The safe pointer turns null when the wizard is deleted, whoever deletes it, so
    // getShownWizard() never returns a dangling pointer.
    juce::Component::SafePointer<QuickStartWizard>& shownWizard()
    {
        static juce::Component::SafePointer<QuickStartWizard> shown;
        return shown;
    }
} // namespace

int QuickStartWizard::layoutUnit()
{
    auto* theme = defaultTheme();
    return theme != nullptr ? theme->fontHeightUnit : 15;
}

QuickStartWizard::QuickStartWizard (std::function<void()> callback)
    : onClose (std::move (callback))
{
    setOpaque (true);

    const int fontHeight = layoutUnit();
    const int a = juce::roundToInt (1.8 * fontHeight);

    closeButton = std::make_unique<AppTextButton> ("Close", "Close");
    closeButton->setSize (3 * a, a);
    addAndMakeVisible (*closeButton);
    closeButton->addListener (this);

    dontShowToggle = std::make_unique<juce::ToggleButton> ("Don't show this window again");
    dontShowToggle->setSize (20, a);
    dontShowToggle->changeWidthToFitText();
    addAndMakeVisible (*dontShowToggle);
    dontShowToggle->addListener (this);

    addAndMakeVisible (pages);

    auto* theme = defaultTheme();
    const int charWidth = theme != nullptr ? theme->letterWidthUnit : juce::Font (15.0f).getStringWidth ("W");
    // This calls resized(), which dereferences both buttons, so they must exist by now. With the
    // fallback unit of 15 the height is 360.
    setSize (juce::roundToInt (42.6 * charWidth), juce::roundToInt (24.0 * fontHeight));

    startTimer (5000);
}

QuickStartWizard::~QuickStartWizard()
{
    stopTimer();
    closeButton.reset();

    // A copy is posted and runs once this object is gone, so the callback must not use the wizard.
    if (onClose)
        juce::MessageManager::callAsync (onClose);
}

QuickStartWizard* QuickStartWizard::getShownWizard() { return shownWizard().getComponent(); }

void QuickStartWizard::showWizard (const juce::String& title, QuickStartWizard* wizard, juce::Component* parent)
{
    if (wizard == nullptr)
        return;

    // Owned from here on: each early return below deletes the wizard, whose destructor still posts
    // onClose.
    std::unique_ptr<QuickStartWizard> owned (wizard);

    if (parent != nullptr && (parent->getWidth() < wizard->getWidth() || parent->getHeight() < wizard->getHeight()))
        return;

    if (wizard->pages.getNumPages() == 0)
    {
        wizard->addPages();

        if (wizard->pages.getNumPages() == 0)
            return;
    }

    // Comes after the checks, so a wizard turned down above leaves the shown one up.
    closeWizard();

    CallOutDialog::launchModal ("Quick Start: " + title, std::move (owned), {});
    shownWizard() = wizard;
}

void QuickStartWizard::closeWizard()
{
    if (auto* shown = getShownWizard())
    {
        // Emptied before the dismissal, because the destructor posts whatever is still set.
        shown->onClose = nullptr;
        dismissEnclosingDialog (shown, 0);
    }
}

void QuickStartWizard::paint (juce::Graphics& g)
{
    auto* theme = dynamic_cast<const BaseLookAndFeel*> (&getLookAndFeel());
    g.fillAll (theme != nullptr ? theme->panelColour : juce::Colour (0xFFE6E6E6));
}

void QuickStartWizard::resized()
{
    const int m = juce::roundToInt (0.6 * layoutUnit());
    auto inner = juce::Rectangle<int> (m, m, juce::jmax (getWidth() - 2 * m, 0), juce::jmax (getHeight() - 2 * m, 0));
    inner.removeFromBottom (m);

    auto row = inner.removeFromBottom (juce::jmin (closeButton->getHeight(), inner.getHeight()));
    closeButton->setBounds (row.removeFromRight (juce::jmin (closeButton->getWidth(), row.getWidth())));
    dontShowToggle->setBounds (row.removeFromLeft (juce::jmin (dontShowToggle->getWidth(), row.getWidth())));

    inner.removeFromBottom (juce::jmin (2 * m, inner.getHeight()));
    // Growing by m takes the pages back to the top and side edges and halves the gap above the
    // buttons: at height 360 and m = 9 they span 0 to 306, and the row starts at 315.
    pages.setBounds (inner.expanded (m));
}

void QuickStartWizard::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        dismissEnclosingDialog (this, 0);
    else if (button == dontShowToggle.get())
        setDontShowAgain (dontShowToggle->getToggleState());
}

void QuickStartWizard::timerCallback()
{
    if (pages.pageChosenByUser)
    {
        stopTimer();
        return;
    }

    const int n = pages.getNumPages();

    // The remainder wraps the last page to the first: with 3 pages, index 2 is followed by 0.
    if (n > 0)
        pages.showPage ((pages.getCurrentPage() + 1) % n);
}
} // namespace cmn
