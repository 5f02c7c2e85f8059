#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PlimDeviceManager;
class PlimDevice;

/** Layout units of the editors, read from the default theme each time they are asked for. */
namespace PlimLayout
{
/** The single-precision value taken to the nearest integer, halves to even. */
int rnd (float x);
/** h: the theme's base font height as an integer. */
int fontHeight();
/** The width of "W" in the theme's base font as an integer. */
int letterWidth();
/** The panel margin for a font height: rnd(h / 3.3). */
int marginFor (int h);
/** The row height: rnd(1.7 x h). */
int rowHeight();
} // namespace PlimLayout

/** Base of every editor of the current patch: the device it edits, a "changed" flag with a change
    message to the editor view, the common panel look and the right-click patch menu. */
class PlimBaseEditor : public juce::Component, public juce::ChangeBroadcaster
{
public:
    PlimBaseEditor (PlimDeviceManager* manager, PlimDevice* device);
    ~PlimBaseEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The caption shown in the editor's header or as its side-bar page name; empty here. */
    virtual juce::String getTitle();
    /** Builds the child components; called once, right after construction. */
    virtual void createContent();
    /** Refreshes list content; nothing here. */
    virtual void updateContent();

    /** Marks the editor changed and, unless notifications are suppressed, sends the change message. */
    void notifyChanged();
    /** Stores the flag when it differs; becoming true sends the change message even while suppressed. */
    void setChanged (bool changed);
    bool isChanged() const noexcept { return changed; }

    /** While set, notifyChanged only marks the editor changed (used while loading from the device). */
    void setNotificationsSuppressed (bool suppressed) noexcept { notificationsSuppressed = suppressed; }
    bool areNotificationsSuppressed() const noexcept { return notificationsSuppressed; }

    PlimDevice* getDevice() const noexcept { return device; }
    PlimDeviceManager* getDeviceManager() const noexcept { return deviceManager; }

    /** The panel margin m. */
    static int getPanelMargin();
    /** Fills the component's area with the window background colour, then outlines it when asked. */
    static void paintPanelBackground (juce::Graphics& g, juce::Component& c, bool outline);
    /** Strokes the 1-pixel rounded panel outline (corner 2 x m) on r inset by 3 pixels. */
    static void paintPanelOutline (juce::Graphics& g, juce::Rectangle<int> r);
    /** paintPanelBackground for any rectangle. */
    static void paintPanelArea (juce::Graphics& g, juce::Rectangle<int> r, bool outline);

    /** The rectangle the panel outline is stroked on for a panel area. */
    static juce::Rectangle<int> getOutlineRect (juce::Rectangle<int> r);

    /** Opens the patch context menu (has expression pedal, edit buffer only). The editor view installs
        it; without one a right click does nothing. */
    static std::function<void (bool hasExpressionPedal, bool editBufferOnly)> patchMenuHook;

private:
    PlimDeviceManager* deviceManager;
    PlimDevice* device;
    bool changed = false;
    bool notificationsSuppressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimBaseEditor)
};
