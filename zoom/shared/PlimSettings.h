#pragma once

namespace cmn
{
class AppServices;
}

/** The product's settings keys, and the key mappings stored under one of them. */
struct PlimSettings
{
    struct Keys
    {
        static constexpr const char* checkUpdatesOnStartup = "check.updates.on.startup";
        static constexpr const char* dontShowQuickStart = "plim.dont.show.quick.start";
        static constexpr const char* dontShowOnlineGuide = "plim.dont.show.online.guide";
        static constexpr const char* warmIndicatorsColour = "warm.indicators.color";
        static constexpr const char* backupNameTemplate = "backup.name.template";
        static constexpr const char* autoSaveChanges = "auto.save.changes";
        static constexpr const char* flatEffectControls = "flat.effect.controls";
        static constexpr const char* changeParamOnRelease = "change.param.on.release";
        static constexpr const char* preventScreensaver = "plim.prevent.screensaver";
        static constexpr const char* haveAnyBackup = "have.any.backup";
        static constexpr const char* shortcuts = "sortcuts";
    };

    /** Stores the key mappings that differ from the defaults under "sortcuts" and saves. */
    static void saveKeyMappings (cmn::AppServices& services);
    /** Restores the key mappings stored under "sortcuts", if any. */
    static void restoreKeyMappings (cmn::AppServices& services);
};
