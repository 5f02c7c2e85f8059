/*
 * Checks the checksum and hex helpers, the tap tempo counter, the string cipher, the drawing
 * helpers and the choice of system font, mostly against fixed numbers. The counter tests move time
 * by hand through FakeClock, so they need no waiting. Two cipher tests pack a block themselves and
 * run juce::BlowFish on it, which pins the byte order as well as the key handling. The last test
 * changes the global default look and feel and has to clear it again.
 */
#include "cmn/app/SystemUIFont.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/shared/PlimBpmCounter.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/shared/PlimHashUtils.h"
#include "zoom/shared/PlimStringEncryptor.h"

#include <gtest/gtest.h>

//==============================================================================
TEST (PlimHashUtils, Crc32IsTheMpeg2Variant)
{
    // The nine digits are the customary check input for CRC variants. Empty and null input both
    // return the start value, null even with a length of 5.
    EXPECT_EQ (PlimHashUtils::crc32 ("123456789", 9), 0x0376E6E7u);
    EXPECT_EQ (PlimHashUtils::crc32 ("", 0), 0xFFFFFFFFu);
    EXPECT_EQ (PlimHashUtils::crc32 (nullptr, 5), 0xFFFFFFFFu);

    // Reference values from a bit-by-bit implementation of the same parameters.
    const juce::uint8 zeros[4] = {};
    const juce::uint8 ones[1] = { 0xFF };
    EXPECT_EQ (PlimHashUtils::crc32 (zeros, 4), 0xC704DD7Bu);
    // The byte cancels the top byte of the start value, so the table index is 0 and only the shift
    // by eight bits remains: 0xFFFFFF00.
    EXPECT_EQ (PlimHashUtils::crc32 (ones, 1), 0xFFFFFF00u);
}

TEST (PlimHashUtils, HexStringsArePaddedLowerCase)
{
    // Eight digits are a minimum, not a limit: 255 is padded, 0x123456789a keeps its ten digits,
    // and negative values show all sixteen of their 64-bit form.
    const std::pair<juce::int64, const char*> cases[] = {
        { 0x1e000010, "0x1e000010" },
        { 255, "0x000000ff" },
        { 0, "0x00000000" },
        { -1, "0xffffffffffffffff" },
        { (juce::int64) (juce::int32)0x80000010, "0xffffffff80000010" }, // a 32-bit id widened with its sign
        { 0x123456789aLL, "0x123456789a" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (PlimHashUtils::toHexString (value), juce::String (text));
}

//==============================================================================
namespace
{
// A clock in milliseconds that moves only when a test changes now. The function from get()
// captures this, so the FakeClock must stay in place and outlive the counter; the tests declare it
// first for that reason.
struct FakeClock
{
    double now = 10000.0;
    PlimBpmCounter::Clock get()
    {
        return [this] { return now; };
    }
};
} // namespace

TEST (PlimBpmCounter, ThirdTapOfHalfSecondsGives120)
{
    FakeClock clock;
    PlimBpmCounter counter (90.0, clock.get());

    // The first interval runs from the counter's construction, so three taps make three intervals.
    // Until the third, tap() returns the starting tempo; then 60000 / 500 = 120.
    clock.now += 500.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 90.0);
    clock.now += 500.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 90.0);
    clock.now += 500.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
}

TEST (PlimBpmCounter, AveragesTheTemposNotTheIntervals)
{
    FakeClock clock;
    PlimBpmCounter counter (100.0, clock.get());

    for (double interval : { 500.0, 1000.0, 250.0 })
    {
        clock.now += interval;
        counter.tap();
    }

    // The tempos 120, 60 and 240 average 140. Averaging the intervals first would give 60000 /
    // 583.3, about 102.9.
    EXPECT_DOUBLE_EQ (counter.getBpm(), (120.0 + 60.0 + 240.0) / 3.0);
}

