/*
 * Turns an image into a PNG of 8-bit palette indices, built chunk by chunk in memory. The pixels
 * are counted by colour first; if there are too many colours, reducedPalette chooses the ones to
 * keep. Each counted colour is then matched once to its nearest palette entry, and the rows are
 * written through that table. Ties in the sorting are settled by value, so the palette does not
 * depend on the order of the hash map.
 */
#include "CompactPng.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace
{
// The CRC-32 that PNG uses, a byte at a time through a table built on the first call. The value is
// inverted on entry and on return, so an earlier result can be passed in to carry on from it.
juce::uint32 crcOf (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t{};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG stores its numbers highest byte first: 300 becomes 00 00 01 2C.
void writeBigEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    const juce::uint8 bytes[] = { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8),
                                  (juce::uint8)value };
    out.write (bytes, 4);
}

// The length counts the data alone, while the checksum covers the type and the data. That is why
// the two are joined in one block before the checksum is taken.
void writeChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    writeBigEndian (out, (juce::uint32)data.getSize());
    juce::MemoryBlock typed (type, 4);
    typed.append (data.getData(), data.getSize());
    out.write (typed.getData(), typed.getSize());
    writeBigEndian (out, crcOf (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
}

int channel (juce::uint32 argb, int shift) { return (int)((argb >> shift) & 0xFF); }

// The squared difference over the four channels. Alpha counts double: a step of 2 in alpha gives
// 8, the same step in blue gives 4.
int distance (juce::uint32 a, juce::uint32 b)
{
    int sum = 0;
    for (int shift : { 24, 16, 8, 0 })
    {
        const auto d = channel (a, shift) - channel (b, shift);
        sum += d * d * (shift == 24 ? 2 : 1);
    }
    return sum;
}

/** The solid colours (those many pixels share exactly) first, most used first; the remaining places go to the
    most used groups of the other colours (soft edges), each the average of the colours that round to it at four
    bits a channel. */
std::vector<juce::uint32> reducedPalette (const std::unordered_map<juce::uint32, int>& counts, size_t size)
{
    // A colour needs this many pixels to count as solid; rarer ones are averaged in groups.
    constexpr int solidCount = 12;
    std::vector<std::pair<juce::uint32, int>> solid;
    for (const auto& entry : counts)
        if (entry.second >= solidCount)
            solid.push_back (entry);
    // Equal counts are ordered by colour value, since the hash map hands them over in no fixed
    // order.
    std::sort (solid.begin(), solid.end(),
               [] (const auto& x, const auto& y)
               { return x.second != y.second ? x.second > y.second : x.first < y.first; });
    solid.resize (std::min (solid.size(), size));

    std::vector<juce::uint32> palette;
    for (const auto& entry : solid)
        palette.push_back (entry.first);

    struct Bucket
    {
        juce::int64 count = 0, a = 0, r = 0, g = 0, b = 0;
    };
    std::map<juce::uint32, Bucket> buckets;

    for (const auto& [argb, count] : counts)
    {
        if (count >= solidCount)
            continue;
        // The mask keeps the upper four bits of each channel as the group's key: FF3A7C21 goes to
        // F0307020. The sums are weighted by pixel count.
        auto& bucket = buckets[argb & 0xF0F0F0F0u];
        bucket.count += count;
        bucket.a += (juce::int64)channel (argb, 24) * count;
        bucket.r += (juce::int64)channel (argb, 16) * count;
        bucket.g += (juce::int64)channel (argb, 8) * count;
        bucket.b += (juce::int64)channel (argb, 0) * count;
    }

    std::vector<Bucket> ranked;
    for (const auto& entry : buckets)
        ranked.push_back (entry.second);
    // The ordered map delivers the groups by key, and the stable sort keeps that order among equal
    // counts.
    std::stable_sort (ranked.begin(), ranked.end(),
                      [] (const Bucket& x, const Bucket& y) { return x.count > y.count; });

    for (const auto& bucket : ranked)
    {
        if (palette.size() >= size)
            break;
        // Rounds to the nearest whole number: a sum of 35 over 10 pixels gives (35 + 5) / 10 = 4.
        // A group exists only once a pixel is counted, so the divisor is never 0.
        const auto avg = [&bucket] (juce::int64 sum)
        { return (juce::uint32) ((sum + bucket.count / 2) / bucket.count); };
        const auto alpha = avg (bucket.a);
        // An average that rounds to no alpha becomes plain 0, the one form transparency has here.
        palette.push_back (
            alpha == 0 ? 0u : (alpha << 24) | (avg (bucket.r) << 16) | (avg (bucket.g) << 8) | avg (bucket.b));
    }
    return palette;
}
} // namespace

