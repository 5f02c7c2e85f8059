# JUCE 7's Linux window runs a timer at the display's refresh rate (100 Hz when the X server names
# none) for as long as the window exists, only to look for repaints to flush: an idle program woke
# hundreds of times a second and sent X requests doing nothing. The file holding it is compiled from
# a patched copy in the build tree: the timer starts when something asks for a repaint and stops once
# the window has nothing left to paint and has released its back buffer (three seconds after the
# last paint). Only the one implementation file differs; every header stays Debian's.
#
# Peers with vertical-blank listeners keep the timer running; nothing in this program adds one.

set(kz_juce_gui_basics "${JUCE_MODULES_DIR}/juce_gui_basics")
if(NOT EXISTS "${kz_juce_gui_basics}/native/juce_linux_Windowing.cpp")
    set(kz_juce_gui_basics "/usr/share/juce/modules/juce_gui_basics")
endif()
set(kz_overlay "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_basics")

# Replaces one exact text of the source; a JUCE whose text differs stops the configuration.
function(kz_patch_text content_var before after)
    string(FIND "${${content_var}}" "${before}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE patch: text not found in a patched JUCE file:\n${before}")
    endif()
    string(REPLACE "${before}" "${after}" patched "${${content_var}}")
    set(${content_var} "${patched}" PARENT_SCOPE)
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

set(kz_windowing_file "${kz_overlay}/native/juce_linux_Windowing.cpp")
set(kz_windowing_old "")
if(EXISTS "${kz_windowing_file}")
    file(READ "${kz_windowing_file}" kz_windowing_old)
endif()
# Written only when it changes, so that a new configuration does not rebuild JUCE.
if(NOT kz_windowing_old STREQUAL kz_windowing)
    file(WRITE "${kz_windowing_file}" "${kz_windowing}")
endif()
configure_file("${kz_juce_gui_basics}/juce_gui_basics.cpp" "${kz_overlay}/juce_gui_basics.cpp" COPYONLY)

# The copied module source finds the patched file next to it and everything else in the module.
get_target_property(kz_gui_sources juce_gui_basics INTERFACE_SOURCES)
list(TRANSFORM kz_gui_sources REPLACE "^${kz_juce_gui_basics}/juce_gui_basics.cpp$" "${kz_overlay}/juce_gui_basics.cpp")
set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${kz_gui_sources})
set_source_files_properties("${kz_overlay}/juce_gui_basics.cpp" PROPERTIES INCLUDE_DIRECTORIES "${kz_juce_gui_basics}")

# JUCE 7's PNG reader answers a libpng error by calling setjmp where it must longjmp: libpng's error
# function then returns into the decoder, which carries on over damaged data and crashes (a PNG whose
# image data fails its CRC is enough). A picture downloaded from the forum must fail to load, not crash
# the program: the error callback jumps back to the reader, which then returns an invalid image.
set(kz_juce_graphics "${JUCE_MODULES_DIR}/juce_graphics")
if(NOT EXISTS "${kz_juce_graphics}/image_formats/juce_PNGLoader.cpp")
    set(kz_juce_graphics "/usr/share/juce/modules/juce_graphics")
endif()
set(kz_graphics_overlay "${CMAKE_BINARY_DIR}/juce-patched/juce_graphics")

file(READ "${kz_juce_graphics}/image_formats/juce_PNGLoader.cpp" kz_png)
kz_patch_text(kz_png
"       #ifdef PNG_SETJMP_SUPPORTED
        setjmp(png_jmpbuf(p));
       #else
        longjmp (*(jmp_buf*) p->error_ptr, 1);
       #endif"
"        longjmp (*(jmp_buf*) png_get_error_ptr (p), 1);")

set(kz_png_file "${kz_graphics_overlay}/image_formats/juce_PNGLoader.cpp")
set(kz_png_old "")
if(EXISTS "${kz_png_file}")
    file(READ "${kz_png_file}" kz_png_old)
endif()
if(NOT kz_png_old STREQUAL kz_png)
    file(WRITE "${kz_png_file}" "${kz_png}")
endif()
configure_file("${kz_juce_graphics}/juce_graphics.cpp" "${kz_graphics_overlay}/juce_graphics.cpp" COPYONLY)

get_target_property(kz_graphics_sources juce_graphics INTERFACE_SOURCES)
list(TRANSFORM kz_graphics_sources REPLACE "^${kz_juce_graphics}/juce_graphics.cpp$" "${kz_graphics_overlay}/juce_graphics.cpp")
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES ${kz_graphics_sources})
set_source_files_properties("${kz_graphics_overlay}/juce_graphics.cpp" PROPERTIES INCLUDE_DIRECTORIES "${kz_juce_graphics}")
