/*
 * Has the device manager register its file types and, when the setting asks for it, switches a
 * running screen saver off until the destructor brings back the state recorded at construction.
 */
#include "zoom/views/PlimFrameWindow.h"

#include "cmn/core/AppServices.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/PlimClientWnd.h"

PlimFrameWindow::PlimFrameWindow (const juce::String& title, std::shared_ptr<PlimHrdwDeviceManager> manager,
                                  std::shared_ptr<PlimClientWnd> client)
    : cmn::FrameWndBase (title, client),
      deviceManager (std::move (manager)),
      screenSaverWasEnabled (juce::Desktop::isScreenSaverEnabled())
{
    if (deviceManager != nullptr)
        deviceManager->registerFileTypes();

    // Only a screen saver that runs is held off; one found off stays off and is not switched on.
    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            if (screenSaverWasEnabled && settings->getBoolValue (PlimSettings::Keys::preventScreensaver, false))
                juce::Desktop::setScreenSaverEnabled (false);
}

PlimFrameWindow::~PlimFrameWindow()
{
    // Compares the present state with the recorded one and writes only on a difference, so a
    // window that changed nothing normally leaves the desktop's setting alone.
    if (juce::Desktop::isScreenSaverEnabled() != screenSaverWasEnabled)
        juce::Desktop::setScreenSaverEnabled (screenSaverWasEnabled);
}
