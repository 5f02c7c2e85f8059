/*
 * Feeds hand-written replies, pictures, texts and addresses straight to the static functions
 * behind the forum client, with no server or window involved. Reply texts first pass parseObject,
 * which decides whether they are acceptable JSON objects, and the resulting var goes to the parser
 * for that kind of reply. Those parsers fill their output arguments and return an empty string on
 * success or the text to show on failure. The remaining tests cover the picture checks, the patch
 * hash and the filter for addresses that may be opened.
 */
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimForumReplies.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
juce::var json (const juce::String& text)
{
    juce::var v;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE (PlimForumReplies::parseObject (text, v)) << text;
    return v;
}

struct RefusalCase
{
    const char* reply;
    const char* expected;
};

/** The case as test names and messages show it. */
void PrintTo (const RefusalCase& c, std::ostream* os) { *os << kz::test::testName (c.reply); }

class RefusalTexts : public ::testing::TestWithParam<RefusalCase>
{
};

// The parser looks at errors first, then error_description, then message, and falls back to a
// fixed text when none of them gives one.
TEST_P (RefusalTexts, ReadAsTheServiceWroteThem)
{
    EXPECT_EQ (PlimForumReplies::parseErrorReply (json (GetParam().reply)), juce::String (GetParam().expected));
}

// Entries of an errors array each end in a line break, while the values of an errors object are
// each followed by a space. An empty array still counts as errors, so the message beside it is
// ignored, but an empty errors text is passed over. A nested object inside the array adds an empty
// line, and a message that is the number 0 is not used.
INSTANTIATE_TEST_SUITE_P (
    Shapes, RefusalTexts,
    ::testing::Values (RefusalCase{ R"({"errors":["One","Two"]})", "One\r\nTwo\r\n" },
                       RefusalCase{ R"({"errors":{"name":"Taken"}})", "Taken " },
                       RefusalCase{ R"({"errors":[],"message":"ignored"})", "Unexpected server response" },
                       RefusalCase{ R"({"errors":"","error_description":"Bad grant"})", "Bad grant" },
                       RefusalCase{ R"({"error_description":"Bad grant","message":"later"})", "Bad grant" },
                       RefusalCase{ R"({"message":"Down"})", "Down" },
                       RefusalCase{ R"({"message":0})", "Unexpected server response" },
                       RefusalCase{ R"({"errors":[{"nested":1},"Plain"]})", "\r\nPlain\r\n" },
                       RefusalCase{ R"({})", "Unexpected server response" }));

TEST (ForumReplies, SignInNeedsUserIdAndBothTokensButNotScope)
{
    // The outputs start with a marker text, so a value the parser failed to write would show up.
    juce::String id = "old", access = "old", refresh = "old", scope = "old";

    EXPECT_EQ (PlimForumReplies::parseAuthReply (
                   json (R"({"user_id":" 7 ","access_token":"a","refresh_token":"r","scope":""})"), id, access, refresh,
                   scope),
               "");
    // The user id is trimmed, and an empty scope is accepted and written over the old one.
    EXPECT_EQ (id, "7");
    EXPECT_EQ (scope, "");

    // A refresh token of one space counts as missing. The reply is then read as a refusal, so its
    // message becomes the returned text.
    id = "kept";
    EXPECT_EQ (PlimForumReplies::parseAuthReply (
                   json (R"({"user_id":"7","access_token":"a","refresh_token":" ","message":"No"})"), id, access,
                   refresh, scope),
               "No");
    EXPECT_EQ (id, "kept") << "a refused reply changes nothing";
}

