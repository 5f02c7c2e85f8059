#pragma once

#include <juce_core/juce_core.h>

/** The user's preferences that the lobby's pages show and change. Each getter reads the settings
    file; each setter stores the value, saves the settings file at once and applies what takes
    effect at once. The application's adapter answers for them while it exists. */
class PlimPreferences
{
public:
    virtual ~PlimPreferences() = default;

    virtual bool getCheckUpdatesOnStartup() = 0;
    virtual void setCheckUpdatesOnStartup (bool value) = 0;
    virtual bool getPreventScreensaver() = 0;
    /** Also turns the system's screen saver off (on) at once. */
    virtual void setPreventScreensaver (bool value) = 0;
    virtual bool getWarmIndicatorsColour() const noexcept = 0;
    /** Changes nothing when the value is the one in effect; otherwise indicators drawn from now on
        take the warm or cool colours. */
    virtual void setWarmIndicatorsColour (bool warm) = 0;
    virtual bool getAutoSaveChanges() = 0;
    virtual void setAutoSaveChanges (bool value) = 0;
    virtual bool getFlatEffectControls() = 0;
    virtual void setFlatEffectControls (bool value) = 0;
    virtual bool getChangeParamOnRelease() = 0;
    virtual void setChangeParamOnRelease (bool value) = 0;
    /** The template of backup file names; empty when none is stored. */
    virtual juce::String getBackupNameTemplate() = 0;
    virtual void setBackupNameTemplate (const juce::String& value) = 0;

    /** True when the editor guide is turned off, or was already shown in this run. */
    virtual bool isQuickStartSuppressed() = 0;
    /** Marks the editor guide as shown in this run (never reset during the run). */
    virtual void suppressQuickStartForSession() = 0;
    /** True when the online guide is turned off, or was already shown in this run. */
    virtual bool isOnlineGuideSuppressed() = 0;
    /** Marks the online guide as shown in this run. */
    virtual void suppressOnlineGuideForSession() = 0;
    /** Whether a backup was ever made, or the user declined the backup reminder. */
    virtual bool getHaveAnyBackup() = 0;
    /** Records that the reminder need not be shown again; saves at once. */
    virtual void setHaveAnyBackup() = 0;

    /** The preferences in effect; none before the application has made its adapter. */
    static PlimPreferences* get() noexcept { return current; }
    /** Installs the preferences (none to remove them). */
    static void install (PlimPreferences* preferences) noexcept { current = preferences; }

private:
    static inline PlimPreferences* current = nullptr;
};
