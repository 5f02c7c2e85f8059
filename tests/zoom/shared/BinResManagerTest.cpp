/*
 * Checks the embedded resources, ids 1 to 157, and the drawables made from them. The first tests
 * read by id and pin the storage rule: a stored size equal to the uncompressed size means raw
 * bytes, and a different one means a zlib stream to inflate. The next ones check what the decoded
 * bytes hold: picture sizes, knob frames, icon structure and document formats. The recolouring
 * tests mostly work on small SVG documents written here, so their results do not depend on the
 * embedded icons. The button tests switch JUCE's global default look and feel, which has to be put
 * back afterwards.
 */
#include "cmn/core/BinResManager.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "ResourceTestHelpers.h"

#include <gtest/gtest.h>

using cmn::BinResManager;

namespace
{
// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failed read the test is marked as failed but carries on with whatever the block holds.
juce::MemoryBlock dataOf (int id)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (BinResManager::getResourceData (id, block)) << "id " << id;
    return block;
}

// Despite its class name, JUCE's compressor writes the zlib format unless told otherwise, which is
// the format the embedded resources have.
juce::MemoryBlock zlibOf (const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope matters: the compressor writes its last bytes to out when it is
        // destroyed. Reading out before that would give a cut-off stream.
        juce::GZIPCompressorOutputStream zip (out, 9);
        zip.write (data.getData(), data.getSize());
    }
    return out.getMemoryBlock();
}

// The ids stored raw. A new archive has to be added here, or the storage test will expect a zlib
// header on it.
bool isArchiveId (int id) { return id == 40 || id == 51 || id == 52; }
} // namespace

TEST (BinResManager, EveryIdResolvesAndDecodesToItsDeclaredSize)
{
    for (int id = 1; id <= 157; ++id)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (BinResManager::getResourcePointer (id), nullptr);
        const auto stored = BinResManager::getStoredSize (id);
        const auto full = BinResManager::getUncompressedSize (id);
        ASSERT_GT (stored, 0);
        ASSERT_GT (full, 0);

        // The block starts with 24 bytes of other content, so a reader that appended instead of
        // replacing would end up with full + 24 bytes and fail the size check.
        juce::MemoryBlock block ("stale bytes that must go", 24);
        ASSERT_TRUE (BinResManager::getResourceData (id, block));
        EXPECT_EQ ((int)block.getSize(), full);
    }
}

TEST (BinResManager, ArchivesAreStoredRawAndEverythingElseAsOneZlibStream)
{
    for (int id = 1; id <= 157; ++id)
    {
        SCOPED_TRACE (id);
        // Unsigned bytes keep values above 0x7F positive, which the header arithmetic below needs.
        const auto* bytes = static_cast<const juce::uint8*> (BinResManager::getResourcePointer (id));
        const auto stored = BinResManager::getStoredSize (id);
        const auto full = BinResManager::getUncompressedSize (id);

        if (isArchiveId (id))
        {
            EXPECT_EQ (stored, full);
            // Zip records begin with the letters PK, so finding them at offset 0 shows that the
            // archive is not wrapped in a zlib stream.
            EXPECT_EQ (bytes[0], 'P');
            EXPECT_EQ (bytes[1], 'K');
        }
        else
        {
            // Equal sizes would make the reader take the zlib stream for the resource itself.
            EXPECT_NE (stored, full);
            EXPECT_EQ (bytes[0], 0x78); // zlib header, deflate with a 32 KB window
            // The first two bytes of a zlib stream, read as one big-endian number, are a multiple
            // of 31. For example 0x78 0xDA is 30938, which is 998 * 31.
            EXPECT_EQ (((bytes[0] << 8) | bytes[1]) % 31, 0);
        }
    }
}

// Compression makes these three pictures bigger, yet they are not stored raw: only the archives
// are. The reader must therefore test whether the sizes differ, not whether the stored size is the
// smaller one.
TEST (BinResManager, SmallPicturesStayCompressedThoughLarger)
{
    for (int id : { 55, 56, 57 })
    {
        SCOPED_TRACE (id);
        EXPECT_GT (BinResManager::getStoredSize (id), BinResManager::getUncompressedSize (id));
        juce::Image image;
        BinResManager::getImage (image, id);
        EXPECT_TRUE (image.isValid());
    }
}