TEST (ForumReplies, UserInfoReadsNameAndPictureAddress)
{
    juce::String id, name, picture = "x";
    EXPECT_EQ (
        PlimForumReplies::parseUserInfo (
            json (R"({"user_id":"9","username":" Ann ","links":{"avatar":"https://a/p.png"}})"), id, name, picture),
        "");
    // The name keeps its spaces, unlike the user id in the sign-in reply.
    EXPECT_EQ (name, " Ann ");
    EXPECT_EQ (picture, "https://a/p.png");

    EXPECT_EQ (
        PlimForumReplies::parseUserInfo (json (R"({"user_id":"9","username":"Ann","links":[]})"), id, name, picture),
        "");
    // Links that are an array instead of an object are no failure; the picture address is just
    // cleared, so the one from the call before does not survive.
    EXPECT_EQ (picture, "");
    EXPECT_NE (PlimForumReplies::parseUserInfo (juce::var ("text"), id, name, picture), "");
}

TEST (ForumReplies, ThreadListsAttachmentsWithUsableIds)
{
    juce::String title, link;
    std::vector<std::shared_ptr<PlimAttachmentInfo>> list;
    // Only the third attachment has a usable id. "0" is not positive, "x12" does not start with a
    // number, and 99999999999 is beyond the int limit of 2147483647. "  +15abc" is read as 15:
    // leading spaces and a plus sign are skipped and reading stops at the first other character.
    // The download count "3 times" becomes 3 in the same way.
    const auto reply =
        json (R"({"thread":{"thread_title":"T","links":{"permalink":"https://f/t/1"},"first_post":{"attachments":[
        {"attachment_id":"0","filename":"a"},{"attachment_id":"x12","filename":"b"},
        {"attachment_id":"  +15abc","filename":"c.zg3n","attachment_download_count":"3 times"},
        {"attachment_id":99999999999,"filename":"d"}]}}})");

    ASSERT_EQ (PlimForumReplies::parseThreadReply (reply, title, link, list), "");
    EXPECT_EQ (title, "T");
    EXPECT_EQ (link, "https://f/t/1");
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0]->getId(), 15);
    EXPECT_EQ (list[0]->getFileName(), "c.zg3n");
    EXPECT_EQ (list[0]->getDownloadCount(), 3);

    // The list still holds the attachment from the first call, so this also shows that the parser
    // replaces its contents instead of adding to them. A missing title is accepted.
    EXPECT_EQ (PlimForumReplies::parseThreadReply (json (R"({"thread":{"links":{},"first_post":{"attachments":{}}}})"),
                                                   title, link, list),
               "");
    EXPECT_TRUE (list.empty()) << "attachments that are not an array give none";
    // Here links is a text and first_post has no attachments, so the reply counts as refused and
    // its message is returned.
    EXPECT_EQ (PlimForumReplies::parseThreadReply (
                   json (R"({"thread":{"links":"x","first_post":{}},"message":"Gone"})"), title, link, list),
               "Gone");
}

TEST (ForumReplies, RefusesWhatIsNotAShallowJsonObject)
{
    juce::var v;
    // Valid JSON is not enough: the reply parsers look up named properties, so the outermost value
    // has to be an object.
    EXPECT_FALSE (PlimForumReplies::parseObject ("[1,2]", v));
    EXPECT_FALSE (PlimForumReplies::parseObject ("<html>", v));
    EXPECT_FALSE (PlimForumReplies::parseObject ("", v));
    EXPECT_FALSE (PlimForumReplies::parseObject ("{\"a\":" + juce::String::repeatedString ("[", 100000), v))
        << "deep nesting is refused before the recursive reader sees it";
    // The number is above 9223372036854775807, the largest signed 64-bit value.
    EXPECT_FALSE (PlimForumReplies::parseObject ("{\"user_id\":12345678901234567890}", v))
        << "a number too long for the reader is refused, not wrapped";
    // The depth check has to follow quotes; counting brackets alone would refuse this flat object
    // because of the 500 inside its text.
    EXPECT_TRUE (PlimForumReplies::parseObject ("{\"a\":\"" + juce::String::repeatedString ("[", 500) + "\"}", v))
        << "brackets inside texts do not count";
}

