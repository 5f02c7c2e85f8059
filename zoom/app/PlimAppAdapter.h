#pragma once

#include "zoom/views/PlimPreferences.h"

#include "zoom/shared/PlimSettings.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class PlimMain;
class MidiPortSystem;
class PlimHrdwDeviceManager;
class PlimForumManager;

/** The product's companion of the application object: default settings and typed accessors of
    the product's keys, the main window's construction, the busy counter that holds back the
    device scan, the start-up timer and the legal notices. Runs on the message thread. */
class PlimAppAdapter : public PlimPreferences, private juce::Timer
{
public:
    /** Settings keys of the product. */
    using Keys = PlimSettings::Keys;

    explicit PlimAppAdapter (PlimMain& app);
    ~PlimAppAdapter() override;

    /** Builds the device manager with the product's model factory and the forum manager, then the
        client window and the frame window, in that order. */
    std::unique_ptr<juce::ResizableWindow> createMainWindow();
    void releaseDeviceManager();
    /** The MIDI ports the next device manager lists and opens; none (the default) means the system's.
        The test build of the program puts the ports of emulated pedals here. */
    static void setPortSystem (std::shared_ptr<MidiPortSystem> ports);
    std::shared_ptr<PlimHrdwDeviceManager> getDeviceManager() const { return deviceManager; }
    std::shared_ptr<PlimForumManager> getForumManager() const { return forumManager; }

    /** Writes the seven product defaults, before the stored file is read over them. */
    static void writeDefaultSettings (juce::PropertiesFile& settings);

    virtual juce::ApplicationCommandManager& getCommandManager();
    virtual juce::PropertiesFile& getProperties();
    virtual void setMainComponent (juce::Component* component);
    virtual juce::Component* getMainComponent();
    virtual juce::String getCommandName (juce::CommandID commandID);
    virtual juce::String getCommandDescription (juce::CommandID commandID);

    //==============================================================================
    void loadWarmIndicatorsColour (juce::PropertiesFile& settings);
    bool getWarmIndicatorsColour() const noexcept override { return warmIndicators; }
    void setWarmIndicatorsColour (bool warm) override;

    bool getCheckUpdatesOnStartup() override;
    void setCheckUpdatesOnStartup (bool value) override;
    bool isQuickStartSuppressed() override;
    void setDontShowQuickStart (bool value);
    void suppressQuickStartForSession() noexcept override { quickStartSuppressedForRun = true; }
    bool isOnlineGuideSuppressed() override;
    void setDontShowOnlineGuide (bool value);
    void suppressOnlineGuideForSession() noexcept override { onlineGuideSuppressedForRun = true; }
    juce::String getBackupNameTemplate() override;
    void setBackupNameTemplate (const juce::String& value) override;
    bool getAutoSaveChanges() override;
    void setAutoSaveChanges (bool value) override;
    bool getFlatEffectControls() override;
    void setFlatEffectControls (bool value) override;
    bool getChangeParamOnRelease() override;
    void setChangeParamOnRelease (bool value) override;
    bool getPreventScreensaver() override;
    void setPreventScreensaver (bool value) override;
    bool getHaveAnyBackup() override;
    void setHaveAnyBackup() override;

    /** Stores the key mappings that differ from the defaults under "sortcuts" and saves. */
    void saveKeyMappings();
    /** Restores the key mappings stored under "sortcuts", if any. */
    void restoreKeyMappings();

    //==============================================================================
    void beginBusy();
    void endBusy();
    int getBusyCount() const noexcept { return busyCount; }
    /** False while a modal component is active or the busy counter is raised. */
    bool isIdle() const;
    bool isViewTransitionRunning() const;
    bool hasClipboardPatch() const;
    void postInitOnStartup();
    juce::String getEditionSuffix() const { return " free"; }
    void showWarningMessage (const juce::String& text);

    //==============================================================================
    static const juce::String& getTrademarkNoticeTitle();
    static const juce::String& getPedalTrademarkNotice();
    static const juce::String& getGeneralTrademarkNotice();

private:
    void timerCallback() override;
    void storeAndSave (const char* key, const juce::var& value);

    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;
    std::shared_ptr<PlimForumManager> forumManager;
    PlimMain& app;
    bool warmIndicators = true;
    bool idle = true;
    int busyCount = 0;
    bool quickStartSuppressedForRun = false;
    bool onlineGuideSuppressedForRun = false;
};