TEST (PlimBpmCounter, LongPauseStartsANewSeries)
{
    FakeClock clock;
    PlimBpmCounter counter (90.0, clock.get());

    for (int i = 0; i < 3; ++i)
    {
        clock.now += 500.0;
        counter.tap();
    }
    ASSERT_DOUBLE_EQ (counter.getBpm(), 120.0);

    // The tap after the pause drops the old intervals but keeps showing 120. It only marks the
    // start of the new series, so three more taps are needed before 60000 / 400 = 150 appears.
    clock.now += 3000.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
    EXPECT_EQ (counter.getNumIntervals(), 0);
    clock.now += 400.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
    clock.now += 400.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
    clock.now += 400.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 150.0);
}

TEST (PlimBpmCounter, KeepsAtMostTwentyIntervalsAfterAveragingTwentyOne)
{
    FakeClock clock;
    PlimBpmCounter counter (90.0, clock.get());

    // One interval of 1000 ms first, then twenty of 500 ms: the 21-interval average still sees the first.
    clock.now += 1000.0;
    counter.tap();
    for (int i = 0; i < 20; ++i)
    {
        clock.now += 500.0;
        counter.tap();
    }

    // The 21st tap averages before it drops the oldest interval: (60 + 2400) / 21 is about 117.1,
    // while 20 intervals remain stored.
    EXPECT_DOUBLE_EQ (counter.getBpm(), (60.0 + 20 * 120.0) / 21.0);
    EXPECT_EQ (counter.getNumIntervals(), 20);

    // The 1000 ms interval is gone by now, so the next average sees only 500 ms ones and gives
    // exactly 120.
    clock.now += 500.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
    EXPECT_EQ (counter.getNumIntervals(), 20);
}

TEST (PlimBpmCounter, TapsWithinOneMillisecondAreIgnored)
{
    FakeClock clock;
    PlimBpmCounter counter (90.0, clock.get());

    for (int i = 0; i < 3; ++i)
    {
        clock.now += 500.0;
        counter.tap();
        // Taken as an interval, half a millisecond would mean 120000 beats per minute and spoil
        // the average.
        clock.now += 0.5;
        const auto bpm = counter.tap(); // a bounce of the same tap
        EXPECT_TRUE (std::isfinite (bpm));
        // Puts the clock back so that real taps stay exactly 500 ms apart. The final 120 also
        // shows that an ignored tap does not become the start of the next interval, which would
        // then be 499.5 ms.
        clock.now -= 0.5;
    }

    EXPECT_DOUBLE_EQ (counter.getBpm(), 120.0);
    EXPECT_EQ (counter.getNumIntervals(), 3);
}

TEST (PlimBpmCounter, ResetForgetsTheSeries)
{
    FakeClock clock;
    PlimBpmCounter counter (90.0, clock.get());

    for (int i = 0; i < 2; ++i)
    {
        clock.now += 500.0;
        counter.tap();
    }

    clock.now += 100.0;
    // Without the reset the next tap would be the third interval, 600 ms long, and return (120 +
    // 120 + 100) / 3, about 113.3. With it the given 140 stands until a new series is long enough.
    counter.reset (140.0);
    EXPECT_EQ (counter.getNumIntervals(), 0);
    clock.now += 500.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 140.0);
}

//==============================================================================
TEST (PlimStringEncryptor, OutputLengthFollowsTheBlocks)
{
    const PlimStringEncryptor encryptor (PlimStringEncryptor::getCredentialKey());
    // A block is eight bytes and each byte becomes two hex digits. Eight letters fill one block
    // with no extra block for padding; the ninth opens a second, hence 32 digits.
    const std::pair<const char*, int> cases[] = { { "abcde", 16 }, { "abcdefgh", 16 }, { "abcdefghi", 32 } };

    for (const auto& [text, digits] : cases)
    {
        const auto hex = encryptor.encrypt (text);
        EXPECT_EQ (hex.length(), digits) << text;
        EXPECT_TRUE (hex.containsOnly ("0123456789abcdef")) << hex;
        EXPECT_EQ (encryptor.decrypt (hex), juce::String (text));
    }

    // Empty text produces no block at all, so the result is empty rather than sixteen digits of
    // padding.
    EXPECT_EQ (encryptor.encrypt ({}), juce::String());
}

