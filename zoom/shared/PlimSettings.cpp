/*
 * Moves the command manager's key mappings to and from the settings as XML; either direction does
 * without a missing settings or command object.
 */
#include "zoom/shared/PlimSettings.h"

#include "cmn/core/AppServices.h"

void PlimSettings::saveKeyMappings (cmn::AppServices& services)
{
    auto* settings = services.getSettings();
    auto* commands = services.getCommandManager();

    if (settings == nullptr)
        return;

    // Removed first, so that an older set does not survive when no new one can be written.
    settings->removeValue (Keys::shortcuts);

    if (commands != nullptr)
        if (auto* mappings = commands->getKeyMappings())
            if (auto xml = mappings->createXml (true))
                settings->setValue (Keys::shortcuts, xml.get());

    services.saveSettings();
}

void PlimSettings::restoreKeyMappings (cmn::AppServices& services)
{
    auto* commands = services.getCommandManager();
    auto* mappings = commands != nullptr ? commands->getKeyMappings() : nullptr;

    if (mappings == nullptr)
        return;

    // The stored XML holds only differences, so it needs the defaults beneath it.
    mappings->resetToDefaultMappings();

    if (auto* settings = services.getSettings())
        if (auto xml = settings->getXmlValue (Keys::shortcuts))
            mappings->restoreFromXml (*xml);
}
