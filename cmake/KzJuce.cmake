# JUCE is compiled once, into one static library that the application and every
# test executable link.
add_library(kz_juce STATIC)

# Debian's JUCE decodes FLAC and Ogg Vorbis with the system libraries.
pkg_check_modules(KZ_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

target_link_libraries(kz_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_opengl
        juce::juce_analytics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::KZ_AUDIO_CODECS)

target_compile_definitions(kz_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_CATCH_UNHANDLED_EXCEPTIONS=1
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_ALSA=1
        JUCE_JACK=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:kz_juce,COMPILE_DEFINITIONS>)

target_include_directories(kz_juce INTERFACE $<TARGET_PROPERTY:kz_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources trip many of our warnings; keep them quiet.
target_compile_options(kz_juce PRIVATE -w)

# Some JUCE files are compiled from patched copies (an idle window's repaint timer, the PNG reader's
# errors, the GIF reader's buffer, the drop shadow's blur, the MIDI message's move, the Linux web
# view's shut-down).
include(${CMAKE_CURRENT_LIST_DIR}/KzJucePatches.cmake)

# The online browser's page runs in WebKitGTK through JUCE's web browser, when WebKitGTK's
# development files are found (JUCE loads the libraries themselves when the first page opens, so
# nothing links them). JUCE is then built with its browser; of the program's own files only the
# web view's (zoom/online/PlimWebEngineView.cpp) sees the browser class, so everything else builds
# the same either way. Without WebKitGTK the program shows a message in place of the page.
pkg_check_modules(KZ_WEBKIT webkit2gtk-4.0 gtk+-x11-3.0)
set(KZ_HAVE_WEB_ENGINE ${KZ_WEBKIT_FOUND})
set(KZ_WEB_ENGINE_OPTIONS -UJUCE_WEB_BROWSER -DJUCE_WEB_BROWSER=1 -DKZ_HAVE_WEB_ENGINE=1)
if(KZ_HAVE_WEB_ENGINE)
    target_compile_options(kz_juce PRIVATE ${KZ_WEB_ENGINE_OPTIONS})
    foreach(dir IN LISTS KZ_WEBKIT_INCLUDE_DIRS)
        target_compile_options(kz_juce PRIVATE "SHELL:-isystem ${dir}")
    endforeach()
endif()
