#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The per-user file associations of the patch and backup files, the desktop's way: for each model a
    shared-mime-info package in $XDG_DATA_HOME/mime/packages that names the two file types with their
    extensions, descriptions and icons, the program's desktop entry in $XDG_DATA_HOME/applications
    that opens them, and the icons of both in the icon theme under $XDG_DATA_HOME/icons/hicolor.
    Nothing is written outside the user's data folder. Static only. */
class PlimFileAssociations
{
public:
    PlimFileAssociations() = delete;

    /** The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. */
    static juce::File getDataHome();
    /** The desktop entry of the program. */
    static juce::File getDesktopFile();
    /** The mime package of a model. */
    static juce::File getMimePackageFile (const juce::String& modelId);

    /** What a registration changed in the user's data folder; the desktop's databases need a refresh
        only for what changed. */
    struct Changes
    {
        bool mimePackages = false;
        bool desktopEntry = false;
        bool icons = false;

        bool any() const noexcept { return mimePackages || desktopEntry || icons; }
        Changes& operator|= (const Changes& other) noexcept;
    };

    /** Registers the single-patch type ("." + model id; type name "<product>.<display name>.patch",
        description "<display name> patch", icon k) and the backup type ("." + model id + "_Backup";
        "<product>.<display name>.back-up", "<display name> back-up", icon k + 1), opened by the
        executable. A file that already holds the same text is left as it is; changes (when given) tells
        what was written. False when a file could not be written. */
    static bool registerModel (const juce::String& displayName, const juce::String& modelId, int iconNumber,
                               const juce::File& executable, Changes* changes = nullptr);

    /** Registers every model of the registration order as registerModel does, writing each mime package
        and the desktop entry (listing every model's types) at most once. False when a file could not be
        written. */
    static bool registerModels (const juce::File& executable, Changes* changes = nullptr);

    /** Called with each association file (mime package or desktop entry) just before it is written, on
        the thread that writes it; tests watch what is written, and where, with it. None stops it. */
    using FileWriteObserver = std::function<void (const juce::File&)>;
    static void setFileWriteObserver (FileWriteObserver observer);

    /** The icon theme folder the icons go to: icons/hicolor under a data folder. */
    static juce::File getIconThemeFolder (const juce::File& dataHome);

    /** Writes the program's icon (apps) and the patch and backup icons of every registered model
        (mimetypes) into the icon theme under the data folder, leaving icons that are up to date as they
        are; wrote (when given) is set when a file was written. Stops early, returning false, once
        shouldStop answers true. False when a file could not be written. No icon cache is made: the
        desktop reads a user's theme folder as it is. */
    static bool writeIcons (const juce::File& dataHome, const std::function<bool()>& shouldStop = {},
                            bool* wrote = nullptr);

    /** Registers every model's file types for the executable (registerModels), writes the icons into the
        user's data folder, then tells the desktop what changed, all on a worker thread, so that a start
        does not wait for the disk: written icons touch the theme folder and run "xdg-icon-resource
        forceupdate"; changed mime packages run update-mime-database, a changed desktop entry
        update-desktop-database. A database that is missing or older than the files this program keeps in
        it is refreshed as well (an earlier run ended, or found no tool, before the refresh). With nothing
        changed no tool runs. A new call stops the worker of the previous one first. Message thread only. */
    static void registerInBackground (const juce::File& executable);
    /** Stops the worker of registerInBackground early, waiting for it (the registering device manager does
        when it goes). Message thread only. */
    static void stopDatabaseUpdate();
    /** Waits for the worker of registerInBackground to finish; false when it still runs after the time-out.
        Message thread only. */
    static bool waitForDatabaseUpdate (int timeoutMs);

    /** Runs one desktop tool: the program name and its arguments, started without a shell, waiting until
        it ends, at most ten seconds, or until shouldStop answers true. Called on the worker thread. */
    using ToolRunner = std::function<void (const juce::StringArray& command, const std::function<bool()>& shouldStop)>;
    /** Replaces the tool runner for the workers started from now on (tests watch what would run); none
        brings back the real one. Message thread only. */
    static void setToolRunner (ToolRunner runner);

    /** The MIME type for a type name: "application/x-" and the name in lower case with every character
        that a MIME name cannot hold replaced by "-". */
    static juce::String toMimeType (const juce::String& typeName);
    /** The name of the icon with the given number. */
    static juce::String iconName (int iconNumber);
    /** The name of the program's own icon. */
    static juce::String programIconName();
    /** A path as one quoted argument of a desktop entry's Exec key, escaped as the desktop entry rules
        ask. */
    static juce::String quoteExecArgument (const juce::String& path);
};
