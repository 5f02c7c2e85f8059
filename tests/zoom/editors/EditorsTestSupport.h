#pragma once

#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/device/PlimDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace editors_test
{
/** Makes a theme the default look-and-feel for the object's lifetime. */
struct DefaultTheme
{
    explicit DefaultTheme (cmn::BaseLookAndFeel& theme)
    {
        theme.applyColourScheme(); // as the application does at start-up (menus take their colours from it)
        juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    }
    ~DefaultTheme() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** The light theme as default, for tests that do not care which theme draws. */
struct StandardTheme
{
    cmn::StandardLookAndFeel theme;
    DefaultTheme asDefault{ theme };
};

/** A device that talks to nothing; counts the calls a popup could make on it. */
class QuietDevice : public PlimDevice
{
public:
    QuietDevice()
        : PlimDevice (nullptr, 0x6E, "Zoom Test")
    {
    }

    juce::String open (int, int, bool) override { return {}; }
    void setEditMode (bool) override { ++calls; }
    bool isEditMode() const override { return false; }
    int getCurrentCell() const override { return 0; }
    void setCellData (int, std::shared_ptr<PlimRawPresetData>) override { ++calls; }
    const std::shared_ptr<PlimRawPresetData>& getCellData (int) const override
    {
        static const std::shared_ptr<PlimRawPresetData> none;
        return none;
    }
    void sendIdentityRequest (bool) override { ++calls; }
    void selectCell (int, bool) override { ++calls; }
    void requestCurrentCellIndex (bool) override { ++calls; }
    void loadPresetToEditBuffer (bool, std::shared_ptr<PlimRawPresetData>) override { ++calls; }
    bool hasExpressionPedal() const override { return pedal; }
    bool isEditBufferOnly() const override { return editBufferOnly; }

    bool pedal = false, editBufferOnly = false;
    int calls = 0;
};

/** A mouse event from the main mouse source at a position of the component. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                 juce::Point<float> downPos, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now,
                             1, dragged);
}
/** A full click (press and release) of the main mouse button at the component's centre, delivered
    to the component itself. */
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseAt (c, centre, juce::ModifierKeys::leftButtonModifier, centre));
    c.mouseUp (mouseAt (c, centre, juce::ModifierKeys::leftButtonModifier, centre));
}
} // namespace editors_test
