#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The icons of the program and of its patch and backup files for the desktop's icon theme, drawn from the
    program's own monochrome pictures: the pedal on a dark tile for the program, the pedal on a page for a
    patch and in a folder for a backup, in the colour of the instrument. Each icon is one SVG and PNGs at
    the theme's usual sizes, both made from the same shapes. Static only; no window or message loop needed. */
class PlimFileIcons
{
public:
    PlimFileIcons() = delete;

    enum class Kind
    {
        program,
        patch,
        backup
    };

    /** The sizes of the theme's fixed-size folders ("<size>x<size>"). */
    static constexpr std::array<int, 8> pngSizes{ 16, 22, 24, 32, 48, 64, 128, 256 };

    /** The icon as an SVG document (512 × 512 units). */
    static juce::String createSvg (Kind kind, bool bass);
    /** The icon drawn at size × size pixels on a transparent background. */
    static juce::Image render (Kind kind, bool bass, int size);

    /** Writes one icon into a theme folder (the "hicolor" folder) under the context ("apps" or "mimetypes"):
        scalable/<context>/<name>.svg and <size>x<size>/<context>/<name>.png for every size. An icon whose
        SVG is unchanged and whose PNGs are all there is left as it is; wrote (when given) is set when a
        file was written. False when a file could not be written. */
    static bool writeIcon (const juce::File& themeFolder, const juce::String& context, const juce::String& name,
                           Kind kind, bool bass, bool* wrote = nullptr);
};