TEST (BinResManager, IdsOutsideTheTableGiveEmptyAnswers)
{
    // Covers both neighbours of the valid range, a negative id and the smallest int. For that last
    // one, an index worked out as id - 1 before the range check would overflow.
    for (int id : { 0, 158, -1, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (BinResManager::getResourcePointer (id), nullptr);
        // A missing id answers -1, which cannot be mistaken for a real size.
        EXPECT_EQ (BinResManager::getStoredSize (id), -1);
        EXPECT_EQ (BinResManager::getUncompressedSize (id), -1);

        juce::MemoryBlock block ("keep", 4);
        // Only the false result is fixed here. What the block holds after a failed read is left
        // open, so callers have to look at the return value.
        EXPECT_FALSE (BinResManager::getResourceData (id, block));
        EXPECT_EQ (BinResManager::getString (id), juce::String());

        // The image starts out valid, so the check below proves that getImage clears it for an
        // unknown id instead of leaving the old picture in place.
        juce::Image image (juce::Image::ARGB, 2, 2, true);
        BinResManager::getImage (image, id);
        EXPECT_FALSE (image.isValid());

        EXPECT_EQ (BinResManager::getSvg (id), nullptr);
        EXPECT_EQ (BinResManager::getZipFile (id), nullptr);
        EXPECT_EQ (BinResManager::getDrawable (id, 1.0f), nullptr);
        EXPECT_EQ (BinResManager::getColouredDrawable (id, juce::Colours::red), nullptr);
    }
}

// decodeStored takes the bytes, their stored size, the declared size and the output block. The two
// sizes alone choose between copying and inflating, so each case below picks its sizes to reach
// one of those paths.
TEST (BinResManager, DecodingRule)
{
    const juce::MemoryBlock original ("an embedded resource, stored compressed", 39);
    const auto compressed = zlibOf (original);
    // With equal sizes decodeStored would copy the compressed bytes, and the inflating path would
    // not be tested at all.
    ASSERT_NE (compressed.getSize(), original.getSize());

    // Inflates to exactly the declared size, and the block ends there.
    juce::MemoryBlock block (4096, true);
    // The block begins with 4096 zero bytes and must shrink to 39. Comparing blocks compares their
    // sizes too, so leftover bytes would show up.
    ASSERT_TRUE (
        BinResManager::decodeStored (compressed.getData(), (int)compressed.getSize(), (int)original.getSize(), block));
    EXPECT_EQ (block, original);

    // A stream that gives fewer bytes than declared fails.
    EXPECT_FALSE (BinResManager::decodeStored (compressed.getData(), (int)compressed.getSize(),
                                               (int)original.getSize() + 1, block));

    // Equal sizes: the stored bytes are the resource itself.
    ASSERT_TRUE (
        BinResManager::decodeStored (original.getData(), (int)original.getSize(), (int)original.getSize(), block));
    EXPECT_EQ (block, original);

    // Bytes that are not a zlib stream fail instead of yielding garbage.
    const char garbage[] = "definitely not zlib data";
    // 10 and 40 differ, so the inflating path is taken. The first byte, 'd', is 0x64; its low four
    // bits are 4, where a zlib header needs 8 for deflate.
    EXPECT_FALSE (BinResManager::decodeStored (garbage, 10, 40, block));
    // A null pointer has to be refused even when the sizes given with it are positive.
    EXPECT_FALSE (BinResManager::decodeStored (nullptr, 10, 40, block));
}

TEST (BinResManager, IdenticalResourcesAreSeparateCopiesOfTheSameBytes)
{
    // Each pair holds two ids with the same content. Both stay in the table with storage of their
    // own, so neither id may be dropped or pointed at the other's bytes.
    const std::pair<int, int> pairs[] = { { 1, 9 },    { 5, 125 }, { 6, 129 },   { 7, 131 },  { 35, 151 },
                                          { 39, 153 }, { 60, 68 }, { 101, 120 }, { 112, 127 } };

    for (const auto& [a, b] : pairs)
    {
        SCOPED_TRACE (juce::String (a) + " = " + juce::String (b));
        EXPECT_NE (BinResManager::getResourcePointer (a), BinResManager::getResourcePointer (b));
        EXPECT_EQ (dataOf (a), dataOf (b));
    }

    // A counter-check: two ids with different content must compare unequal, or the equalities
    // above would prove little.
    EXPECT_NE (dataOf (2), dataOf (3));
}

TEST (BinResManager, PicturesHaveTheirSizes)
{
    struct Size
    {
        // first and last are both included in the range. A width of -1 means that the width is not
        // checked, only the height.
        int first, last, width, height;
    };
    // The first row is the knob strip: 6731 is 127 frames of 53 pixels.
    const Size sizes[] = { { 54, 54, 53, 6731 },  { 55, 56, 20, 20 }, { 57, 57, 40, 60 },  { 58, 59, 194, 100 },
                           { 60, 60, 128, 128 },  { 61, 61, 96, 96 }, { 65, 66, 96, 96 },  { 68, 68, 128, 128 },
                           { 69, 69, 1600, 260 }, { 72, 86, -1, 80 }, { 87, 98, 620, 360 } };

    for (const auto& size : sizes)
    {
        for (int id = size.first; id <= size.last; ++id)
        {
            SCOPED_TRACE (id);
            juce::Image image;
            BinResManager::getImage (image, id);
            ASSERT_TRUE (image.isValid());
            if (size.width > 0)
            {
                EXPECT_EQ (image.getWidth(), size.width);
            }
            EXPECT_EQ (image.getHeight(), size.height);
        }
    }

    // For these pictures only successful decoding is required, so their dimensions can change
    // without failing this test.
    for (int id : { 62, 63, 64, 67, 70, 71 })
    {
        juce::Image image;
        BinResManager::getImage (image, id);
        EXPECT_TRUE (image.isValid()) << id;
    }
}

// The strip holds 127 square frames of 53 pixels, one below the other. Frame n starts at row n *
// 53, so the last one, 126, covers rows 6678 to 6730.
TEST (BinResManager, KnobStripRunsFromMinimumToMaximum)
{
    juce::Image strip;
    BinResManager::getImage (strip, 54);
    ASSERT_EQ (strip.getHeight(), 127 * 53);

    // The value arc is drawn in the accent colour: absent in the first frame, longest in the last.
    auto accentPixels = [&strip] (int frame)
    {
        int count = 0;
        for (int y = 0; y < 53; ++y)
            for (int x = 0; x < 53; ++x)
            {
                const auto c = strip.getPixelAt (x, frame * 53 + y);
                // Counts pixels that are nearly opaque, strongly blue and low in red. 0xFF1E90FF,
                // with red 30 and blue 255, would count; white and greys would not, because their
                // red equals their blue.
                if (c.getAlpha() > 200 && c.getBlue() > 150 && c.getRed() < 80)
                    ++count;
            }
        return count;
    };

    EXPECT_EQ (accentPixels (0), 0);
    // Comparing frames far apart checks the direction of growth without fixing pixel counts, which
    // would change with any redrawing of the knob.
    EXPECT_LT (accentPixels (30), accentPixels (90));
    EXPECT_LT (accentPixels (90), accentPixels (126));
}

TEST (BinResManager, SvgOnlyForSvgDocuments)
{
    for (int id : kz::test::svgResourceIds())
    {
        auto svg = BinResManager::getSvg (id);
        ASSERT_NE (svg, nullptr) << id;
        EXPECT_TRUE (svg->hasTagName ("svg"));
    }

    // Being well-formed XML is not enough: 41 and 44 parse, but their roots are effects and
    // desc_list. The other ids are an archive, a JSON document, two pictures and a page.
    for (int id : { 40, 41, 44, 48, 54, 57, 157 })
        EXPECT_EQ (BinResManager::getSvg (id), nullptr) << id;
}

TEST (BinResManager, IconsFollowTheRecolouringConventions)
{
    // These icons have colours of their own, so the fill check below skips them.
    const auto pictures = juce::Array<int>{ 16, 116, 156 };
    // These icons have no viewBox, unlike the rest, which share one 512 by 512 coordinate space.
    const auto notes = juce::Array<int>{ 147, 148, 149 };

    for (int id : kz::test::svgResourceIds())
    {
        SCOPED_TRACE (id);
        auto svg = BinResManager::getSvg (id);
        ASSERT_NE (svg, nullptr);

        if (notes.contains (id))
            EXPECT_FALSE (svg->hasAttribute ("viewBox"));
        else
            EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 512 512");

        EXPECT_GT (svg->getNumChildElements(), 0);

        for (auto* child : svg->getChildIterator())
        {
            // The recolouring tests cover direct children only, so a group would put its shapes
            // outside what they check.
            EXPECT_FALSE (child->hasTagName ("g")) << "shapes must be direct children";

            if (! pictures.contains (id))
            {
                const auto fill = child->getStringAttribute ("fill");
                // Missing, empty and exactly "#000000" are the fills that recolouring replaces,
                // and "none" stays unpainted. Any other value would keep its colour in every
                // theme. The comparison is textual, so "#000" or "black" fails here too.
                EXPECT_TRUE (fill.isEmpty() || fill == "#000000" || fill == "none") << fill;
            }
        }
    }
}

TEST (BinResManager, DocumentsHaveTheirFormats)
{
    for (int id : { 41, 42, 43, 53 })
    {
        auto xml = juce::parseXML (BinResManager::getString (id));
        ASSERT_NE (xml, nullptr) << id;
        EXPECT_TRUE (xml->hasTagName ("effects")) << id;
    }

    for (int id : { 44, 45, 46, 47 })
    {
        auto xml = juce::parseXML (BinResManager::getString (id));
        ASSERT_NE (xml, nullptr) << id;
        EXPECT_TRUE (xml->hasTagName ("desc_list")) << id;
    }

    for (int id : { 48, 49, 50 })
    {
        juce::var json;
        EXPECT_TRUE (juce::JSON::parse (BinResManager::getString (id), json).wasOk()) << id;
    }

    for (int id : { 40, 51, 52 })
        EXPECT_NE (BinResManager::getZipFile (id), nullptr) << id;

    const auto page = BinResManager::getString (157);
    EXPECT_TRUE (page.contains ("href=\"__URL_PLACEHOLDER__\""));
    EXPECT_TRUE (page.containsIgnoreCase ("internet connection"));
    EXPECT_TRUE (page.contains ("Kestrum online service"));
}

//==============================================================================
namespace
{
/** Direct children: no fill; empty fill; black fill; red fill with black stroke; "none" fill and stroke. */
std::unique_ptr<juce::XmlElement> recolourFixture()
{
    // The tests below address these shapes by position, 0 to 5, and expect six of them. The sixth,
    // black fill with a green stroke, shows that fill and stroke are decided separately.
    return juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
        <rect x="0" y="0" width="10" height="10"/>
        <rect x="10" y="0" width="10" height="10" fill=""/>
        <rect x="20" y="0" width="10" height="10" fill="#000000"/>
        <rect x="30" y="0" width="10" height="10" fill="#FF0000" stroke="#000000"/>
        <rect x="40" y="0" width="10" height="10" fill="none" stroke="none"/>
        <rect x="50" y="0" width="10" height="10" fill="#000000" stroke="#00FF00"/>
    </svg>)");
}

// Includes the alpha, so tests that care only about the hue set it to 255 before comparing. An
// absent fill has to be tested with isInvisible instead.
juce::Colour fillOf (juce::DrawableShape* shape) { return shape->getFill().colour; }

// Both conditions are needed, since a shape can have a stroke width while the paint of that stroke
// is invisible.
bool hasStroke (juce::DrawableShape* shape)
{
    return shape->getStrokeType().getStrokeThickness() > 0.0f && ! shape->getStrokeFill().isInvisible();
}
} // namespace

