/*
 * Turns a kind of icon and an instrument flag into a short list of coloured, placed SVG paths, and
 * feeds that one list to two outputs: the text of an SVG document and the pixels of an image. The
 * shapes come from pictures embedded in the program, cut at their subpaths so that a fill can lie
 * behind an outline. Writing an icon compares the SVG on disk with the fresh text, which makes the
 * SVG the record of what was last drawn. No state is kept between calls.
 */
#include "zoom/device/PlimFileIcons.h"

#include "cmn/core/BinResManager.h"
#include "cmn/core/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
// Pictures of the embedded resources the icons are drawn from.
constexpr int pedalPicture = 10;
constexpr int folderPicture = 17;
constexpr int documentPicture = 18;

// The SVG header spells out the same 512 as text, so the two must change together.
constexpr float viewSize = 512.0f;

/** One filled shape of an icon: SVG path data in the 512-unit square, its colour and its placement. */
struct Layer
{
    juce::String pathData;
    juce::Colour colour;
    juce::AffineTransform transform;
};

/** The path data of a resource picture; the pictures are one path each. */
juce::String picturePath (int id)
{
    // A picture that is not found, or has no direct path child, gives empty data, and its layer
    // then draws nothing.
    if (auto svg = cmn::BinResManager::getSvg (id))
        if (auto* path = svg->getChildByName ("path"))
            return path->getStringAttribute ("d");

    return {};
}

/** The first subpaths of a path: a picture's outline without the marks drawn inside it. */
juce::String firstSubpaths (const juce::String& pathData, int count)
{
    // Each search starts one past the last hit, so the M that opens the path is skipped. With
    // count 1, "M0 0 Z M5 5 Z" has its next M at index 7 and is cut to "M0 0 Z". Only a capital M
    // counts as the start of a subpath.
    auto end = 0;

    for (int found = 1; found <= count; ++found)
    {
        end = pathData.indexOfChar (end + 1, 'M');

        if (end < 0)
            return pathData;
    }

    return pathData.substring (0, end).trimEnd();
}

/** The outer edge of a picture's first subpath: the area to fill behind its outline. */
juce::String outerEdge (const juce::String& pathData)
{
    const auto first = firstSubpaths (pathData, 1);
    return first.endsWithChar ('Z') ? first : first + " Z";
}

/** Places the 512-unit pedal at the given scale around a centre. */
juce::AffineTransform pedalPlacement (float scale, float centreX, float centreY)
{
    // Scaling is about the origin and leaves the pedal's centre at 256 * scale; the translation
    // then moves it to the wanted centre. At scale 0.45 around (256, 270) the offsets are 256 -
    // 115.2 = 140.8 and 270 - 115.2 = 154.8.
    return juce::AffineTransform::scale (scale).translated (centreX - viewSize / 2 * scale,
                                                            centreY - viewSize / 2 * scale);
}

// The list runs from back to front, since both outputs paint it in order. The program's icon
// ignores the bass flag.
std::vector<Layer> layersOf (PlimFileIcons::Kind kind, bool bass)
{
    const auto accent = bass ? juce::Colour (0xff2f7fd0) : juce::Colour (0xffe07020);
    const auto paper = juce::Colour (0xfffaf7f2);
    const auto pedal = picturePath (pedalPicture);

    switch (kind)
    {
    case PlimFileIcons::Kind::program:
        return {
            { "M96 16 L416 16 A80 80 0 0 1 496 96 L496 416 A80 80 0 0 1 416 496 L96 496 A80 80 0 0 1 16 416 "
              "L16 96 A80 80 0 0 1 96 16 Z",
              juce::Colour (0xff2b303b),
              {} },
            { pedal, juce::Colour (0xfff0a030), pedalPlacement (0.8f, 256.0f, 256.0f) },
        };

    case PlimFileIcons::Kind::patch:
    {
        const auto document = picturePath (documentPicture);
        return {
            { outerEdge (document), paper, {} },
            { firstSubpaths (document, 2), accent, {} },
            { pedal, accent, pedalPlacement (0.45f, 256.0f, 270.0f) },
        };
    }

    case PlimFileIcons::Kind::backup:
    {
        const auto folder = picturePath (folderPicture);
        return {
            { outerEdge (folder), paper, {} },
            { folder, accent, {} },
            { pedal, accent, pedalPlacement (0.36f, 256.0f, 280.0f) },
        };
    }
    }

    return {};
}

