#include "zoom/views/PlimFrameWindow.h"

#include "cmn/app/AppServices.h"
#include "zoom/app/PlimSettings.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/PlimClientWnd.h"

PlimFrameWindow::PlimFrameWindow (const juce::String& title, std::shared_ptr<PlimHrdwDeviceManager> manager,
                                  std::shared_ptr<PlimClientWnd> client)
    : cmn::FrameWndBase (title, client),
      deviceManager (std::move (manager))
{
    if (deviceManager != nullptr)
        deviceManager->registerFileTypes();

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            juce::Desktop::setScreenSaverEnabled (
                ! settings->getBoolValue (PlimSettings::Keys::preventScreensaver, false));
}

PlimFrameWindow::~PlimFrameWindow() { juce::Desktop::setScreenSaverEnabled (true); }