TEST (BinResManagerRecolour, OpaqueColourReplacesMissingEmptyAndBlackOnly)
{
    auto svg = recolourFixture();
    // The text of the document is kept so that any attribute written into the caller's copy shows
    // up as a difference afterwards.
    const auto before = svg->toString();
    auto drawable = BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (0xFF1E90FF));
    ASSERT_NE (drawable, nullptr);
    EXPECT_EQ (svg->toString(), before) << "the caller's document must not change";

    const auto shapes = kz::test::shapesOf (*drawable);
    ASSERT_EQ (shapes.size(), 6u);
    const juce::Colour blue (0xFF1E90FF);

    EXPECT_EQ (fillOf (shapes[0]), blue);
    EXPECT_EQ (fillOf (shapes[1]), blue);
    EXPECT_EQ (fillOf (shapes[2]), blue);
    EXPECT_EQ (fillOf (shapes[3]), juce::Colour (0xFFFF0000));
    EXPECT_TRUE (shapes[4]->getFill().isInvisible()); // "none" is a value of its own
    EXPECT_FALSE (hasStroke (shapes[4]));
    EXPECT_EQ (fillOf (shapes[5]), blue);

    EXPECT_EQ (shapes[0]->getStrokeFill().colour, blue);                      // missing stroke set
    EXPECT_EQ (shapes[3]->getStrokeFill().colour, blue);                      // black stroke replaced
    EXPECT_EQ (shapes[5]->getStrokeFill().colour, juce::Colour (0xFF00FF00)); // own colour kept

    // An opaque colour adds no fill-opacity.
    for (int i : { 0, 1, 2, 3, 5 })
        EXPECT_EQ (fillOf (shapes[(size_t)i]).getAlpha(), 255) << i;
}

