# JUCE 7's Linux window runs a timer at the display's refresh rate (100 Hz when the X server names
# none) for as long as the window exists, only to look for repaints to flush: an idle program woke
# hundreds of times a second and sent X requests doing nothing. The file holding it is compiled from
# a patched copy in the build tree: the timer starts when something asks for a repaint and stops once
# the window has nothing left to paint and has released its back buffer (three seconds after the
# last paint). Only the one implementation file differs; every header stays Debian's.
#
# Peers with vertical-blank listeners keep the timer running; nothing in this program adds one.

# The folder of a JUCE module holding the file: the found package's, else Debian's.
function(kz_juce_module_dir var module file)
    set(dir "${JUCE_MODULES_DIR}/${module}")
    if(NOT EXISTS "${dir}/${file}")
        set(dir "/usr/share/juce/modules/${module}")
    endif()
    set(${var} "${dir}" PARENT_SCOPE)
endfunction()

kz_juce_module_dir(kz_juce_gui_basics juce_gui_basics native/juce_linux_Windowing.cpp)

# Replaces one exact text of the source; a JUCE whose text differs stops the configuration.
function(kz_patch_text content_var before after)
    string(FIND "${${content_var}}" "${before}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE patch: text not found in a patched JUCE file:\n${before}")
    endif()
    string(REPLACE "${before}" "${after}" patched "${${content_var}}")
    set(${content_var} "${patched}" PARENT_SCOPE)
endfunction()

# Writes the file only when its content changes, so that a new configuration does not rebuild JUCE.
function(kz_write_if_changed path content)
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL content)
        file(WRITE "${path}" "${content}")
    endif()
endfunction()

# Compiles a JUCE module from a copy of its unity source in the build tree, next to one patched file of
# the module (relative_path, with the patched content); everything else still comes from the module.
# Calling it again for the same module adds another patched file beside the first.
function(kz_overlay_module module module_dir relative_path content)
    set(overlay "${CMAKE_BINARY_DIR}/juce-patched/${module}")
    kz_write_if_changed("${overlay}/${relative_path}" "${content}")

    # The copy of the unity source starts by naming the patched files. A compiler cache that knows
    # which files an earlier compile included (ccache's direct mode) sees only that those are
    # unchanged; a patched file added later beside the unity source, which the same include now
    # finds first, must change the source itself, or the cache hands back the unpatched object.
    get_property(patched GLOBAL PROPERTY kz_patched_files_${module})
    list(APPEND patched "${relative_path}")
    set_property(GLOBAL PROPERTY kz_patched_files_${module} "${patched}")
    string(JOIN ", " patched_names ${patched})
    file(READ "${module_dir}/${module}.cpp" unity)
    set(unity "// Compiled with patched copies of ${patched_names}\n${unity}")
    kz_write_if_changed("${overlay}/${module}.cpp" "${unity}")

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${module_dir}/${module}.cpp$" "${overlay}/${module}.cpp")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources})
    set_source_files_properties("${overlay}/${module}.cpp" PROPERTIES INCLUDE_DIRECTORIES "${module_dir}")
endfunction()

file(READ "${kz_juce_gui_basics}/native/juce_linux_Windowing.cpp" kz_windowing)

kz_patch_text(kz_windowing
"    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }"
"    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();
    }")

kz_patch_text(kz_windowing
"            else if (Time::getApproximateMillisecondCounter() > lastTimeImageUsed + 3000)
                image = Image();
        }"
"            else if (Time::getApproximateMillisecondCounter() > lastTimeImageUsed + 3000)
                image = Image();
        }

        bool hasNothingToPaint() const
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }")

kz_patch_text(kz_windowing
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }"
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->hasNothingToPaint()))
            vBlankManager.stopTimer();
    }")

# JUCE 7 asks for the desktop's dark mode when the desktop object is made, at every start: with no
# settings daemon on the display (most window managers other than GNOME's) it runs gsettings and waits
# for it, up to 200 ms before the first window. This program never asks for the dark mode, so it is
# now read the first time someone does.
kz_patch_text(kz_windowing
"        darkModeEnabled = windowSystem->isDarkModeActive();
    }"
"    }")

