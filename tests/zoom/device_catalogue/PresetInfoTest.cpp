/*
 * Checks that a patch record survives the way to XML and back, and that raw preset bytes are
 * copied and compared correctly. A record writes its bytes as a text dump with a count and a hash,
 * and reading accepts a data child only when both agree with the dump. Whatever the outcome,
 * reading leaves the record with a byte object, empty on failure. The helpers build byte objects
 * and hand-made patch elements so that each rule can be broken separately.
 */
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"

using namespace catalogue_test;

namespace
{
// The vector is gone when the function returns, so the tests rely on the constructor taking its
// own copy of the bytes.
std::shared_ptr<PlimRawPresetData> bytesOf (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> v (bytes);
    return std::make_shared<PlimRawPresetData> (v.data(), (int)v.size());
}

// Turns the bytes into a vector so that comparisons are by content and not by pointer.
std::vector<juce::uint8> contentOf (const PlimRawPresetData& data)
{
    return { data.getData(), data.getData() + data.getSize() };
}

// Each entry gives size, hash and dump as text; a null pointer leaves that attribute out. Passing
// text and not numbers lets a case use forms the writer would not produce, such as " 3". The
// strings need to live only for the call, because setAttribute keeps its own copy.
std::unique_ptr<juce::XmlElement> patchWithData (std::initializer_list<std::array<const char*, 3>> children)
{
    auto patch = std::make_unique<juce::XmlElement> ("patch");
    patch->setAttribute ("devId", 110);
    patch->setAttribute ("name", "Lead");

    for (const auto& [size, hash, dump] : children)
    {
        auto* data = patch->createNewChildElement ("data");
        if (size != nullptr)
            data->setAttribute ("size", size);
        if (hash != nullptr)
            data->setAttribute ("hash", hash);
        if (dump != nullptr)
            data->setAttribute ("dump", dump);
    }

    return patch;
}

// Gives the hash in the form found in the attribute: hexadecimal, without prefix or leading zeros.
juce::String hashOf (const char* text)
{
    return juce::String::toHexString ((juce::int64)PlimPresetInfo::hashText (text));
}
} // namespace

TEST (PatchXml, WritesAttributesAndData)
{
    PlimPresetInfo record;
    record.setDeviceId (0x6E);
    record.setDeviceCode (2);
    record.setFirmware ("2.00");
    record.setCellIndex (7);
    record.setName ("Lead");
    record.setDescription ("Solo & more");
    record.setRawData (bytesOf ({ 0xF0, 0x52, 0x00 }));

    juce::XmlElement patch ("patch");
    EXPECT_TRUE (record.toXml (patch));
    // The position of devId is checked as well as its value; 0x6E is written in decimal, as 110.
    EXPECT_EQ (patch.getAttributeName (0), "devId");
    EXPECT_EQ (patch.getStringAttribute ("devId"), "110");
    EXPECT_EQ (patch.getStringAttribute ("devCode"), "2");
    EXPECT_EQ (patch.getStringAttribute ("ver"), "2.00");
    EXPECT_EQ (patch.getStringAttribute ("idx"), "7");
    EXPECT_EQ (patch.getStringAttribute ("desc"), "Solo & more");

    auto* data = patch.getChildByName ("data");
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getStringAttribute ("size"), "3");
    // A fixed number pins the hash of the dump text "f0,52,0", so patches already saved stay
    // readable. It equals what multiplying by 31 and adding each character gives modulo 2 to the
    // power 32, starting with 102, then 102 * 31 + 48 = 3210.
    EXPECT_EQ (data->getStringAttribute ("hash"), "68291cc3");
    // Bytes are written in lower case hexadecimal without padding, which is why 0x00 becomes a
    // single 0.
    EXPECT_EQ (data->getStringAttribute ("dump"), "f0,52,0");

    PlimPresetInfo back;
    EXPECT_TRUE (back.fromXml (patch).wasOk());
    EXPECT_EQ (back.getDeviceId(), 0x6E);
    EXPECT_EQ (back.getDeviceCode(), 2);
    EXPECT_EQ (back.getFirmware(), "2.00");
    EXPECT_EQ (back.getCellIndex(), 7);
    EXPECT_EQ (back.getName(), "Lead");
    EXPECT_EQ (back.getDescription(), "Solo & more");
    EXPECT_EQ (contentOf (*back.getRawData()), (std::vector<juce::uint8>{ 0xF0, 0x52, 0x00 }));
}