// Alpha 0x80 is 128, and 128 / 255 turned back into a byte may land one off, hence the tolerance
// of 1. Shape 4 is left out because it has no fill to carry an alpha.
TEST (BinResManagerRecolour, TranslucentColourAddsFillOpacity)
{
    auto svg = recolourFixture();
    auto drawable = BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (0x801E90FF));
    ASSERT_NE (drawable, nullptr);
    const auto shapes = kz::test::shapesOf (*drawable);
    ASSERT_EQ (shapes.size(), 6u);

    // fill-opacity 128 / 255 (about 0.502) on every direct child, own colours included.
    for (int i : { 0, 1, 2, 3, 5 })
        EXPECT_NEAR (fillOf (shapes[(size_t)i]).getAlpha(), 128, 1) << i;

    EXPECT_EQ (fillOf (shapes[0]).withAlpha ((juce::uint8)255), juce::Colour (0xFF1E90FF));
}

// 0x00000000 acts as a marker for "do not recolour", not as a colour with zero opacity: shape 0
// stays opaque black and, unlike in the opaque case, gets no stroke.
TEST (BinResManagerRecolour, TransparentBlackLeavesTheIconAsItIs)
{
    auto svg = recolourFixture();
    auto drawable = BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (0x00000000));
    ASSERT_NE (drawable, nullptr);
    const auto shapes = kz::test::shapesOf (*drawable);
    ASSERT_EQ (shapes.size(), 6u);

    EXPECT_EQ (fillOf (shapes[0]), juce::Colours::black);
    EXPECT_FALSE (hasStroke (shapes[0]));
    EXPECT_EQ (fillOf (shapes[2]), juce::Colours::black);
    EXPECT_EQ (fillOf (shapes[3]), juce::Colour (0xFFFF0000));
    EXPECT_EQ (shapes[3]->getStrokeFill().colour, juce::Colours::black);
    EXPECT_EQ (shapes[5]->getStrokeFill().colour, juce::Colour (0xFF00FF00));
}

