#pragma once

#include "WalkSupport.h"

#include "emulated_app/EmulatedPedals.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/core/SettingsFile.h"
#include "zoom/app/PlimMain.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace walk
{
/** The test build's program run inside the test's own process, on one emulated pedal, with folders of its own.
    A fixture derives from it next to its gtest base, starts it in its SetUp and gets at its windows through it;
    the program is shut down when the fixture goes. */
class InProcessProgram
{
public:
    explicit InProcessProgram (const juce::String& modelId)
        : pedalsVariable ("KZ_EMULATED_PEDALS", modelId)
    {
    }

    virtual ~InProcessProgram() { stopProgram(); }

    /** Writes the theme into the settings and starts the program; the emulated pedal exists from then on, but the
        program reads it only once the message loop runs. */
    void startProgram (bool dark)
    {
        cmn::SettingsFile settings (config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg"));
        settings.setValue ("dark.theme", dark);
        ASSERT_TRUE (settings.saveIfNeeded());

        application = std::make_unique<kz::emulated::EmulatedApplication>();
        application->initialise ({});
        ASSERT_EQ (application->getPedals().size(), 1u);
    }

    void stopProgram()
    {
        if (application != nullptr)
        {
            application->shutdown();
            application.reset();
        }
    }

    PlimMain& app() { return *PlimMain::getInstanceWithoutCreating(); }
    PlimClientWnd* client() { return dynamic_cast<PlimClientWnd*> (app().getMainComponent()); }
    juce::Component& window() { return *app().getMainWindow(); }
    kz::emu::PedalEmulator& pedal() { return *application->getPedals().front(); }
    std::shared_ptr<PlimHrdwDeviceManager> manager() { return app().getProductAdapter().getDeviceManager(); }

    /** Waits until the pedal is open and a patch the test accepts is shown, then closes the quick start guide
        with its button; nothing when any of it does not come in time. */
    PlimEditorManager* openEditor (const std::function<bool (int shownCell)>& shownCellIsReady)
    {
        if (! kz::test::waitUntil ([&] { return manager()->isDeviceConnected(); }, 30000))
            return nullptr;
        if (! kz::test::waitUntil (
                [&]
                {
                    return client() != nullptr && client()->getViewKind() == cmn::ClientWndBase::editorShown &&
                           ! client()->isViewTransitionRunning();
                },
                20000))
            return nullptr;

        auto* view = client()->getShownPedalEditor();
        if (view == nullptr || ! kz::test::waitUntil ([&] { return shownCellIsReady (view->getShownCell()); }, 10000))
            return nullptr;

        if (kz::test::waitUntil ([] { return cmn::QuickStartWizard::getShownWizard() != nullptr; }, 10000))
        {
            clickOn (cmn::QuickStartWizard::getShownWizard()->getCloseButton());
            kz::test::waitUntil ([] { return cmn::QuickStartWizard::getShownWizard() == nullptr; }, 5000);
        }

        kz::test::waitUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 5000);
        return view;
    }

private:
    kz::test::ScopedConfigHome config;
    kz::test::TempFolder runtime, dataHome;
    kz::test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", runtime.get() };
    kz::test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", dataHome.get() };
    kz::test::ScopedEnvironment pedalsVariable;
    kz::test::ScopedEnvironment openVariable{ "KZ_EMULATED_OPEN", juce::String() };

protected:
    std::unique_ptr<kz::emulated::EmulatedApplication> application;
};
} // namespace walk
