#pragma once

#include "cmn/ui/StandardLookAndFeel.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kz::test
{
/** Makes a theme the default look-and-feel for the lifetime of the object. */
class ScopedTheme
{
public:
    explicit ScopedTheme (bool dark = false)
    {
        if (dark)
            theme = std::make_unique<cmn::DarkGrayLookAndFeel>();
        else
            theme = std::make_unique<cmn::StandardLookAndFeel>();

        theme->applyColourScheme(); // as the application does at start-up
        juce::LookAndFeel::setDefaultLookAndFeel (theme.get());
    }

    ~ScopedTheme() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Switches the default to the other theme, as the application's theme switch does. */
    void switchTo (bool dark)
    {
        std::unique_ptr<cmn::BaseLookAndFeel> next;
        if (dark)
            next = std::make_unique<cmn::DarkGrayLookAndFeel>();
        else
            next = std::make_unique<cmn::StandardLookAndFeel>();

        next->applyColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (next.get());
        theme = std::move (next);
    }

    cmn::BaseLookAndFeel& get() { return *theme; }

private:
    std::unique_ptr<cmn::BaseLookAndFeel> theme;
};

/** A top-level window on the desktop holding the components under test. */
struct TestWindow : juce::Component
{
    TestWindow (int w, int h)
    {
        setSize (w, h);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }
};

/** Drives a window's peer as the windowing system does: mouse and touch events at positions
    relative to a component, so that they go through the framework's whole dispatch, without
    running the message loop (tasks posted by the handlers wait for the test to pump). The real
    pointer is moved too, because the framework asks the live pointer position for mouse
    sources. */
class PeerInput
{
public:
    explicit PeerInput (
        juce::MouseInputSource::InputSourceType sourceType = juce::MouseInputSource::InputSourceType::mouse)
        : type (sourceType)
    {
    }

    void move (juce::Component& c, juce::Point<int> local) { send (c, local, {}); }

    void press (juce::Component& c, juce::Point<int> local)
    {
        send (c, local, {});
        send (c, local, juce::ModifierKeys::leftButtonModifier);
    }

    void drag (juce::Component& c, juce::Point<int> local) { send (c, local, juce::ModifierKeys::leftButtonModifier); }

    void release (juce::Component& c, juce::Point<int> local) { send (c, local, {}); }

    void click (juce::Component& c, juce::Point<int> local)
    {
        press (c, local);
        release (c, local);
    }

    void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

private:
    void send (juce::Component& c, juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = c.getPeer();
        if (peer == nullptr)
            return;

        const auto inPeer = peer->getComponent().getLocalPoint (&c, local).toFloat();

        if (type == juce::MouseInputSource::InputSourceType::mouse)
            juce::Desktop::setMousePosition (peer->getComponent().localPointToGlobal (inPeer.toInt()));

        time += 50;
        peer->handleMouseEvent (
            type, inPeer, mods,
            type == juce::MouseInputSource::InputSourceType::mouse ? juce::MouseInputSource::defaultPressure : 1.0f,
            juce::MouseInputSource::defaultOrientation, time);
    }

    juce::MouseInputSource::InputSourceType type;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace kz::test
