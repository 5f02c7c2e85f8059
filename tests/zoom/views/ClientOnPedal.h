/*
 * Puts the product's client window over an emulated pedal. Each open function passes its plug-in
 * step to openInClient, which shows the window first, then plugs in, scans and opens the device.
 * The view and device members are set only near the end of that, so a test must check the returned
 * result before it uses them.
 */
#pragma once

#include "EditorViewSupport.h"

#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"

namespace views_test
{
/** The product's client window on the desktop, following the device manager: opening a pedal brings
    its editor view. */
class ClientOnPedal : public EditorViewOnPedal
{
protected:
    // The window is taken down before the base class removes what it works on. A test that never
    // created one leaves client null.
    void TearDown() override
    {
        if (client != nullptr)
        {
            client->removeFromDesktop();
            client.reset();
        }
        EditorViewOnPedal::TearDown();
    }

    bool openG3nInClient()
    {
        return openInClient ("Zoom G3n",
                             [this]
                             {
                                 // The pedals list keeps ownership of the new pedal; the pointer
                                 // taken here is good only while the pedal stays in that list.
                                 pedal = &*pedals.emplace_back (kz::emulator::makeZxnLivePedal (
                                     *ports, kz::emulator::ZxnModel::byId ("zg3n"), catalogue ("effects-zxn.xml"), {},
                                     &zxnActions, &zxnProtocol));
                                 zxnProtocol->getFiles().fillForModel (kz::emulator::ZxnModel::byId ("zg3n"),
                                                                       catalogue ("effects-zxn.xml"));
                             });
    }

    bool openB1onInClient()
    {
        return openInClient ("Zoom B1on", [this] { pedal = &plugClassic (PlimModel::B1on); });
    }

    bool openMs50gInClient()
    {
        return openInClient ("Zoom MS-50g", [this] { pedal = &plugClassic (PlimModel::Ms50g); });
    }

    /** Shows the client window, plugs the pedal in and opens it; true once its editor view shows its cell. */
    bool openInClient (const juce::String& deviceName, const std::function<void()>& plugIn)
    {
        client = std::make_shared<PlimClientWnd> (manager);
        if (! client->initialise())
            return false;
        client->addToDesktop (0);
        client->setVisible (true);
        client->toFront (true);

        // The pedal has to be plugged in before the scan, since openDevice picks from what the
        // scan found.
        plugIn();
        scan();
        manager->openDevice (0);

        if (! waitForOpen (deviceName) ||
            ! kz::test::waitUntil ([this] { return client->getShownPedalEditor() != nullptr; }, 10000))
            return false;

        view = client->getShownPedalEditor();
        device = manager->getDevice();
        return waitForShownCell();
    }

    bool perform (juce::CommandID id) { return client->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    bool pasteEnabled()
    {
        // The info starts without flags, so a set disabled flag can only come from the window's
        // answer.
        juce::ApplicationCommandInfo paste (CommandIDs::pastePatch);
        client->getCommandInfo (CommandIDs::pastePatch, paste);
        return (paste.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    std::shared_ptr<PlimClientWnd> client;
};
} // namespace views_test