TEST (BinResManagerRecolour, NoDocumentGivesNoDrawable)
{
    EXPECT_EQ (BinResManager::createRecolouredDrawable (nullptr, juce::Colours::red), nullptr);
    EXPECT_EQ (BinResManager::createDrawable (nullptr, 0.5f), nullptr);
}

TEST (BinResManagerRecolour, CreateDrawableSetsOpacityOnlyBelowOne)
{
    auto svg = juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">
        <rect x="0" y="0" width="10" height="10"/><rect x="10" y="0" width="10" height="10" fill="#FF0000"/></svg>)");
    const auto before = svg->toString();

    auto opaque = BinResManager::createDrawable (svg.get(), 1.0f);
    ASSERT_NE (opaque, nullptr);
    for (auto* shape : kz::test::shapesOf (*opaque))
        EXPECT_EQ (fillOf (shape).getAlpha(), 255);

    auto half = BinResManager::createDrawable (svg.get(), 0.5f);
    ASSERT_NE (half, nullptr);
    const auto shapes = kz::test::shapesOf (*half);
    ASSERT_EQ (shapes.size(), 2u);
    // The tolerance accepts both 127 and 128 for an opacity of one half.
    for (auto* shape : shapes)
        EXPECT_NEAR (fillOf (shape).getAlpha(), 128, 1);

    EXPECT_EQ (fillOf (shapes[1]).withAlpha ((juce::uint8)255), juce::Colour (0xFFFF0000));
    EXPECT_EQ (svg->toString(), before);
}