TEST (PlimStringEncryptor, RoundTripsMultiByteText)
{
    const PlimStringEncryptor encryptor (PlimStringEncryptor::getCredentialKey());
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it, and "e" is one. The characters take one to four bytes in UTF-8.
    const auto text = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                            "e \xe2\x82\xac \xf0\x9f\x8e\xb8"));
    const auto hex = encryptor.encrypt (text);

    EXPECT_EQ (hex.length() % 16, 0);
    EXPECT_EQ (encryptor.decrypt (hex), text);
    // Encryption writes lower case, but decryption has to accept upper case digits too.
    EXPECT_EQ (encryptor.decrypt (hex.toUpperCase()), text);
}

TEST (PlimStringEncryptor, CipherIsKeyedAndMatchesBlowFishLittleEndianBlocks)
{
    // The keys differ only in their first letter, so the unequal results show that the key takes
    // part in the cipher.
    const PlimStringEncryptor a ("Kestrum");
    const PlimStringEncryptor b ("Zestrum");
    EXPECT_NE (a.encrypt ("secret"), b.encrypt ("secret"));

    // One block by hand: the halves are the block's first and last four bytes, little-endian.
    juce::BlowFish reference ("Kestrum", 7);
    // The first letter sits in the lowest byte, so left is 0x64636261. The three upper bytes of
    // right stay zero, which is how the encryptor has to fill up a short block.
    juce::uint32 left = 'a' | ('b' << 8) | ('c' << 16) | ('d' << 24), right = 'e';
    reference.encrypt (left, right);
    // Writes each half from its lowest byte upwards, two digits a byte, undoing the packing above.
    const auto expected = juce::String::formatted ("%02x%02x%02x%02x%02x%02x%02x%02x", left & 0xff, (left >> 8) & 0xff,
                                                   (left >> 16) & 0xff, left >> 24, right & 0xff, (right >> 8) & 0xff,
                                                   (right >> 16) & 0xff, right >> 24);
    EXPECT_EQ (a.encrypt ("abcde"), expected);
}

TEST (PlimStringEncryptor, MalformedInputDecryptsToNothing)
{
    const PlimStringEncryptor encryptor (PlimStringEncryptor::getCredentialKey());
    // Four letters fit one block, so this is 16 digits long and the cases below can break one
    // property at a time.
    const auto good = encryptor.encrypt ("user");

    // The first four cases have a wrong length (0, 3, 15 and 17 digits). The last three keep 16
    // characters, so only the check for hex digits can reject them.
    const juce::String cases[] = {
        "",
        "abc",
        good.substring (0, 15),
        good + "0",
        "zzzzzzzzzzzzzzzz", // not hexadecimal
        good.replaceSection (3, 1, "g"),
        "0x" + good.substring (2), // a prefix is not part of the format
    };

    for (const auto& hex : cases)
        EXPECT_EQ (encryptor.decrypt (hex), juce::String()) << hex;
}

TEST (PlimStringEncryptor, GarbageThatIsNotUtf8AfterDecryptionGivesNothing)
{
    const PlimStringEncryptor encryptor ("Kestrum");

    // Encrypt bytes that are not UTF-8, so that decrypting them yields exactly those bytes.
    juce::MemoryBlock block ("\xff\xfe\x80\x81\xc3\x28\xa0\xa1", 8);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // The cast comes before the shift because the top byte is 0x81, and shifting that by 24 as a
    // signed int would run into the sign bit.
    juce::uint32 left = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | ((juce::uint32)bytes[3] << 24);
    juce::uint32 right = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((juce::uint32)bytes[7] << 24);
    juce::BlowFish ("Kestrum", 7).encrypt (left, right);
    const auto hex = juce::String::formatted ("%02x%02x%02x%02x%02x%02x%02x%02x", left & 0xff, (left >> 8) & 0xff,
                                              (left >> 16) & 0xff, left >> 24, right & 0xff, (right >> 8) & 0xff,
                                              (right >> 16) & 0xff, right >> 24);

    // The hex is well formed and the key is right, so only the check of the decrypted bytes can
    // reject it: 0xff never occurs in UTF-8.
    EXPECT_EQ (encryptor.decrypt (hex), juce::String());

    // Values written with another key read as nothing or as other text, never crash.
    const PlimStringEncryptor other ("Zestrum");
    for (int i = 0; i < 200; ++i)
        other.decrypt (encryptor.encrypt ("credential " + juce::String (i)));
}

