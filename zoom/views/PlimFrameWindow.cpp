#include "zoom/views/PlimFrameWindow.h"

#include "zoom/app/PlimMain.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/PlimClientWnd.h"

PlimFrameWindow::PlimFrameWindow (const juce::String& title, std::shared_ptr<PlimHrdwDeviceManager> manager,
                                  std::shared_ptr<PlimClientWnd> client)
    : cmn::FrameWndBase (title, client),
      deviceManager (std::move (manager))
{
    if (deviceManager != nullptr)
        deviceManager->registerFileTypes();

    if (auto* adapter = PlimMain::getAdapterIfReady())
        juce::Desktop::setScreenSaverEnabled (! adapter->getPreventScreensaver());
}

PlimFrameWindow::~PlimFrameWindow() { juce::Desktop::setScreenSaverEnabled (true); }
