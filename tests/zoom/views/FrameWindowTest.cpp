/*
 * Opens a PlimFrameWindow under different starting screen saver states and preferences, then
 * checks the state while it is open and after it is gone. The window lives in an inner scope, so
 * its destruction comes before the last check. Both inputs must be set before the window is built.
 */
#include "ViewsTestSupport.h"

#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimFrameWindow.h"

namespace
{
class FrameWindow : public views_test::ProductApp
{
protected:
    void TearDown() override
    {
        // The flag belongs to the whole process and the last case ends with it off, so without
        // this later tests would start with the saver disabled.
        juce::Desktop::setScreenSaverEnabled (true);
        ProductApp::TearDown();
    }
};

TEST_F (FrameWindow, HoldsARunningScreenSaverOffWhenAskedAndLeavesOneFoundOffAsItWas)
{
    struct Case
    {
        bool enabledBefore, prevent, enabledWhileOpen;
    };
    const Case cases[] = {
        { true, false, true },
        { true, true, false },
        { false, false, false }, // never switched on behind the user's back
        { false, true, false },
    };

    for (const auto& c : cases)
    {
        juce::Desktop::setScreenSaverEnabled (c.enabledBefore);
        PlimMain::getInstance()->getProperties().setValue ("plim.prevent.screensaver", c.prevent);

        {
            auto client = std::make_shared<PlimClientWnd> (nullptr);
            PlimFrameWindow window ("Kestrum Zoom", nullptr, client);
            EXPECT_EQ (juce::Desktop::isScreenSaverEnabled(), c.enabledWhileOpen) << c.enabledBefore << c.prevent;
            EXPECT_EQ (window.wasScreenSaverEnabled(), c.enabledBefore);

            // The preference switched while the program runs does not change what is restored.
            juce::Desktop::setScreenSaverEnabled (! c.enabledWhileOpen);
        }

        EXPECT_EQ (juce::Desktop::isScreenSaverEnabled(), c.enabledBefore) << "restored at exit";
    }
}
} // namespace