TEST (ForumReplies, PicturesAreCheckedBeforeTheyAreDecoded)
{
    auto png = [] (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    };

    const auto small = png (96, 96);
    EXPECT_EQ (PlimForumReplies::decodeAvatar (small.getData(), small.getSize()).getWidth(), 96);

    // One pixel over the limit in width and only 4 high, so it is the length of a side that counts
    // and not the area.
    const auto wide = png (PlimForumReplies::maxAvatarSide + 1, 4);
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (wide.getData(), wide.getSize()).isValid());

    // A header that claims a huge picture is refused without decoding it.
    auto liar = small;
    // Byte 16 is the highest byte of the width in a PNG: 8 bytes of signature, 4 of chunk length
    // and 4 of chunk type come before it. Changing it turns the width from 96 into 2130706528.
    static_cast<juce::uint8*> (liar.getData())[16] = 0x7f;
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (liar.getData(), liar.getSize()).isValid());

    const char text[] = "not a picture";
    // sizeof counts the terminating zero too, so 14 bytes are passed.
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (text, sizeof (text)).isValid());

    // Damaged image data (its CRC no longer matches) fails to decode instead of crashing the decoder.
    auto damaged = small;
    auto* bytes = static_cast<char*> (damaged.getData());
    const auto* idat = std::search (bytes, bytes + damaged.getSize(), "IDAT", "IDAT" + 4);
    // Makes sure the chunk was found and that the byte changed next lies inside the block.
    ASSERT_LT (idat + 8, bytes + damaged.getSize());
    // Skips the 4 letters of the chunk type and the 2-byte zlib header, so the change hits the
    // compressed data itself. An XOR with a value other than zero is certain to alter the byte.
    bytes[idat - bytes + 6] ^= 0x55;
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (damaged.getData(), damaged.getSize()).isValid());

    // A JPEG decodes when it is whole, and fails without a crash when it is cut short.
    juce::Image photo (juce::Image::RGB, 64, 48, true);
    photo.clear (photo.getBounds(), juce::Colours::teal);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (photo, jpeg);
    EXPECT_EQ (PlimForumReplies::decodeAvatar (jpeg.getData(), jpeg.getDataSize()).getWidth(), 64);
    // The cut removes at least the end-of-image marker.
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (jpeg.getData(), jpeg.getDataSize() - 40).isValid());

    // GIFs are never handed to JUCE's reader, which is not safe with hostile data: not even a plain 1 x 1
    // one, nor one whose frame claims 65535 x 65535 or whose code size would overrun the decoder's tables.
    const auto gif = [] (juce::uint8 side, juce::uint8 codeSize = 2)
    {
        // Sizes in a GIF are stored low byte first. A side of 1 is written as 1, 0, while 0xff is
        // written twice and reads as 65535.
        const juce::uint8 high = side == 1 ? 0 : side;
        const juce::uint8 bytes[] = { 'G',      'I',  'F',  '8',  '9', 'a',  1,    0,    1,    0,
                                      0x80,     0,    0,                              // header, 2-colour table
                                      255,      255,  255,  0,    0,   0,             // the table
                                      '!',      0xf9, 4,    1,    0,   0,    0,    0, // transparency
                                      ',',      0,    0,    0,    0,   side, high, side, high, 0, // the frame
                                      codeSize, 2,    0x44, 0x01, 0,   ';' };
        return juce::MemoryBlock (bytes, sizeof (bytes));
    };
    const auto honestGif = gif (1);
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (honestGif.getData(), honestGif.getSize()).isValid());
    const auto liarGif = gif (0xff);
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (liarGif.getData(), liarGif.getSize()).isValid());

    // GIF codes are at most 12 bits long, so a starting size of 56 cannot occur in a valid file.
    const auto wideCodes = gif (1, 56);
    EXPECT_FALSE (PlimForumReplies::decodeAvatar (wideCodes.getData(), wideCodes.getSize()).isValid());
}

TEST (ForumReplies, PatchHashIsTheStringHash)
{
    // The hash starts at 0 and for each character is multiplied by 31 before the character's code
    // is added: 97, then 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354. The sum wraps at 32
    // bits, so the 3609181632 reached for the last text below becomes -685785664.
    EXPECT_EQ (PlimForumManager::hashText ("abc"), "96354");
    EXPECT_EQ (PlimForumManager::hashText (""), "0");
    // Values past 2^31 are written as negative numbers.
    EXPECT_EQ (PlimForumManager::hashText ("zzzzzz"), "-685785664");
}

TEST (ForumAddresses, OnlyTheForumsOwnPagesAreOpened)
{
    // Both http and https pass, and so do a port and a subdomain of the forum's host.
    for (const char* good : { "https://www.kestrum.example/forums/threads/1/", "http://www.kestrum.example/x",
                              "https://sub.www.kestrum.example:8443/y" })
        EXPECT_TRUE (PlimForumManager::isForumAddress (good)) << good;

    // Each of these resembles a forum page or uses another scheme. The host must match at its end
    // and at a dot, so a longer host that starts with the forum's name fails, and so does one with
    // extra letters glued to its front. User names before an @, spaces, backslashes, a leading
    // dash and a port that is not a number are refused as well.
    for (const char* bad : { "https://evil.example/", "https://www.kestrum.example.evil.example/",
                             "https://user@www.kestrum.example/", "file:///etc/passwd", "javascript:alert(1)",
                             "https://www.kestrum.example/a b", "https://www.kestrum.example\\@evil/", "-https://x",
                             "https://www.kestrum.example:80x/", "https://evilwww.kestrum.example/" })
        EXPECT_FALSE (PlimForumManager::isForumAddress (bad)) << bad;
}
} // namespace
