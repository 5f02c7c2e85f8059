#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The resources embedded in the executable, addressed by id 1 to 157.

    Each resource is stored either as it is or as one zlib stream together with its uncompressed size.
    There is no state and no instance: every call decodes the requested resource afresh from constant data,
    so all members are reentrant and may be called from any thread. The caller owns every returned object. */
class BinResManager
{
public:
    BinResManager() = delete;

    /** Lowest and highest valid resource id. */
    static constexpr int firstId = 1;
    static constexpr int lastId = 157;

    /** The stored bytes of a resource, or null for an id outside 1..157. */
    static const void* getResourcePointer (int id);
    /** Number of stored bytes of a resource, or -1 for an id outside 1..157. */
    static int getStoredSize (int id);
    /** Number of bytes of the decoded resource, or -1 for an id outside 1..157. */
    static int getUncompressedSize (int id);

    /** Replaces the block's content with the decoded bytes of the resource; false when the id is unknown or the
        stored data does not decode to exactly its uncompressed size. */
    static bool getResourceData (int id, juce::MemoryBlock& block);

    /** Decodes stored bytes by the table's rule: equal sizes mean the bytes are the resource itself, otherwise
        they are one zlib stream that must inflate to exactly fullSize bytes. On success the block holds exactly
        fullSize bytes. */
    static bool decodeStored (const void* stored, int storedSize, int fullSize, juce::MemoryBlock& block);

    /** The resource as UTF-8 text; "" when it cannot be read. */
    static juce::String getString (int id);

    /** Decodes the resource as a PNG, JPEG or GIF image into image; a null image when that fails. */
    static void getImage (juce::Image& image, int id);

    /** The resource parsed as an XML document whose root element is "svg"; none for any other resource. */
    static std::unique_ptr<juce::XmlElement> getSvg (int id);

    /** A ZIP reader over an in-memory copy of the resource; none when the resource cannot be read. */
    static std::unique_ptr<juce::ZipFile> getZipFile (int id);

    /** A drawable of the SVG document; when opacity is not exactly 1, each direct child of the root is given
        that "fill-opacity". The document itself is not changed; none in gives none. */
    static std::unique_ptr<juce::Drawable> createDrawable (const juce::XmlElement* svg, float opacity);

    /** A drawable of the SVG document with the fills and strokes of its direct children that are missing,
        empty or "#000000" replaced by the colour (other colours are kept, so multicoloured pictures stay as they
        are); a translucent colour also sets "fill-opacity". Colour 0x00000000 leaves the document unchanged.
        The document itself is not changed; none in gives none. */
    static std::unique_ptr<juce::Drawable> createRecolouredDrawable (const juce::XmlElement* svg, juce::Colour colour);

    /** createDrawable of getSvg (id). */
    static std::unique_ptr<juce::Drawable> getDrawable (int id, float opacity);
    /** createRecolouredDrawable of getSvg (id). */
    static std::unique_ptr<juce::Drawable> getColouredDrawable (int id, juce::Colour colour);

    /** Icon images of a button: normal is the icon in the theme's text colour, normalOn in its accent colour
        (or opaque white when fixedOnColour is set), both with their alpha taken from the opacity; the other six
        are reset. When the id is not an SVG document nothing is written. The toolkit passes the colours of the
        default look-and-feel. */
    static void getButtonDrawables (int id, juce::Colour textColour, juce::Colour accentColour,
                                    std::unique_ptr<juce::Drawable>& normal, std::unique_ptr<juce::Drawable>& over,
                                    std::unique_ptr<juce::Drawable>& down, std::unique_ptr<juce::Drawable>& disabled,
                                    std::unique_ptr<juce::Drawable>& normalOn, std::unique_ptr<juce::Drawable>& overOn,
                                    std::unique_ptr<juce::Drawable>& downOn,
                                    std::unique_ptr<juce::Drawable>& disabledOn, float opacity, bool fixedOnColour);

    /** The alpha byte of an icon opacity: 0 at or below 0, 255 at or above 1, else the integer part of
        opacity x 255.996. */
    static juce::uint8 opacityToAlpha (float opacity) noexcept;
};
} // namespace cmn
