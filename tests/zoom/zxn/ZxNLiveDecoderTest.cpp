/*
 * Feeds MIDI messages to ZxNLiveDecoder::decode and checks the kind, value, unit and parameter
 * that come back. Hand-written byte rows cover the short messages, while the dump tests start from
 * patch messages captured on disk, reshape them and hand them over as juce::MidiMessage objects.
 * The family byte and the patch size go in with each call, so one message does not depend on
 * another. The last test runs the other way: it reduces a patch message to an edit-buffer dump and
 * rebuilds the original from it.
 */
#include "zoom/zxn/ZxNLiveDecoder.h"
#include "zoom/zxn/ZxNUtils.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Kind = ZxNLiveMessage::Kind;

juce::MidiMessage messageOf (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int)bytes.size()); }

Bytes frame (Bytes body, juce::uint8 family = 0x6E) { return kz::test::zoomFrame (family, body); }

constexpr int family = 0x6E;
constexpr int b1xFourPatchSize = 760;

/** The patch messages captured from a B1X Four. */
std::vector<Bytes> capturedPatchMessages()
{
    std::vector<Bytes> out;
    for (const auto& file : juce::File (KZ_ZXN_REAL_PATCHES)
                                .getChildFile ("b1xfour-2.00")
                                .findChildFiles (juce::File::findFiles, false, "patch_*.syx"))
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* p = static_cast<const juce::uint8*> (block.getData());
        out.emplace_back (p, p + block.getSize());
    }
    return out;
}

/** The edit-buffer dump the pedal sends for a patch: 64 12 00, then the patch message from its size on. */
Bytes editBufferDumpOf (const Bytes& patchMessage)
{
    // Made at its full size and filled in (see kz::test::zoomFrame).
    const juce::uint8 head[] = { 0xF0, 0x52, 0x00, 0x6E, 0x64, 0x12, 0x00 };
    // The first 11 bytes hold the frame start and the address; the 7-byte head takes their place,
    // so the dump is 4 bytes shorter than the message. The message must have at least 11 bytes for
    // the size and the copied range to be valid.
    Bytes dump (std::size (head) + patchMessage.size() - 11);
    std::copy (std::begin (head), std::end (head), dump.begin());
    std::copy (patchMessage.begin() + 11, patchMessage.end(), dump.begin() + (long)std::size (head));
    return dump;
}
} // namespace

TEST (ZxNLiveDecoder, ReadsWhatThePedalSendsOnItsOwn)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        Kind kind;
        int value = 0, unit = 0, parameter = 0;
    };

    // The knob row shows how a value is put together: 0x10 and 0x01 are 7-bit digits, low one
    // first, so 16 + 1 * 128 = 144. The pedal's answer to a write differs from it in the third
    // byte alone, 0x01 instead of 0x00.
    const Case cases[] = {
        { "tuner note", { 0xB0, 98, 7 }, Kind::tunerNote, 7 },
        { "tuner meter on another channel", { 0xB2, 99, 16 }, Kind::tunerMeter, 16 },
        { "bank group select", { 0xB0, 0x00, 1 }, Kind::bankGroupSelect, 1 },
        { "bank select", { 0xB0, 0x20, 2 }, Kind::bankSelect, 2 },
        { "bank select on channel 2", { 0xB1, 0x00, 1 }, Kind::controlChange, 1 },
        { "another controller", { 0xB0, 0x07, 100 }, Kind::controlChange, 100 },
        { "program change", { 0xC0, 5 }, Kind::programChange, 5 },
        { "program change on channel 2", { 0xC1, 5 }, Kind::other },
        { "tuner on", frame ({ 0x64, 0x0B }), Kind::tunerOn },
        { "tuner off", frame ({ 0x64, 0x0C }), Kind::tunerOff },
        { "tuner on with a stray byte", frame ({ 0x64, 0x0B, 0x00 }), Kind::other },
        { "tuner on of another family", frame ({ 0x64, 0x0B }, 0x5F), Kind::other },
        { "knob", frame ({ 0x64, 0x03, 0x00, 0x02, 0x04, 0x10, 0x01, 0x00, 0x00, 0x00 }), Kind::parameterChange, 144, 2,
          4 },
        { "name character", frame ({ 0x64, 0x03, 0x00, 0x09, 0x03, 0x41, 0x00, 0x00, 0x00, 0x00 }),
          Kind::parameterChange, 0x41, 9, 3 },
        { "the pedal's answer to a write", frame ({ 0x64, 0x03, 0x01, 0x02, 0x04, 0x10, 0x01, 0x00, 0x00, 0x00 }),
          Kind::other },
        { "parameter message one byte short", frame ({ 0x64, 0x03, 0x00, 0x02, 0x04, 0x10, 0x01, 0x00, 0x00 }),
          Kind::other },
        { "status reply", frame ({ 0x00, 0x00 }), Kind::other },
        { "identity reply",
          { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x00, 0x00, 0x32, 0x2E, 0x32, 0x30, 0xF7 },
          Kind::other },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto live = ZxNLiveDecoder::decode (messageOf (c.bytes), family, b1xFourPatchSize);
        EXPECT_EQ (live.kind, c.kind);
        // Rows of Kind::other leave the numbers at 0, and what the decoder puts there is not part
        // of the test.
        if (c.kind != Kind::other)
        {
            EXPECT_EQ (live.value, c.value);
        }
        if (c.kind == Kind::parameterChange)
        {
            EXPECT_EQ (live.unit, c.unit);
            EXPECT_EQ (live.parameter, c.parameter);
        }
    }
}