TEST (PlimStringEncryptor, CredentialKeyIsTheBuildSetting)
{
    const auto key = PlimStringEncryptor::getCredentialKey();
    EXPECT_TRUE (key.isNotEmpty());
    EXPECT_TRUE (key.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // KZ_TEST_CREDENTIAL_KEY is a macro that has to be defined as a string when this file is
    // compiled, and it must equal the key the encryptor was built with.
    EXPECT_EQ (key, juce::String (KZ_TEST_CREDENTIAL_KEY));
}

//==============================================================================
namespace
{
// Counts the points where the path starts anew; lines, curves and closing elements do not add to
// the number.
int countSubPaths (const juce::Path& path)
{
    int count = 0;
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++count;
    return count;
}
} // namespace

TEST (PlimDrawUtils, NoteSymbols)
{
    struct Case
    {
        int division, subPaths;
        bool filled;
    };
    // Divisions 1 and 2 are outlines, the rest are filled. From 8 on each doubling adds one
    // subpath, so 8 has 3 and 64 has 6.
    const Case cases[] = { { 1, 1, false }, { 2, 2, false }, { 4, 2, true }, { 8, 3, true },
                           { 16, 4, true }, { 32, 5, true }, { 64, 6, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.division);
        juce::DrawablePath note;
        PlimDrawUtils::createNotePath (note, c.division, juce::Colours::red, 1.5f);
        EXPECT_EQ (countSubPaths (note.getPath()), c.subPaths);

        // A note is either filled without a stroke or stroked without a fill. The 1.5 thickness
        // passed in therefore shows only on the outlined ones.
        if (c.filled)
        {
            EXPECT_EQ (note.getFill().colour, juce::Colours::red);
            EXPECT_EQ (note.getStrokeType().getStrokeThickness(), 0.0f);
        }
        else
        {
            EXPECT_TRUE (note.getFill().isInvisible());
            EXPECT_EQ (note.getStrokeFill().colour, juce::Colours::red);
            EXPECT_EQ (note.getStrokeType().getStrokeThickness(), 1.5f);
        }

        const auto bounds = note.getPath().getBounds();
        EXPECT_GE (bounds.getX(), -0.01f);
        EXPECT_NEAR (bounds.getBottom(), 36.0f, 0.1f); // the head reaches 29 + 7
        EXPECT_LE (bounds.getRight(), 16.0f);
    }
}

TEST (PlimDrawUtils, FittedAreaKeepsTheAspectRatioCentred)
{
    using R = juce::Rectangle<float>;
    // The smaller of the two scales wins and the spare room is halved. A 10 by 10 source in 40 by
    // 20 scales by 2, not 4, and starts at x = (40 - 20) / 2 = 10.
    EXPECT_EQ (PlimDrawUtils::getFittedArea (100.0f, 50.0f, { 0, 0, 100, 100 }), R (0.0f, 25.0f, 100.0f, 50.0f));
    EXPECT_EQ (PlimDrawUtils::getFittedArea (50.0f, 100.0f, { 10, 20, 100, 100 }), R (35.0f, 20.0f, 50.0f, 100.0f));
    EXPECT_EQ (PlimDrawUtils::getFittedArea (10.0f, 10.0f, { 0, 0, 40, 20 }), R (10.0f, 0.0f, 20.0f, 20.0f));
    // An area without width and a source without width both give an empty rectangle.
    EXPECT_TRUE (PlimDrawUtils::getFittedArea (10.0f, 10.0f, { 0, 0, 0, 20 }).isEmpty());
    EXPECT_TRUE (PlimDrawUtils::getFittedArea (0.0f, 10.0f, { 0, 0, 20, 20 }).isEmpty());
}

TEST (PlimDrawUtils, DrawImageFittedFillsOnlyTheCentredTarget)
{
    juce::Image source (juce::Image::ARGB, 20, 10, true);
    source.clear (source.getBounds(), juce::Colours::red);

    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so its drawing is complete
        // by then.
        juce::Graphics g (canvas);
        PlimDrawUtils::drawImageFitted (g, source, { 0, 0, 40, 40 });
        PlimDrawUtils::drawImageFitted (g, {}, { 0, 0, 40, 40 }); // nothing for a null image
        PlimDrawUtils::drawDrawableFitted (g, nullptr, { 0, 0, 40, 40 }, 1.0f);
    }

    // The 20 by 10 image doubles to 40 by 20 and covers rows 10 to 29. Row 11 is therefore red,
    // while rows 5 and 35 stay transparent.
    EXPECT_EQ (canvas.getPixelAt (20, 20), juce::Colours::red);
    EXPECT_EQ (canvas.getPixelAt (20, 5).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (20, 11), juce::Colours::red);
    EXPECT_EQ (canvas.getPixelAt (20, 35).getAlpha(), 0);
}

