#include "cmn/core/PictureArchive.h"

#include "cmn/core/BinResManager.h"

#include <atomic>
#include <map>

namespace cmn
{
namespace
{
    juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::uint32)p[0] << 24) | ((juce::uint32)p[1] << 16) | ((juce::uint32)p[2] << 8) | (juce::uint32)p[3];
    }

    bool isChunk (const juce::uint8* type, const char* name) noexcept { return std::memcmp (type, name, 4) == 0; }
} // namespace

/** The ZIP reader the pictures are decoded from, shared by the archive and every image it handed out. */
class PictureArchive::Source
{
public:
    explicit Source (juce::MemoryBlock zipFile)
        : bytes (std::move (zipFile)),
          zip (new juce::MemoryInputStream (bytes, false), true)
    {
    }

    /** The whole entry; false when it cannot be read. */
    bool readEntry (int index, juce::MemoryBlock& out)
    {
        const juce::ScopedLock sl (lock);
        // Read whole: the image formats seek back and forth, which an entry's stream need not allow.
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
        if (stream == nullptr)
            return false;
        out.reset();
        stream->readIntoMemoryBlock (out);
        return true;
    }

    juce::CriticalSection lock;
    juce::MemoryBlock bytes;
    juce::ZipFile zip;
    std::map<juce::String, juce::Image> pictures;
    std::atomic<int> numDecoded{ 0 };
};

/** The pixels of one picture: a size and format known from the PNG head, the pixels decoded at the first call
    that needs them (a bitmap read for drawing, a copy, a graphics context) and kept from then on. */
class PictureArchive::LazyPixels : public juce::ImagePixelData
{
public:
    LazyPixels (std::shared_ptr<Source> sourceToUse, int entryIndex, juce::Image::PixelFormat format, int width,
                int height)
        : juce::ImagePixelData (format, width, height),
          source (std::move (sourceToUse)),
          entry (entryIndex)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return pixels().createLowLevelContext();
    }

    Ptr clone() override { return pixels().clone(); }

    // The type the image readers make their images with.
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::NativeImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        pixels().initialiseBitmapData (data, x, y, mode);
    }

private:
    juce::ImagePixelData& pixels()
    {
        const juce::ScopedLock sl (decodeLock);

        if (! decoded.isValid())
            decoded = decode();

        return *decoded.getPixelData();
    }

    juce::Image decode()
    {
        juce::Image image;
        juce::MemoryBlock png;
        if (source->readEntry (entry, png))
            image = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());

        ++source->numDecoded;

        // The head promised this size; a body that does not deliver it draws as nothing rather than as
        // something of another size.
        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
            return juce::Image (juce::Image::ARGB, width, height, true);

        return image.getFormat() == pixelFormat ? image : image.convertedToFormat (pixelFormat);
    }

    const std::shared_ptr<Source> source;
    const int entry;
    juce::CriticalSection decodeLock;
    juce::Image decoded;
};

//==============================================================================
PictureArchive::PictureArchive (juce::MemoryBlock zipFile)
    : source (std::make_shared<Source> (std::move (zipFile)))
{
}

PictureArchive::~PictureArchive()
{
    // The images keep the source alive, and the source keeps the images: once the archive goes, only the images
    // still held elsewhere hold the source.
    const juce::ScopedLock sl (source->lock);
    source->pictures.clear();
}

PictureArchive& PictureArchive::ofResource (int resourceId)
{
    // The archives of the embedded resources stay for the life of the process: they are small beside the
    // pictures they spare decoding again, and pictures drawn during the framework's own shut-down still find them.
    static juce::CriticalSection registryLock;
    static auto* archives = new std::map<int, std::unique_ptr<PictureArchive>>();
    const juce::ScopedLock sl (registryLock);
    auto& archive = (*archives)[resourceId];

    if (archive == nullptr)
    {
        juce::MemoryBlock bytes;
        if (! BinResManager::getResourceData (resourceId, bytes))
            bytes.reset();
        archive = std::make_unique<PictureArchive> (std::move (bytes));
    }

    return *archive;
}

juce::Image PictureArchive::getPicture (const juce::String& entryName)
{
    const juce::ScopedLock sl (source->lock);

    if (const auto known = source->pictures.find (entryName); known != source->pictures.end())
        return known->second;

    juce::Image picture;
    const auto index = source->zip.getIndexOfFileName (entryName);
    juce::MemoryBlock png;

    if (index >= 0 && source->readEntry (index, png))
    {
        int width = 0, height = 0;
        bool hasAlpha = false;
        if (readPngHead (png.getData(), png.getSize(), width, height, hasAlpha))
            picture = juce::Image (
                new LazyPixels (source, index, hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height));
    }

    source->pictures[entryName] = picture;
    return picture;
}

int PictureArchive::getNumDecoded() const noexcept { return source->numDecoded.load(); }

bool PictureArchive::readPngHead (const void* data, size_t size, int& width, int& height, bool& hasAlpha)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    constexpr size_t signatureSize = sizeof (signature), chunkFrame = 12, headerSize = 13;
    constexpr juce::uint32 largestSide = 1u << 24;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size < signatureSize + chunkFrame + headerSize ||
        std::memcmp (bytes, signature, signatureSize) != 0)
        return false;

    const auto* header = bytes + signatureSize;
    if (bigEndian32 (header) != headerSize || ! isChunk (header + 4, "IHDR"))
        return false;

    const auto w = bigEndian32 (header + 8), h = bigEndian32 (header + 12);
    if (w == 0 || h == 0 || w > largestSide || h > largestSide)
        return false;

    constexpr juce::uint8 alphaColourBit = 4;
    hasAlpha = (header[17] & alphaColourBit) != 0;

    // A transparency chunk, which comes before the pixels, gives any other colour type an alpha channel too.
    for (auto at = signatureSize + chunkFrame + headerSize; ! hasAlpha && at + chunkFrame <= size;)
    {
        const auto length = (size_t)bigEndian32 (bytes + at);
        const auto* type = bytes + at + 4;

        if (isChunk (type, "IDAT") || isChunk (type, "IEND"))
            break;

        hasAlpha = isChunk (type, "tRNS") && length > 0;
        at += chunkFrame + length;
    }

    width = (int)w;
    height = (int)h;
    return true;
}
} // namespace cmn