TEST (ZxNLiveDecoder, CapturedPatchMessagesAreDumpsOnlyWhileTheirLengthsAgree)
{
    const auto captured = capturedPatchMessages();
    // Without this check an empty fixture folder would give the loop nothing to do, and the test
    // would still pass.
    ASSERT_GE (captured.size(), 3u);

    for (const auto& message : captured)
    {
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (message), family, b1xFourPatchSize).kind, Kind::patchDump);
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (editBufferDumpOf (message)), family, b1xFourPatchSize).kind,
                   Kind::editBufferDump);

        // A pedal with smaller patches cannot have sent it.
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (message), family, b1xFourPatchSize - 1).kind, Kind::other);

        // Byte 20 lies behind the size field at 11 and 12, so the frame stays closed and the
        // declared size stays as it was while one packed byte is gone.
        auto shortened = message;
        shortened.erase (shortened.begin() + 20);
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (shortened), family, b1xFourPatchSize).kind, Kind::other);

        auto unclosed = message;
        unclosed.back() = 0x00;
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (unclosed), family, b1xFourPatchSize).kind, Kind::other);

        // A size field that names one byte more than the packed data holds.
        auto oversized = message;
        // The size is two 7-bit bytes, low one first: 761 is written as 0x79, 0x05, since 121 + 5
        // * 128 = 761.
        const auto declared = ZxNUtils::decode7BitNumber (oversized.data() + 11, 2) + 1;
        oversized[11] = (juce::uint8) (declared & 0x7F);
        oversized[12] = (juce::uint8) (declared >> 7);
        // The limit goes up by one too, so that the refusal comes from the missing data and not
        // from the patch size.
        EXPECT_EQ (ZxNLiveDecoder::decode (messageOf (oversized), family, b1xFourPatchSize + 1).kind, Kind::other);
    }
}

TEST (ZxNLiveDecoder, AnEditBufferDumpRewrittenForItsAddressIsThePatchMessageByteForByte)
{
    for (const auto& message : capturedPatchMessages())
    {
        // The dump has no address of its own, so group, bank and patch are read from the original,
        // two 7-bit bytes each, and passed in for the rebuilt body.
        const auto group = ZxNUtils::decode7BitNumber (message.data() + 5, 2);
        const auto bank = ZxNUtils::decode7BitNumber (message.data() + 7, 2);
        const auto patch = ZxNUtils::decode7BitNumber (message.data() + 9, 2);

        const auto body =
            ZxNLiveDecoder::patchBodyFromEditBufferDump (messageOf (editBufferDumpOf (message)), group, bank, patch);
        EXPECT_EQ (frame (body), message);
    }
}
