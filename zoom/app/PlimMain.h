#pragma once

#include "cmn/app/AppBase.h"
#include "cmn/core/AppServices.h"
#include "zoom/app/PlimAppAdapter.h"

#include <atomic>
#include <memory>

/** The product's application object: the one cmn::AppBase of the process, created on first
    use behind a lock. While it exists it is installed as the program's services (cmn::AppServices),
    which is how the device, family, view and online code reach it. */
class PlimMain : public cmn::AppBase
{
public:
    ~PlimMain() override;

    /** The application object, created on first use; none while it is being constructed.
        Safe from any thread. */
    static PlimMain* getInstance();
    static PlimMain* getInstanceWithoutCreating() noexcept { return instance.load(); }
    /** Deletes the application object, if any. */
    static void deleteInstance();

    /** The adapter of the application object (created on first use). */
    static PlimAppAdapter* getAdapter();
    /** The adapter when the application object exists, else none. */
    static PlimAppAdapter* getAdapterIfReady();

    void releaseResources() override;
    juce::String getContactUrl() const override;
    juce::String getEditionSuffix() const override { return " free"; }
    void settingsAboutToLoad (juce::PropertiesFile& settings) override;
    void settingsLoaded (juce::PropertiesFile& settings) override;
    void postInitOnStartup() override;
    void beginBusy() override;
    void endBusy() override;
    std::unique_ptr<juce::ResizableWindow> createMainWindow (const juce::String& commandLine) override;
    bool hasClipboardPatch() const override;
    /** True while the pedal runs a long operation (loading, restore, transfers). */
    bool isOperationInProgress() const override;

    PlimAppAdapter& getProductAdapter() noexcept { return *adapter; }
    /** The services this object answers for the rest of the program. */
    cmn::AppServices& getServices() noexcept;

private:
    PlimMain();

    class Services;

    static std::atomic<PlimMain*> instance;
    std::unique_ptr<Services> services;
    std::unique_ptr<PlimAppAdapter> adapter;
};
