#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
/** Opens folders and web addresses with the desktop's own programs. The real launcher starts
    xdg-open with an argument list (never through a shell) and collects it when it ends; tests
    replace it to see what would be opened. */
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;

    /** Opens a folder in the file manager; false when no program could be started. */
    virtual bool openFolder (const juce::File& folder) = 0;

    /** Opens a web address in the desktop's browser; false when no program could be started.
        Callers check the address first; launchers that only watch folders open nothing here. */
    virtual bool openAddress (const juce::String& address) { return false; }

    /** The launcher in use. */
    static DesktopLauncher& get();
    /** Replaces the launcher; null restores xdg-open. */
    static void set (std::shared_ptr<DesktopLauncher> launcher);
};
} // namespace cmn
