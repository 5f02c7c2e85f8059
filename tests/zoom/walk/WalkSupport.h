#pragma once

#include "cmn/ui/PointerInput.h"
#include "support/FindChild.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace walk
{
/** Clicks the middle of a component through its window's native peer, as the user's mouse does. */
inline void clickOn (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    kz::test::PointerInput::click (*top, c.getScreenBounds().getCentre());
}

/** Clicks a point of a component given in its own coordinates. */
inline void clickAt (juce::Component& c, juce::Point<int> local)
{
    kz::test::PointerInput::click (*c.getTopLevelComponent(), c.localPointToGlobal (local));
}

/** True when a click at the middle of the component reaches it (or a child of it): nothing covers it. */
inline bool isReachable (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    const auto centre = top->getLocalPoint (&c, c.getLocalBounds().getCentre());
    auto* hit = top->getComponentAt (centre);
    return hit == &c || c.isParentOf (hit);
}

/** The part of the component the user can see: its bounds cut by those of every parent up to its window,
    in screen coordinates; empty when it is hidden, has no size or lies outside a parent. */
inline juce::Rectangle<int> visibleScreenArea (juce::Component& c)
{
    if (! c.isShowing())
        return {};

    auto area = c.getLocalBounds();
    for (auto* child = &c; auto* parent = child->getParentComponent(); child = parent)
        area = parent->getLocalArea (child, area).getIntersection (parent->getLocalBounds());

    return area.isEmpty() ? juce::Rectangle<int>() : c.getTopLevelComponent()->localAreaToGlobal (area);
}

/** True when some of the component is on the screen. */
inline bool isOnScreen (juce::Component& c) { return ! visibleScreenArea (c).isEmpty(); }

/** True when a window (a menu or call-out) opened from the control lies against the part of the control the
    user sees, as a list under its box or a call-out beside its button does. */
inline bool opensBeside (juce::Component& opened, juce::Component& control)
{
    const auto seen = visibleScreenArea (control);
    return ! seen.isEmpty() && opened.getScreenBounds().expanded (4).intersects (seen);
}

using kz::test::findChild;

/** Types text into the component that has the keyboard focus, one key at a time through its window's peer. */
inline void type (juce::Component& window, const juce::String& text)
{
    for (auto character : text)
        if (auto* peer = window.getPeer())
            peer->handleKeyPress (juce::KeyPress ((int)character, juce::ModifierKeys(), character));
}

/** Presses a key (without text) through the window's peer. */
inline void press (juce::Component& window, int keyCode)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (juce::KeyPress (keyCode));
}

/** The showing alert box with the title, if any. */
inline juce::AlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isShowing() && alert->getName() == title)
                return alert;

    return nullptr;
}

/** The button of a box with the text, if any. */
inline juce::Button* findButton (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* inner = findButton (*child, text))
            return inner;
    }

    return nullptr;
}

/** A showing window of the program other than the main window and tooltips (a box, call-out or progress
    window), if any. */
inline juce::Component* findOtherWindow (const juce::Component* mainWindow)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && c != mainWindow && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            return c;

    return nullptr;
}

/** Every showing window of the program other than the window given and tooltips (menus, boxes, call-outs),
    the newest first. */
inline std::vector<juce::Component*> findOtherWindows (const juce::Component& mainWindow)
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && c != &mainWindow && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            windows.push_back (c);

    return windows;
}

/** The main window as the user sees it: its own picture with every other showing window of the program
    (boxes, call-outs, progress windows) drawn over it where it stands on the screen, in their order on the
    desktop. */
inline juce::Image screenOf (juce::Component& window)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds());
    juce::Graphics g (image);
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c == nullptr || c == &window || ! c->isShowing() || dynamic_cast<juce::TooltipWindow*> (c) != nullptr)
            continue;

        const auto at = c->getScreenPosition() - window.getScreenPosition();
        g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds()), at.x, at.y);
    }

    return image;
}
} // namespace walk