TEST (PatchXml, ZeroCodesAndEmptyOrMissingData)
{
    PlimPresetInfo record;
    record.setRawData (bytesOf ({}));
    juce::XmlElement patch ("patch");
    record.toXml (patch);
    // A code or index of 0 is expressed by leaving the attribute out.
    EXPECT_FALSE (patch.hasAttribute ("devCode"));
    EXPECT_FALSE (patch.hasAttribute ("idx"));
    auto* data = patch.getChildByName ("data");
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getStringAttribute ("size"), "0");
    EXPECT_EQ (data->getStringAttribute ("hash"), "0");
    EXPECT_EQ (data->getStringAttribute ("dump"), "");

    PlimPresetInfo back;
    // Set beforehand so that the 0 expected after reading shows that an absent attribute resets
    // the field and does not keep the old value.
    back.setDeviceCode (5);
    EXPECT_TRUE (back.fromXml (patch).wasOk());
    EXPECT_EQ (back.getDeviceCode(), 0);
    ASSERT_NE (back.getRawData(), nullptr);
    EXPECT_EQ (back.getRawData()->getSize(), 0);

    // A record that was given no bytes writes no data child, unlike one holding zero bytes, which
    // writes a child of size 0. Reading the first is an error, reading the second is not.
    PlimPresetInfo withoutData;
    juce::XmlElement bare ("patch");
    withoutData.toXml (bare);
    EXPECT_EQ (bare.getChildByName ("data"), nullptr);

    const auto result = back.fromXml (bare);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The patch data is corrupt.");
    ASSERT_NE (back.getRawData(), nullptr);
    EXPECT_EQ (back.getRawData()->getSize(), 0);
}