TEST (PlimDrawUtils, PanelAndIndicatorColours)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;
    // The light theme's panel is its own window background, whereas the dark theme has a separate
    // fixed colour.
    EXPECT_EQ (PlimDrawUtils::getPanelColour (light), light.windowBackgroundColour);
    EXPECT_EQ (PlimDrawUtils::getPanelColour (dark), juce::Colour (0xFF7D848C));
    EXPECT_EQ (PlimDrawUtils::getDarkPanelColour(), juce::Colour (0xFF121519));

    // Without the application object the setting's default (warm) applies.
    juce::Colour bright, dim;
    PlimDrawUtils::getIndicatorColours (bright, dim);
    EXPECT_EQ (bright, juce::Colour (0xFFEEE8AA));
    EXPECT_EQ (dim, juce::Colour (0xFFBDB76B));
}

//==============================================================================
TEST (SystemUIFont, ChoiceOfFaceAndHeight)
{
    juce::String face;
    int height = 0;

    // A negative size loses its sign and anything below 12 is raised to 12, so -9 gives 12 and -15
    // gives 15. Segoe UI is preferred to Tahoma, and both to the face passed in, if the list of
    // installed fonts has them.
    cmn::chooseSystemUIFont ("Ubuntu", -9, { "Ubuntu", "Tahoma", "Segoe UI" }, face, height);
    EXPECT_EQ (face, "Segoe UI");
    EXPECT_EQ (height, 12);

    cmn::chooseSystemUIFont ("Ubuntu", -15, { "Ubuntu", "Tahoma" }, face, height);
    EXPECT_EQ (face, "Tahoma");
    EXPECT_EQ (height, 15);

    cmn::chooseSystemUIFont ("Ubuntu", 14, { "Ubuntu" }, face, height);
    EXPECT_EQ (face, "Ubuntu");
    EXPECT_EQ (height, 14);

    // With no face, no size and no fonts to choose from, a usable result must still come out.
    cmn::chooseSystemUIFont ("", 0, {}, face, height);
    EXPECT_EQ (face, "MS Sans Serif");
    EXPECT_EQ (height, 12);

    // This asks the running system, so only what holds on every machine is checked: some face and
    // the minimum height.
    getSystemUIFont (face, height);
    EXPECT_TRUE (face.isNotEmpty());
    EXPECT_GE (height, 12);
}

TEST (SystemUIFont, WidthUnitsFollowTheBaseFont)
{
    cmn::StandardLookAndFeel light;
    // widthUnits() takes no theme and works from the default one, so light must be installed
    // before the calls.
    juce::LookAndFeel::setDefaultLookAndFeel (&light);
    const auto w = light.letterWidthUnit;
    EXPECT_EQ (cmn::widthUnits (1.0f), w);
    EXPECT_EQ (cmn::widthUnits (10.0f), w * 10);
    EXPECT_EQ (cmn::widthUnits (0.0f), 0);
    // light is a local object, so the default is cleared before it goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
