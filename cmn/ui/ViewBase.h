#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A full-size view of the main window's client (welcome view, editor view, lobby). Always owned
    through std::shared_ptr; the client window is told of each view's life through the hooks. */
class ViewBase : public juce::Component, public std::enable_shared_from_this<ViewBase>
{
public:
    ViewBase() { setOpaque (true); }
    ~ViewBase() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** Called just before the view is made visible as the current view. */
    virtual void aboutToShow() {}
    /** The view's menu bar model, installed while it is current. */
    virtual juce::MenuBarModel* getMenuBarModel() { return nullptr; }
    /** Called at the start of a view switch that involves this view. */
    virtual void transitionStarting() {}
    /** Called on the new current view after it was laid out. */
    virtual void becameCurrent() {}
};

/** The window that shows the views: a view reaches it as its parent. */
class ViewHost
{
public:
    virtual ~ViewHost() = default;

    /** The next finished switch away from the lobby asks the application to quit. */
    virtual void scheduleQuit() = 0;
};
} // namespace cmn