// maxColours must lie between 1 and 256, because the indices are stored in one byte.
juce::MemoryBlock CompactPng::encode (const juce::Image& source, size_t maxColours)
{
    const auto image = source.convertedToFormat (juce::Image::ARGB);
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<juce::uint32> pixels ((size_t)(w * h));
    std::unordered_map<juce::uint32, int> counts;

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto argb = data.getPixelColour (x, y).getARGB();
                if ((argb >> 24) == 0)
                    argb = 0; // one transparent colour, whatever the colour channels say
                pixels[(size_t)(y * w + x)] = argb;
                ++counts[argb];
            }
    }

    std::vector<juce::uint32> palette;
    if (counts.size() <= maxColours)
        for (const auto& entry : counts)
            palette.push_back (entry.first);
    else
        palette = reducedPalette (counts, maxColours);

    // Translucent entries first, so the transparency chunk stops at the last of them.
    std::sort (palette.begin(), palette.end(),
               [] (juce::uint32 x, juce::uint32 y)
               {
                   const bool tx = (x >> 24) != 0xFF, ty = (y >> 24) != 0xFF;
                   return tx != ty ? tx : x < y;
               });
    // Averages can meet a solid colour or each other. Equal values are neighbours after the sort,
    // which unique depends on.
    palette.erase (std::unique (palette.begin(), palette.end()), palette.end());

    std::unordered_map<juce::uint32, juce::uint8> indexOf;
    for (const auto& entry : counts)
    {
        // The search runs per colour, not per pixel. A colour that is in the palette finds itself
        // at distance 0; between equally near entries the lower index wins.
        size_t best = 0;
        for (size_t i = 1; i < palette.size(); ++i)
            if (distance (entry.first, palette[i]) < distance (entry.first, palette[best]))
                best = i;
        indexOf[entry.first] = (juce::uint8)best;
    }

    juce::MemoryOutputStream png;
    png.write ("\x89PNG\r\n\x1a\n", 8);

    juce::MemoryOutputStream header;
    writeBigEndian (header, (juce::uint32)w);
    writeBigEndian (header, (juce::uint32)h);
    const juce::uint8 format[] = { 8, 3, 0, 0, 0 }; // 8-bit palette indices, deflate, no filtering, no interlace
    header.write (format, sizeof (format));
    writeChunk (png, "IHDR", header.getMemoryBlock());

    juce::MemoryOutputStream colours, alphas;
    for (const auto argb : palette)
    {
        const juce::uint8 rgb[] = { (juce::uint8)channel (argb, 16), (juce::uint8)channel (argb, 8),
                                    (juce::uint8)channel (argb, 0) };
        colours.write (rgb, 3);
        // Alpha bytes belong to palette entries by position, which holds only because the
        // translucent entries were sorted to the front.
        if ((argb >> 24) != 0xFF)
            alphas.writeByte ((char)channel (argb, 24));
    }
    writeChunk (png, "PLTE", colours.getMemoryBlock());
    if (alphas.getDataSize() > 0)
        writeChunk (png, "tRNS", alphas.getMemoryBlock());

    // Each row takes w + 1 bytes: the filter byte and one index per pixel.
    juce::MemoryOutputStream rows;
    for (int y = 0; y < h; ++y)
    {
        rows.writeByte (0); // filter type: none, which suits palette indices best
        for (int x = 0; x < w; ++x)
            rows.writeByte ((char)indexOf[pixels[(size_t)(y * w + x)]]);
    }

    juce::MemoryOutputStream compressed;
    {
        // The inner block ends the compressor before its output is read.
        juce::GZIPCompressorOutputStream zlib (compressed, 9); // default window bits: the zlib format PNG wants
        zlib.write (rows.getData(), rows.getDataSize());
        zlib.flush();
    }
    writeChunk (png, "IDAT", compressed.getMemoryBlock());
    writeChunk (png, "IEND", {});
    return png.getMemoryBlock();
}
