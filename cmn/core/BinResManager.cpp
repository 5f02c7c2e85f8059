/*
 * Turns embedded resource bytes into blocks, text, images, XML, archives and drawables. Each
 * reader starts at getResourceData, which looks up the stored bytes with both sizes and leaves the
 * decoding to decodeStored. Pictures go on through getString and getSvg to one of two drawable
 * builders, which edit a copy of the document. A resource that cannot be read comes out as an
 * empty result, except that getButtonDrawables then leaves its outputs alone.
 */
#include "cmn/core/BinResManager.h"

namespace cmn
{
namespace
{
    std::unique_ptr<juce::XmlElement> copyOf (const juce::XmlElement& svg)
    {
        return std::make_unique<juce::XmlElement> (svg);
    }

    // A missing attribute reads as empty, so a child without a stroke gains one in the new colour.
    // The comparison is by exact text: "none", "black" and "#000" are all kept.
    bool needsColour (const juce::XmlElement& element, const char* attribute)
    {
        const auto value = element.getStringAttribute (attribute);
        return value.isEmpty() || value == "#000000";
    }

    juce::Colour withAlpha (juce::Colour colour, float opacity)
    {
        return colour.withAlpha (BinResManager::opacityToAlpha (opacity));
    }
} // namespace

bool BinResManager::getResourceData (int id, juce::MemoryBlock& block)
{
    const auto full = getUncompressedSize (id);

    if (full < 0)
        return false;

    return decodeStored (getResourcePointer (id), getStoredSize (id), full, block);
}

// On failure the block may already be resized and partly filled, so its content counts only when
// the result is true.
bool BinResManager::decodeStored (const void* stored, int storedSize, int fullSize, juce::MemoryBlock& block)
{
    if (stored == nullptr || storedSize < 0 || fullSize < 0)
        return false;

    if (storedSize == fullSize)
    {
        block.replaceAll (stored, (size_t)storedSize);
        return true;
    }

    // The block is sized to exactly the resource, so callers never see stale bytes beyond its end.
    block.setSize ((size_t)fullSize, false);

    // Reads the stored bytes in place, without a copy. The inflater does not own this stream,
    // which is declared first and so outlives it.
    juce::MemoryInputStream source (stored, (size_t)storedSize, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    int total = 0;

    // One read may deliver fewer bytes than asked for, so reading goes on from where the last one
    // ended.
    while (total < fullSize)
    {
        const auto got = inflater.read (static_cast<char*> (block.getData()) + total, fullSize - total);

        // Nothing more comes from a stream that has ended early or is damaged; without this exit
        // the loop would never finish.
        if (got <= 0)
            break;

        total += got;
    }

    return total == fullSize;
}

juce::String BinResManager::getString (int id)
{
    juce::MemoryBlock block;

    if (! getResourceData (id, block))
        return {};

    // The length is passed because the decoded bytes carry no terminating zero.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int)block.getSize());
}

void BinResManager::getImage (juce::Image& image, int id)
{
    // Cleared first, so that a failure does not leave the caller's earlier picture in place.
    image = {};
    juce::MemoryBlock block;

    if (! getResourceData (id, block))
        return;

    juce::MemoryInputStream stream (block, false);
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;

    for (juce::ImageFileFormat* format :
         { static_cast<juce::ImageFileFormat*> (&png), static_cast<juce::ImageFileFormat*> (&jpeg),
           static_cast<juce::ImageFileFormat*> (&gif) })
    {
        const auto understood = format->canUnderstand (stream);
        // The format check has consumed the first bytes. Both the decoder and the next format's
        // check need to start at the beginning again.
        stream.setPosition (0);

        if (understood)
        {
            // The first format that recognises the data decides; if its decoding fails, the others
            // are not tried.
            image = format->decodeImage (stream);
            return;
        }
    }
}

std::unique_ptr<juce::XmlElement> BinResManager::getSvg (int id)
{
    const auto text = getString (id);

    if (text.isEmpty())
        return {};

    // Parses only the outer element first, so a large non-SVG document is never parsed whole.
    juce::XmlDocument document (text);
    return document.getDocumentElementIfTagMatches ("svg");
}

std::unique_ptr<juce::ZipFile> BinResManager::getZipFile (int id)
{
    juce::MemoryBlock block;

    if (! getResourceData (id, block))
        return {};

    // The stream takes over the block's bytes and the archive owns the stream, so entries can
    // still be read after this method returns.
    auto* stream = new juce::MemoryInputStream (std::move (block));
    return std::make_unique<juce::ZipFile> (stream, true);
}

std::unique_ptr<juce::Drawable> BinResManager::createDrawable (const juce::XmlElement* svg, float opacity)
{
    if (svg == nullptr)
        return {};

    auto copy = copyOf (*svg);

    // At exactly 1 the document's own opacities stay; any other value overwrites them on the
    // direct children.
    if (! (opacity == 1.0f))
        for (auto* child : copy->getChildIterator())
            child->setAttribute ("fill-opacity", juce::String (opacity));

    return juce::Drawable::createFromSVG (*copy);
}

std::unique_ptr<juce::Drawable> BinResManager::createRecolouredDrawable (const juce::XmlElement* svg,
                                                                         juce::Colour colour)
{
    if (svg == nullptr)
        return {};

    auto copy = copyOf (*svg);

    if (colour.getARGB() != 0)
    {
        // The hex text carries no alpha, so that goes separately into "fill-opacity". For example,
        // 0x80FF8000 gives "#FF8000" and 128 / 255, about 0.502.
        const auto hex =
            "#" + juce::String::formatted ("%02X%02X%02X", colour.getRed(), colour.getGreen(), colour.getBlue());
        const auto alpha = colour.getAlpha() / 255.0f;

        for (auto* child : copy->getChildIterator())
        {
            if (needsColour (*child, "fill"))
                child->setAttribute ("fill", hex);

            if (needsColour (*child, "stroke"))
                child->setAttribute ("stroke", hex);

            if (alpha > 0.0f && alpha < 1.0f)
                child->setAttribute ("fill-opacity", juce::String (alpha));
        }
    }

    return juce::Drawable::createFromSVG (*copy);
}

std::unique_ptr<juce::Drawable> BinResManager::getDrawable (int id, float opacity)
{
    const auto svg = getSvg (id);
    return createDrawable (svg.get(), opacity);
}

std::unique_ptr<juce::Drawable> BinResManager::getColouredDrawable (int id, juce::Colour colour)
{
    const auto svg = getSvg (id);
    return createRecolouredDrawable (svg.get(), colour);
}

void BinResManager::getButtonDrawables (int id, juce::Colour textColour, juce::Colour accentColour,
                                        std::unique_ptr<juce::Drawable>& normal, std::unique_ptr<juce::Drawable>& over,
                                        std::unique_ptr<juce::Drawable>& down,
                                        std::unique_ptr<juce::Drawable>& disabled,
                                        std::unique_ptr<juce::Drawable>& normalOn,
                                        std::unique_ptr<juce::Drawable>& overOn,
                                        std::unique_ptr<juce::Drawable>& downOn,
                                        std::unique_ptr<juce::Drawable>& disabledOn, float opacity, bool fixedOnColour)
{
    const auto svg = getSvg (id);

    if (svg == nullptr)
        return;

    // The opacity replaces the alpha of the given colour rather than multiplying it.
    normal = createRecolouredDrawable (svg.get(), withAlpha (textColour, opacity));
    normalOn =
        createRecolouredDrawable (svg.get(), withAlpha (fixedOnColour ? juce::Colours::white : accentColour, opacity));
    over.reset();
    down.reset();
    disabled.reset();
    overOn.reset();
    downOn.reset();
    disabledOn.reset();
}

juce::uint8 BinResManager::opacityToAlpha (float opacity) noexcept
{
    if (! (opacity > 0.0f)) // also NaN
        return 0;

    if (opacity >= 1.0f)
        return 255;

    // The factor just below 256 gives the 256 alpha values nearly equal shares of the range and
    // keeps the result within a byte. For example, 0.5 gives 127.998 and so 127.
    return (juce::uint8) (int)(opacity * 255.996f);
}
} // namespace cmn
