#pragma once

#include "cmn/app/QuickStartWizard.h"

/** The product's two picture guides: the editor guide (mode 0, seven pages) and the online
    patch-sharing guide (mode 1, five pages). Any other mode has no pages and stores nothing. */
class PlimQuickStartWizard : public cmn::QuickStartWizard
{
public:
    enum Mode
    {
        editorGuide = 0,
        onlineGuide = 1
    };

    PlimQuickStartWizard (int mode, std::function<void()> onClose);

    /** Opens the guide of the mode over the parent (see cmn::QuickStartWizard::showWizard); an
        unknown mode drops the callback without calling it. */
    static void show (int mode, juce::Component* parent, std::function<void()> onClose);

    /** The guide's title with the product name, empty for an unknown mode. */
    static juce::String getTitle (int mode);

    int getMode() const noexcept { return mode; }

    void addPages() override;
    /** Stores the toggle under the mode's own setting and saves the settings at once. */
    void setDontShowAgain (bool dontShow) override;

private:
    int mode;
};