TEST (PatchXml, ReadingChecksEachDataChild)
{
    const auto goodHash = hashOf ("f0,52,0");

    struct Case
    {
        const char* label;
        std::unique_ptr<juce::XmlElement> patch;
        bool ok;
        // The bytes expected after reading; they are empty in the cases that fail.
        std::vector<juce::uint8> bytes;
    };

    // The children are tried in order and the first consistent one is used. Count and hash are
    // checked separately: three bytes under a size of 4 fail although the hash fits. In "1ff,x,,7"
    // the empty token counts as a byte, so the size is 4, and 0x1ff is cut to 0xff. The last case
    // shows that a leading space in the size and a 0x before the hash are tolerated.
    Case cases[] = {
        { "first child has a wrong hash, the second is used",
          patchWithData ({ { "3", "1234", "f0,52,0" }, { "3", goodHash.toRawUTF8(), "f0,52,0" } }),
          true,
          { 0xF0, 0x52, 0 } },
        { "hash agrees, count does not", patchWithData ({ { "4", goodHash.toRawUTF8(), "f0,52,0" } }), false, {} },
        { "a changed byte", patchWithData ({ { "3", goodHash.toRawUTF8(), "f0,52,1" } }), false, {} },
        { "a child without attributes is an empty patch", patchWithData ({ { nullptr, nullptr, nullptr } }), true, {} },
        { "1ff keeps its low byte, x and an empty token read as 0",
          patchWithData ({ { "4", hashOf ("1ff,x,,7").toRawUTF8(), "1ff,x,,7" } }),
          true,
          { 0xFF, 0, 0, 7 } },
        { "the hash's hexadecimal digits count",
          patchWithData ({ { " 3", ("0x" + goodHash).toRawUTF8(), "f0,52,0" } }),
          true,
          { 0xF0, 0x52, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PlimPresetInfo record;
        const auto result = record.fromXml (*c.patch);
        EXPECT_EQ (result.wasOk(), c.ok);
        EXPECT_EQ (record.getName(), "Lead") << "the attributes are read either way";
        ASSERT_NE (record.getRawData(), nullptr);
        EXPECT_EQ (contentOf (*record.getRawData()), c.bytes);

        if (! c.ok)
        {
            EXPECT_EQ (result.getErrorMessage(), "The patch data is corrupt.");
        }
    }
}

// A hash from 0x80000000 upwards would be negative as a signed 32-bit number, and widening it with
// its sign would write sixteen digits. The length of 8 rules that out.
TEST (PatchXml, HashWithTheTopBitSetRoundTrips)
{
    // Find a short dump whose hash has the top bit set.
    std::shared_ptr<PlimRawPresetData> data;
    juce::String dump;

    // Only the fifth byte varies, and the search stops at the first dump that qualifies.
    for (int b = 0; b < 256 && data == nullptr; ++b)
    {
        auto candidate = bytesOf ({ 0x10, 0x20, 0x30, 0x40, (juce::uint8)b, 0x7f, 0x11 });
        if ((PlimPresetInfo::hashText (PlimPresetInfo::makeDump (*candidate)) & 0x80000000u) != 0)
            data = candidate;
    }

    // Stops the test if no candidate was found, since the steps below would otherwise check
    // nothing useful.
    ASSERT_NE (data, nullptr);
    PlimPresetInfo record;
    record.setRawData (data);
    juce::XmlElement patch ("patch");
    record.toXml (patch);
    EXPECT_EQ (patch.getChildByName ("data")->getStringAttribute ("hash").length(), 8);

    PlimPresetInfo back;
    EXPECT_TRUE (back.fromXml (patch).wasOk());
    EXPECT_EQ (contentOf (*back.getRawData()), contentOf (*data));
}

TEST (PatchRecord, CopiesBytesFromDevicesAndCallers)
{
    TestDevice device;
    device.identify (0x6E, 3, "2.10");
    // The device and this variable share one object, so a record whose pointer differs must have
    // made its own copy.
    auto cellBytes = bytesOf ({ 1, 2, 3 });
    device.setCellData (4, cellBytes);

    PlimPresetInfo record;
    record.fromDeviceCell (device, 4);
    EXPECT_EQ (record.getDeviceId(), 0x6E);
    EXPECT_EQ (record.getDeviceCode(), 3);
    EXPECT_EQ (record.getFirmware(), "2.10");
    EXPECT_EQ (record.getCellIndex(), 4);
    EXPECT_EQ (record.getName(), device.getPresetName (4));
    ASSERT_NE (record.getRawData(), nullptr);
    EXPECT_NE (record.getRawData(), cellBytes) << "the record holds its own copy";
    EXPECT_EQ (contentOf (*record.getRawData()), contentOf (*cellBytes));

    record.set (device, 5, "Named", "Described", cellBytes);
    EXPECT_EQ (record.getName(), "Named");
    EXPECT_EQ (record.getDescription(), "Described");
    EXPECT_NE (record.getRawData(), cellBytes);

    // Cell 9 was never set, so the device returns null. The record must turn that into empty bytes
    // and drop those it held from the call before.
    record.fromDeviceCell (device, 9);
    ASSERT_NE (record.getRawData(), nullptr) << "a cell without a patch gives empty bytes";
    EXPECT_EQ (record.getRawData()->getSize(), 0);
}

TEST (RawPresetData, SetDataCopyAndMessages)
{
    auto data = bytesOf ({ 1, 2, 3 });
    const juce::uint8 other[] = { 9, 8, 7, 6 };

    data->setData (other, 0);
    EXPECT_EQ (contentOf (*data), (std::vector<juce::uint8>{ 1, 2, 3 })) << "count 0 keeps the bytes";
    // Three bytes replace three, then four replace three, so both an equal and a larger size are
    // covered.
    data->setData (other, 3);
    EXPECT_EQ (contentOf (*data), (std::vector<juce::uint8>{ 9, 8, 7 }));
    data->setData (other, 4);
    EXPECT_EQ (contentOf (*data), (std::vector<juce::uint8>{ 9, 8, 7, 6 }));

    auto copy = data->copy();
    EXPECT_NE (copy, data);
    EXPECT_EQ (contentOf (*copy), contentOf (*data));

    // Only the payload: JUCE adds the 0xF0 in front and the 0xF7 at the end, so these 3 bytes
    // become 5 in the message, and the preset data keeps both markers.
    const juce::uint8 sysex[] = { 0x52, 0x00, 0x6E };
    const auto message = juce::MidiMessage::createSysExMessage (sysex, 3);
    PlimRawPresetData fromMessage (message);
    EXPECT_EQ (contentOf (fromMessage), (std::vector<juce::uint8>{ 0xF0, 0x52, 0x00, 0x6E, 0xF7 }));
    EXPECT_TRUE (fromMessage.equals (message));
    EXPECT_FALSE (data->equals (message));
    EXPECT_FALSE (PlimRawPresetData().equals (message));
}