TEST (BinResManagerRecolour, OpacityBecomesAnAlphaByte)
{
    // Neither truncating nor rounding opacity * 255 fits: 0.999 gives 254.7 but must become 255,
    // while 0.5 gives 127.5 and must become 127. Dropping the fraction after a factor just under
    // 256, such as 255.996, gives 255 and 127. Values outside 0 to 1 are clamped. NaN needs its
    // own care, as comparisons with it are false and converting it to an integer is undefined.
    const std::pair<float, int> cases[] = { { -1.0f, 0 },    { 0.0f, 0 },   { 0.5f, 127 }, { 0.75f, 191 },
                                            { 0.999f, 255 }, { 1.0f, 255 }, { 7.0f, 255 }, { std::nanf (""), 0 } };

    for (const auto& [opacity, alpha] : cases)
        EXPECT_EQ (BinResManager::opacityToAlpha (opacity), alpha) << opacity;
}

TEST (BinResManagerButtons, NormalUsesTheThemeTextAndOnTheAccentOrWhite)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    for (cmn::BaseLookAndFeel* theme :
         { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        // Has to come before the calls below: getDefaultTheme() is expected to follow the default
        // look and feel, and its colours are compared with those of this theme.
        juce::LookAndFeel::setDefaultLookAndFeel (theme);

        for (bool fixedOn : { false, true })
        {
            std::unique_ptr<juce::Drawable> d[8];
            // All eight outputs start non-null, so the null checks below prove that the six unused
            // states are cleared and not merely skipped.
            for (auto& p : d)
                p = std::make_unique<juce::DrawableRectangle>();

            BinResManager::getButtonDrawables (28, cmn::getDefaultTheme().textColour,
                                               cmn::getDefaultTheme().accentColour, d[0], d[1], d[2], d[3], d[4], d[5],
                                               d[6], d[7], 0.75f, fixedOn);

            ASSERT_NE (d[0], nullptr);
            ASSERT_NE (d[4], nullptr);
            for (int i : { 1, 2, 3, 5, 6, 7 })
                EXPECT_EQ (d[i], nullptr) << i;

            const auto normal = kz::test::shapesOf (*d[0]);
            const auto on = kz::test::shapesOf (*d[4]);
            ASSERT_FALSE (normal.empty());
            ASSERT_FALSE (on.empty());

            EXPECT_EQ (fillOf (normal[0]).withAlpha ((juce::uint8)255), theme->textColour);
            // An opacity of 0.75 becomes alpha 191, as in the table of the opacity test.
            EXPECT_NEAR (fillOf (normal[0]).getAlpha(), 191, 1);
            // fixedOn makes the "on" icon white whatever accent colour is passed in.
            EXPECT_EQ (fillOf (on[0]).withAlpha ((juce::uint8)255),
                       fixedOn ? juce::Colours::white : theme->accentColour);
        }
    }

    // The two themes live on this test's stack while the default is global, so it is reset before
    // they are destroyed. Null makes JUCE go back to its own default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (BinResManagerButtons, NonSvgIdLeavesAllEightUntouched)
{
    std::unique_ptr<juce::Drawable> d[8];
    juce::Drawable* before[8];
    for (int i = 0; i < 8; ++i)
    {
        d[i] = std::make_unique<juce::DrawableRectangle>();
        // Comparing addresses shows that an output was neither cleared nor replaced by an equal
        // object.
        before[i] = d[i].get();
    }

    // An XML document that is not SVG, a picture, a page and an id outside the table. A failed
    // call changes nothing, whereas a successful one resets the six unused outputs.
    for (int id : { 41, 54, 157, 0 })
    {
        BinResManager::getButtonDrawables (id, cmn::getDefaultTheme().textColour, cmn::getDefaultTheme().accentColour,
                                           d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], 1.0f, false);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (d[i].get(), before[i]) << "id " << id << " output " << i;
    }
}
