/*
 * Turns text into hexadecimal BlowFish output and back. encrypt pads the UTF-8 bytes, runs
 * applyToBlocks and writes digits; decrypt parses the digits, runs the same function the other way
 * and cuts the text at the padding. Both directions must use the same key and byte order, or
 * stored text cannot be read back.
 */
#include "zoom/shared/PlimStringEncryptor.h"

#ifndef KZ_CREDENTIAL_KEY
#error "KZ_CREDENTIAL_KEY must be set by the build (see resources/CMakeLists.txt)"
#endif

namespace
{
// Built byte by byte so that the result does not depend on the machine: 01 02 03 04 reads as
// 0x04030201.
juce::uint32 readLittleEndian (const juce::uint8* p) noexcept
{
    return (juce::uint32)p[0] | ((juce::uint32)p[1] << 8) | ((juce::uint32)p[2] << 16) | ((juce::uint32)p[3] << 24);
}

void writeLittleEndian (juce::uint8* p, juce::uint32 v) noexcept
{
    p[0] = (juce::uint8)v;
    p[1] = (juce::uint8) (v >> 8);
    p[2] = (juce::uint8) (v >> 16);
    p[3] = (juce::uint8) (v >> 24);
}

int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')
        return (int)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (int)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (int)(c - 'A' + 10);
    return -1;
}
} // namespace

PlimStringEncryptor::PlimStringEncryptor (const juce::String& key)
    : juce::BlowFish (keyBytes (key).getData(), (int)keyBytes (key).getSize())
{
}

juce::String PlimStringEncryptor::getCredentialKey() { return KZ_CREDENTIAL_KEY; }

juce::MemoryBlock PlimStringEncryptor::keyBytes (const juce::String& key)
{
    const auto& text = key.isNotEmpty() ? key : getCredentialKey();
    // The terminating zero is not part of the key.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void PlimStringEncryptor::applyToBlocks (juce::MemoryBlock& data, bool encrypting) const
{
    auto* bytes = static_cast<juce::uint8*> (data.getData());

    // Bytes after the last whole block would stay unchanged; both callers pass whole blocks.
    for (size_t offset = 0; offset + 8 <= data.getSize(); offset += 8)
    {
        auto left = readLittleEndian (bytes + offset);
        auto right = readLittleEndian (bytes + offset + 4);

        // Qualified because this class's own encrypt and decrypt hide the base functions of those
        // names.
        if (encrypting)
            juce::BlowFish::encrypt (left, right);
        else
            juce::BlowFish::decrypt (left, right);

        writeLittleEndian (bytes + offset, left);
        writeLittleEndian (bytes + offset + 4, right);
    }
}

juce::String PlimStringEncryptor::encrypt (const juce::String& text) const
{
    if (text.isEmpty())
        return {};

    const auto length = text.getNumBytesAsUTF8();
    // Rounded up to whole blocks: 11 bytes take 16 and give 32 digits, while 8 bytes take 8 and
    // get no padding.
    juce::MemoryBlock data (((length + 7) / 8) * 8, true);
    data.copyFrom (text.toRawUTF8(), 0, length);
    applyToBlocks (data, true);

    // Group size 0 leaves out spaces, which decrypt would reject.
    return juce::String::toHexString (data.getData(), (int)data.getSize(), 0);
}

juce::String PlimStringEncryptor::decrypt (const juce::String& hex) const
{
    const auto length = hex.length();

    if (length == 0 || length % 16 != 0)
        return {};

    juce::MemoryBlock data ((size_t)length / 2, true);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    auto p = hex.getCharPointer();

    for (int i = 0; i < length / 2; ++i)
    {
        const auto high = hexValue (p.getAndAdvance());
        const auto low = hexValue (p.getAndAdvance());

        if (high < 0 || low < 0)
            return {};

        bytes[i] = (juce::uint8) ((high << 4) | low);
    }

    applyToBlocks (data, false);

    // The text ends at the first zero byte (the padding); bytes of a wrong key or of garbage are rarely UTF-8.
    size_t end = 0;

    // The size check is needed because a text that fills its last block has no zero after it.
    while (end < data.getSize() && bytes[end] != 0)
        ++end;

    const auto* chars = reinterpret_cast<const char*> (bytes);

    if (! juce::CharPointer_UTF8::isValidString (chars, (int)end))
        return {};

    return juce::String::fromUTF8 (chars, (int)end);
}
