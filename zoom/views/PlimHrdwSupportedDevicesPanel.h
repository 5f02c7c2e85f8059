#pragma once

#include "zoom/views/PlimHrdwWelcomePanelBase.h"

/** "Supported devices": the fifteen supported pedals with their pictures and known firmware
    versions; choosing one opens the maker's product page in the browser. */
class PlimHrdwSupportedDevicesPanel : public PlimHrdwWelcomePanelBase, public juce::ListBoxModel
{
public:
    PlimHrdwSupportedDevicesPanel();
    ~PlimHrdwSupportedDevicesPanel() override;

    /** One pedal of the list. */
    struct Row
    {
        juce::Image picture;
        /** The title, a line break and the firmware versions. */
        juce::String text;
        juce::URL productPage;
    };

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    const juce::OwnedArray<Row>& getRows() const noexcept { return rows; }
    juce::ListBox& getListBox() noexcept { return list; }

    /** The list without a background of its own: the panel shows through it. */
    class DevListBox : public juce::ListBox
    {
    public:
        DevListBox();
        void paint (juce::Graphics&) override {}
        void colourChanged() override;
    };

private:
    juce::OwnedArray<Row> rows;
    DevListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwSupportedDevicesPanel)
};