juce::String svgNumber (float value)
{
    auto text = juce::String (value, 4);

    // "140.8000" becomes "140.8" and "1.0000" becomes "1". Without the test for a point, a whole
    // number such as "100" would lose its zeros.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative value rounds to "-0.0000" and is trimmed to "-0", which is written as 0.
    return text.isEmpty() || text == "-0" ? juce::String ("0") : text;
}

// The alpha is dropped here, which is right only while the layer colours are opaque.
juce::String svgColour (juce::Colour colour) { return "#" + colour.toDisplayString (false).toLowerCase(); }

bool writeBytes (const juce::File& file, const void* data, size_t size)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The old file stays until the new one is complete.
    cmn::SafeFileOutputStream out (file);
    return ! out.failedToOpen() && out.write (data, size) && out.commit().wasOk();
}
} // namespace

juce::String PlimFileIcons::createSvg (Kind kind, bool bass)
{
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n";

    for (const auto& layer : layersOf (kind, bass))
    {
        svg << "  <path fill=\"" << svgColour (layer.colour) << "\"";

        if (! layer.transform.isIdentity())
        {
            // SVG lists a matrix column by column with the offsets last, hence mat10 before mat01.
            const auto& t = layer.transform;
            svg << " transform=\"matrix(" << svgNumber (t.mat00) << " " << svgNumber (t.mat10) << " "
                << svgNumber (t.mat01) << " " << svgNumber (t.mat11) << " " << svgNumber (t.mat02) << " "
                << svgNumber (t.mat12) << ")\"";
        }

        svg << " d=\"" << layer.pathData << "\"/>\n";
    }

    return svg << "</svg>\n";
}

juce::Image PlimFileIcons::render (Kind kind, bool bass, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto toPixels = juce::AffineTransform::scale ((float)size / viewSize);

    for (const auto& layer : layersOf (kind, bass))
    {
        auto path = juce::Drawable::parseSVGPath (layer.pathData);
        // The layer's placement is in 512-unit space, so it must come before the scaling to
        // pixels. At size 64 the factor is 0.125 and an offset of 140.8 becomes 17.6 pixels.
        path.applyTransform (layer.transform.followedBy (toPixels));
        g.setColour (layer.colour);
        g.fillPath (path);
    }

    return image;
}

bool PlimFileIcons::writeIcon (const juce::File& themeFolder, const juce::String& context, const juce::String& name,
                               Kind kind, bool bass, bool* wrote)
{
    const auto svg = createSvg (kind, bass);
    const auto svgFile = themeFolder.getChildFile ("scalable").getChildFile (context).getChildFile (name + ".svg");

    const auto pngFile = [&] (int size)
    {
        const auto folder = juce::String (size) + "x" + juce::String (size);
        return themeFolder.getChildFile (folder).getChildFile (context).getChildFile (name + ".png");
    };

    // The PNGs are checked only for being there. A change to render that leaves the SVG text alike
    // does not refresh icons already on disk.
    bool upToDate = svgFile.existsAsFile() && svgFile.loadFileAsString() == svg;

    for (auto size : pngSizes)
        upToDate = upToDate && pngFile (size).existsAsFile();

    if (upToDate)
        return true;

    // The flag is not touched when the icon is up to date, so the caller sets it to false first
    // and can share it between several icons.
    if (wrote != nullptr)
        *wrote = true;

    // The PNGs go first: an SVG that matches means every PNG beside it was written from the same shapes.
    for (auto size : pngSizes)
    {
        // Encoding in memory first means a failed encoding touches no file. When the shapes have
        // changed, a failure here leaves the old SVG, so the next call sees a mismatch and starts
        // again.
        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (render (kind, bass, size), png) ||
            ! writeBytes (pngFile (size), png.getData(), png.getDataSize()))
            return false;
    }

    const auto text = svg.toStdString();
    return writeBytes (svgFile, text.data(), text.size());
}
