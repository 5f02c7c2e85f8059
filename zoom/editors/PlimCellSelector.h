#pragma once

#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PlimDeviceManager;

/** A small modal panel listing every cell of the current device ("[ label ]  name") to pick one,
    shown by its opener in a call-out. The rows are read once, when the chooser is built. OK reports
    the selected row (or -1 when none is selected), Cancel -1, a double click the row clicked; the
    report is posted, reaches the listeners only while the chooser still exists, and the chooser then
    closes the window around it. Closing the call-out any other way reports nothing.

    Listeners are held weakly: one that is destroyed while the chooser is open is simply left out.
    Message thread only. */
class PlimCellSelector : public juce::Component, public juce::Button::Listener, public juce::ListBoxModel
{
public:
    /** Request codes of the two openers. */
    enum RequestCode
    {
        saveEffectsSetRequest = 10045,
        installDownloadedPatchRequest = 10038
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The chosen cell, or -1 for no choice, with the request code the chooser was built with. */
        virtual void userChooseByCellSelector (int cell, int requestCode) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    PlimCellSelector (PlimDeviceManager& manager, int requestCode);
    ~PlimCellSelector() override;

    /** Adds a listener unless it is already there; null is ignored. */
    void addListener (Listener* listener);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    int getRequestCode() const noexcept { return requestCode; }
    const juce::StringArray& getRows() const noexcept { return rows; }
    bool isRowUnloaded (int row) const;
    cmn::AppListBox& getList() const noexcept { return *list; }
    juce::TextButton& getOkButton() const noexcept { return *okButton; }
    juce::TextButton& getCancelButton() const noexcept { return *cancelButton; }

private:
    /** Posts the choice to the listeners and closes the enclosing call-out or dialog. */
    void choose (int cell);

    juce::StringArray rows;
    std::vector<bool> unloadedMarks;
    std::unique_ptr<cmn::AppListBox> list;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> okButton;
    int requestCode;
    std::vector<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimCellSelector)
};
