// The ZxN byte encodings: 7-bit groups, 8-to-7 packing and its inverse, CRC-32, and text in UTF-8 or UTF-16.
#include "cmn/core/Utf8Text.h"
#include "zoom/zxn/ZxNUtils.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // At most 65536 bytes are used, which bounds the work and keeps the count well within an int.
    const auto n = (int)std::min<size_t> (size, 1 << 16);

    const auto unpacked = ZxNUtils::unpack7Bit (data, n);
    const auto repacked =
        ZxNUtils::pack7Bit (static_cast<const juce::uint8*> (unpacked.getData()), (int)unpacked.getSize());
    const auto again =
        ZxNUtils::unpack7Bit (static_cast<const juce::uint8*> (repacked.getData()), (int)repacked.getSize());

    // Compares the two unpacked blocks and not the input, which need not be in the form the packer
    // would write.
    if (again != unpacked)
        __builtin_trap();

    ZxNUtils::decode7BitNumber (data, std::min (n, 5));
    ZxNUtils::decode7BitGroups (data, std::min (n, 20));

    // The decoder is given no length, so the bytes must be there: ten 7-bit bytes hold 70 bits,
    // enough for 64, and five hold 35, enough for 32.
    if (n >= 10)
        ZxNUtils::decode64Bit (data);

    if (n >= 5)
        ZxNUtils::decode32Bit (data);

    ZxNUtils::crc32 (data, (unsigned int)n);

    const auto text = ZxNUtils::textFromBytes (data, n);
    const auto utf8 = text.toStdString();

    if (! cmn::Utf8Text::isValid (utf8.data(), utf8.size()))
        __builtin_trap();

    // A field with no closing zero. A two-byte character that would start in the last place must
    // be left out whole, or the check below traps.
    char field[10];
    std::memset (field, ' ', sizeof (field));
    const auto copied = ZxNUtils::copyUtf8Prefix (text, field, (int)sizeof (field));

    if (copied < 0 || copied > 10 || ! cmn::Utf8Text::isValid (field, (size_t)copied))
        __builtin_trap();

    // The input's odd or even length picks the flag, so both values get tried.
    cmn::Utf8Text::decodeUtf16 (data, size, (size & 1) != 0);
    return 0;
}