kz_patch_text(kz_windowing
"    bool isDarkModeEnabled() const noexcept  { return darkModeEnabled; }"
"    bool isDarkModeEnabled() const
    {
        if (! darkModeKnown)
        {
            darkModeEnabled = XWindowSystem::getInstance()->isDarkModeActive();
            darkModeKnown = true;
        }

        return darkModeEnabled;
    }")

kz_patch_text(kz_windowing
"            const auto wasDarkModeEnabled = std::exchange (darkModeEnabled, XWindowSystem::getInstance()->isDarkModeActive());"
"            const auto wasDarkModeEnabled = isDarkModeEnabled();
            darkModeEnabled = XWindowSystem::getInstance()->isDarkModeActive();")

kz_patch_text(kz_windowing
"    bool darkModeEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeDarkModeChangeDetectorImpl)"
"    mutable bool darkModeEnabled = false, darkModeKnown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeDarkModeChangeDetectorImpl)")

kz_overlay_module(juce_gui_basics "${kz_juce_gui_basics}" native/juce_linux_Windowing.cpp "${kz_windowing}")

# JUCE 7's PNG reader answers a libpng error by calling setjmp where it must longjmp: libpng's error
# function then returns into the decoder, which carries on over damaged data and crashes (a PNG whose
# image data fails its CRC is enough). A picture downloaded from the forum must fail to load, not crash
# the program: the error callback jumps back to the reader, which then returns an invalid image.
kz_juce_module_dir(kz_juce_graphics juce_graphics image_formats/juce_PNGLoader.cpp)

file(READ "${kz_juce_graphics}/image_formats/juce_PNGLoader.cpp" kz_png)
kz_patch_text(kz_png
"       #ifdef PNG_SETJMP_SUPPORTED
        setjmp(png_jmpbuf(p));
       #else
        longjmp (*(jmp_buf*) p->error_ptr, 1);
       #endif"
"        longjmp (*(jmp_buf*) png_get_error_ptr (p), 1);")

kz_overlay_module(juce_graphics "${kz_juce_graphics}" image_formats/juce_PNGLoader.cpp "${kz_png}")

# JUCE 7's GIF reader keeps the last two bytes of each data block for codes that straddle the next
# one, and copies them from buffer[lastByteIndex - 2] before every block, the first included: there
# lastByteIndex is 0 and it reads buffer[-2] (undefined behaviour, on every GIF; the X11 dragging-hand
# cursor is one). Those two bytes are never used before the first block, so the copy is skipped then.
# A data block that cannot be read (the file ends inside the picture) left lastByteIndex at 1 and the
# reader carried on over stale bytes, moving further past the end of its buffer with every code; it
# now ends the picture there, like the empty block that ends a sound one, and a code that would need
# bits after the last block is not made up from stale bytes. Sound pictures decode to the same
# pixels as before.
file(READ "${kz_juce_graphics}/image_formats/juce_GIFLoader.cpp" kz_gif)
kz_patch_text(kz_gif
"            buffer[0] = buffer [lastByteIndex - 2];
            buffer[1] = buffer [lastByteIndex - 1];

            const int n = readDataBlock (buffer + 2);

            if (n == 0)
                finished = true;"
"            if (lastByteIndex >= 2)
            {
                buffer[0] = buffer [lastByteIndex - 2];
                buffer[1] = buffer [lastByteIndex - 1];
            }

            const int n = jmax (0, readDataBlock (buffer + 2));

            if (n == 0)
                finished = true;")

kz_patch_text(kz_gif
"            lastBit = (2 + n) * 8 ;
        }"
"            lastBit = (2 + n) * 8 ;

            if (finished && currentBit + codeSize_ > lastBit)
                return -1;
        }")

kz_overlay_module(juce_graphics "${kz_juce_graphics}" image_formats/juce_GIFLoader.cpp "${kz_gif}")

# JUCE 7's drop shadow blurs each line three pixels at a time and reads and writes past the end of a
# line shorter than three pixels: a component with a shadow effect painted less than three pixels
# wide or high (a splash panel before it is laid out) wrote outside the shadow's image. Such a
# shadow is now drawn unblurred; larger ones are blurred as before.
file(READ "${kz_juce_graphics}/effects/juce_DropShadowEffect.cpp" kz_shadow)
kz_patch_text(kz_shadow
"    const Image::BitmapData bm (image, Image::BitmapData::readWrite);
    blurSingleChannelImage (bm.data, bm.width, bm.height, bm.lineStride, 2 * radius);"
"    const Image::BitmapData bm (image, Image::BitmapData::readWrite);

    if (bm.width > 2 && bm.height > 2)
        blurSingleChannelImage (bm.data, bm.width, bm.height, bm.lineStride, 2 * radius);")

kz_overlay_module(juce_graphics "${kz_juce_graphics}" effects/juce_DropShadowEffect.cpp "${kz_shadow}")

# JUCE 7's Linux web view hands each page event from its reading thread to the message thread and
# waits there for it without end; destroying the view on the message thread waits for that thread
# without end too. A view closed while a page event was on its way (leaving the online mode as a page
# loads) hung the program. The reading thread now stops waiting once it is told to exit, and an event
# that arrives after its view is gone is dropped instead of reaching the deleted view.
kz_juce_module_dir(kz_juce_gui_extra juce_gui_extra native/juce_linux_X11_WebBrowserComponent.cpp)

file(READ "${kz_juce_gui_extra}/native/juce_linux_X11_WebBrowserComponent.cpp" kz_webview)

kz_patch_text(kz_webview
"    ~Pimpl() override
    {
        quit();
    }"
"    ~Pimpl() override
    {
        *alive = false;
        quit();
    }")

kz_patch_text(kz_webview
"        // wait until the command has executed on the message thread
        // this ensures that Pimpl can never be deleted while the
        // message has not been executed yet
        threadBlocker.wait (-1);"
"        // Waits until the command has run on the message thread, or until the view is being
        // destroyed there (it then waits for this thread and the command never runs).
        while (! threadBlocker.wait (10))
            if (threadShouldExit())
                return;")

kz_patch_text(kz_webview
"        HandleOnMessageThread (Pimpl* pimpl, const String& cmdToUse, const var& params)
            : owner (pimpl), cmdToSend (cmdToUse), paramsToSend (params)
        {}

        void messageCallback() override
        {
            owner->handleCommandOnMessageThread (cmdToSend, paramsToSend);
        }

        Pimpl* owner = nullptr;"
"        HandleOnMessageThread (Pimpl* pimpl, const String& cmdToUse, const var& params)
            : owner (pimpl), ownerAlive (pimpl->alive), cmdToSend (cmdToUse), paramsToSend (params)
        {}

        void messageCallback() override
        {
            if (*ownerAlive)
                owner->handleCommandOnMessageThread (cmdToSend, paramsToSend);
        }

        Pimpl* owner = nullptr;
        std::shared_ptr<bool> ownerAlive;")

kz_patch_text(kz_webview
"    WaitableEvent threadBlocker;
    std::vector<pollfd> pfds;"
"    WaitableEvent threadBlocker;
    std::vector<pollfd> pfds;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // read and cleared on the message thread")

# It also loaded GTK and WebKitGTK by their unversioned names, which on Debian only the development
# packages provide: with just the runtime libraries installed the view said WebKitGTK was missing. The
# versioned runtime names are tried first, the unversioned ones after (the program's own check,
# webEngineLibraryNames, tries the same).
kz_patch_text(kz_webview
"    DynamicLibrary gtkLib { \"libgtk-3.so\" }, webkitLib { \"libwebkit2gtk-4.0.so\" };
    const bool webKitIsAvailable = loadWebkitSymbols() && loadGtkSymbols();"
"    static bool openFirst (DynamicLibrary& lib, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (lib.open (name))
                return true;

        return false;
    }

    DynamicLibrary gtkLib, webkitLib;
    const bool librariesOpen = openFirst (gtkLib, { \"libgtk-3.so.0\", \"libgtk-3.so\" })
                               && openFirst (webkitLib, { \"libwebkit2gtk-4.0.so.37\", \"libwebkit2gtk-4.0.so\" });
    const bool webKitIsAvailable = librariesOpen && loadWebkitSymbols() && loadGtkSymbols();")

kz_overlay_module(juce_gui_extra "${kz_juce_gui_extra}" native/juce_linux_X11_WebBrowserComponent.cpp "${kz_webview}")

# JUCE 7's MIDI message move assignment takes the other message's bytes without freeing its own: a
# message longer than eight bytes (any system-exclusive reply of a pedal) leaked when another was
# moved into it. It now frees them first, as the copy assignment does.
kz_juce_module_dir(kz_juce_audio_basics juce_audio_basics midi/juce_MidiMessage.cpp)

file(READ "${kz_juce_audio_basics}/midi/juce_MidiMessage.cpp" kz_midi_message)
kz_patch_text(kz_midi_message
"MidiMessage& MidiMessage::operator= (MidiMessage&& other) noexcept
{
    packedData.allocatedData = other.packedData.allocatedData;"
"MidiMessage& MidiMessage::operator= (MidiMessage&& other) noexcept
{
    if (this == &other)
        return *this;

    if (isHeapAllocated())
        std::free (packedData.allocatedData);

    packedData.allocatedData = other.packedData.allocatedData;")

kz_overlay_module(juce_audio_basics "${kz_juce_audio_basics}" midi/juce_MidiMessage.cpp "${kz_midi_message}")
