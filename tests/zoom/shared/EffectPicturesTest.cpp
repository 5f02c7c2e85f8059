/*
 * Checks that the picture archives and the effect catalogues agree. The expected entry names and
 * widths are worked out from the embedded catalogue XML, then the archive is compared with them in
 * both directions: no stray picture and no effect without one. The remaining tests limit the
 * average stored size of a picture and compare the pictures that PictureArchive decodes on request
 * with the same entries decoded directly, byte for byte.
 */
#include "cmn/core/BinResManager.h"
#include "cmn/core/PictureArchive.h"

#include <gtest/gtest.h>

#include <map>

using cmn::BinResManager;

namespace
{
/** Entry name -> width in slots of every non-empty effect of the embedded catalogues, named as the family's
    factory looks the picture up. */
std::map<juce::String, int> expectedEntries (std::initializer_list<int> catalogueIds, bool byHexId)
{
    std::map<juce::String, int> entries;
    for (int catalogueId : catalogueIds)
    {
        const auto root = juce::parseXML (BinResManager::getString (catalogueId));
        // Recorded with EXPECT, as the function returns a value; the unreadable catalogue is then
        // skipped so that the others still count.
        EXPECT_NE (root, nullptr) << catalogueId;
        if (root == nullptr)
            continue;

        for (const auto* group : root->getChildWithTagNameIterator ("group"))
            for (const auto* effect : group->getChildWithTagNameIterator ("effect"))
            {
                // Read as 64 bits and then cut to 32, so ids with the top bit set do not turn
                // negative. Converting back to text drops leading zeros: "01000010" becomes
                // "1000010".
                const auto id = (juce::uint32)effect->getStringAttribute ("id").getHexValue64();
                // Id 0 marks an empty effect, which needs no picture.
                if (id == 0)
                    continue;
                const auto name =
                    (byHexId ? juce::String::toHexString (id) : effect->getStringAttribute ("name")) + ".png";
                // A new name starts at 0 slots. If a name occurs again, within a catalogue or
                // across two, the larger width wins: 1 and then 2 gives 2.
                auto& slots = entries[name];
                slots = juce::jmax (slots, effect->getIntAttribute ("slots", 1));
            }
    }
    return entries;
}

// A failed ASSERT leaves only this helper, not the test that called it.
void expectArchiveHolds (int archiveId, const std::map<juce::String, int>& expected)
{
    SCOPED_TRACE (archiveId);
    const auto archive = BinResManager::getZipFile (archiveId);
    ASSERT_NE (archive, nullptr);
    // With nothing expected, an empty archive would pass unnoticed.
    ASSERT_FALSE (expected.empty());

    std::map<juce::String, int> seen;
    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto name = archive->getEntry (i)->filename;
        const auto found = expected.find (name);
        // A stray entry is reported and skipped, so one run lists all of them.
        EXPECT_NE (found, expected.end()) << name << " belongs to no effect of this family";
        if (found == expected.end())
            continue;

        // The archive hands over ownership of the stream, so the pointer has to delete it.
        std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (i));
        ASSERT_NE (stream, nullptr) << name;
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);
        const auto picture = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (picture.isValid()) << name;
        EXPECT_EQ (picture.getHeight(), 96) << name;
        // One slot is 128 pixels wide, so a two-slot effect needs a picture of 256 by 96.
        EXPECT_EQ (picture.getWidth(), 128 * found->second) << name << ": a two-slot effect is twice as wide";
        EXPECT_TRUE (picture.hasAlphaChannel()) << name;
        EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << name << ": the corners show the block behind";
        seen[name] = found->second;
    }

    // The opposite direction: every expected name must have been met in the loop above.
    for (const auto& [name, slots] : expected)
        EXPECT_EQ (seen.count (name), 1u) << name << " has no picture";
}
} // namespace

TEST (EffectPictures, EveryClassicEffectHasItsPictureUnderItsName)
{
    // Both classic families share one archive, named by effect name.
    expectArchiveHolds (40, expectedEntries ({ 41, 43 }, false));
}

TEST (EffectPictures, EveryZxnEffectHasItsPictureUnderItsHexadecimalIdTwiceAsWideForTwoSlots)
{
    const auto expected = expectedEntries ({ 53 }, true);
    EXPECT_EQ (expected.count ("1000010.png"), 1u) << "lower case, no leading zeros";
    // Without at least one two-slot effect, the double width would go untested.
    EXPECT_GT (std::count_if (expected.begin(), expected.end(), [] (const auto& e) { return e.second == 2; }), 0);
    expectArchiveHolds (51, expected);
}

TEST (EffectPictures, ArchivesStaySmall)
{
    // Flat drawings as palette PNGs: a few kilobytes each at most.
    for (int id : { 40, 51 })
    {
        const auto archive = BinResManager::getZipFile (id);
        ASSERT_NE (archive, nullptr);
        ASSERT_GT (archive->getNumEntries(), 0);
        // An average over the whole archive, zip overhead included, so a single picture may be
        // larger. The integer division drops the fraction.
        EXPECT_LT (BinResManager::getStoredSize (id) / archive->getNumEntries(), 2000) << id;
    }
}

TEST (EffectPictures, EveryPictureDecodedWhenFirstDrawnEqualsThePictureDecodedAtOnce)
{
    for (int id : { 40, 51 })
    {
        SCOPED_TRACE (id);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (BinResManager::getResourceData (id, bytes));
        const auto archive = BinResManager::getZipFile (id);
        ASSERT_NE (archive, nullptr);
        cmn::PictureArchive pictures (bytes);

        for (int i = 0; i < archive->getNumEntries(); ++i)
        {
            const auto name = archive->getEntry (i)->filename;
            std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (i));
            ASSERT_NE (stream, nullptr) << name;
            juce::MemoryBlock png;
            stream->readIntoMemoryBlock (png);
            const auto eager = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
            const auto lazy = pictures.getPicture (name);

            ASSERT_TRUE (lazy.isValid()) << name;
            // Format and size must agree first, because the comparison below reads both images
            // with the same row length.
            ASSERT_EQ (lazy.getFormat(), eager.getFormat()) << name;
            ASSERT_EQ (lazy.getBounds(), eager.getBounds()) << name;

            const juce::Image::BitmapData a (lazy, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (eager, juce::Image::BitmapData::readOnly);
            // Goes row by row because rows may end in padding, whose bytes are not part of the
            // picture.
            for (int y = 0; y < eager.getHeight(); ++y)
                ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y),
                                        (size_t)(eager.getWidth() * b.pixelStride)),
                           0)
                    << name << " row " << y;
        }

        // Each entry was requested once, so exactly that many pictures must have been decoded.
        EXPECT_EQ (pictures.getNumDecoded(), archive->getNumEntries());
    }
}
