/*
 * Turns the forum service's JSON replies into plain values or an error text, and picture bytes
 * into an image. Text goes through parseObject first, and the object it yields goes to the parse
 * method for that kind of reply. Those methods return an empty string for success and write their
 * outputs only then; a sign-in or thread reply that lacks its required parts goes to
 * parseErrorReply, which is never empty, so a failure can't pass for success. Pictures take a
 * separate path: the header is measured before a decoder sees the data.
 */
#include "zoom/online/PlimForumReplies.h"

#include "cmn/core/UntrustedJson.h"
#include "cmn/ui/UntrustedImage.h"

#include <cstring>
#include <limits>

const char* const PlimForumReplies::unexpectedResponseText = "Unexpected server response";

namespace
{
/** A key counts as absent when it is missing or its value equals an empty value. */
bool isPresent (const juce::var& object, const char* key)
{
    if (! PlimForumReplies::isObject (object) || ! object.hasProperty (key))
        return false;

    const auto& value = object[key];
    // The comparisons convert between types, so 0, the text "0" and false count as absent along
    // with the empty string. An empty array still counts as present.
    return ! (value.isVoid() || value.isUndefined() || value == juce::var (juce::String()) || value == juce::var (0));
}

juce::String textOf (const juce::var& object, const char* key)
{
    if (! PlimForumReplies::isObject (object))
        return {};

    const auto& value = object[key];
    // Nested objects and arrays read as empty text, so a field of the wrong shape is handled like
    // a missing one.
    return value.isVoid() || value.isUndefined() || PlimForumReplies::isObject (value) || value.isArray()
               ? juce::String()
               : value.toString();
}

/** A value as text: plain values as they read, anything else as nothing. */
juce::String leafText (const juce::var& value)
{
    return value.isVoid() || value.isUndefined() || PlimForumReplies::isObject (value) || value.isArray()
               ? juce::String()
               : value.toString();
}

// Does no bounds check: the caller must have made sure that the bytes exist. The constant true
// lets two reads be chained with &&. Bytes 00 00 01 40 give 320.
bool readBigEndian (const juce::uint8* p, int bytes, juce::uint32& out)
{
    out = 0;
    for (int i = 0; i < bytes; ++i)
        out = (out << 8) | p[i];
    return true;
}

/** The picture's sides from its header; false when the format is not known or the header broken. */
bool readImageSize (const juce::uint8* d, size_t size, juce::uint32& width, juce::uint32& height)
{
    static const juce::uint8 png[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    // 24 bytes cover the signature (8), the chunk length (4), the name IHDR (4) and the two sides
    // (4 each), so both reads below stay inside the data.
    if (size >= 24 && memcmp (d, png, 8) == 0 && memcmp (d + 12, "IHDR", 4) == 0)
        return readBigEndian (d + 16, 4, width) && readBigEndian (d + 20, 4, height);

    if (size >= 10 && (memcmp (d, "GIF87a", 6) == 0 || memcmp (d, "GIF89a", 6) == 0))
    {
        // GIF stores its sides low byte first, unlike PNG and JPEG: bytes 40 01 give 320.
        width = (juce::uint32)d[6] | ((juce::uint32)d[7] << 8);
        height = (juce::uint32)d[8] | ((juce::uint32)d[9] << 8);
        return true;
    }

    if (size >= 4 && d[0] == 0xff && d[1] == 0xd8)
    {
        // Walk the markers up to the first start-of-frame, which carries the sides.
        for (size_t pos = 2; pos + 4 <= size;)
        {
            if (d[pos] != 0xff)
                return false;

            const auto marker = d[pos + 1];

            if (marker == 0xff)
            {
                // A marker may be preceded by any number of 0xff fill bytes; stepping by one makes
                // the last of them the marker's prefix.
                ++pos;
                continue;
            }

            if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                // These markers stand alone without a length field, so reading one here would take
                // the following bytes for a length.
                pos += 2;
                continue;
            }

            const size_t length = ((size_t)d[pos + 2] << 8) | d[pos + 3];

            // The length counts its own two bytes, so a smaller value is broken.
            if (length < 2)
                return false;

            // C4, C8 and CC lie in the same range but are not frame headers; their bytes would be
            // misread as sides.
            const bool startOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (startOfFrame)
            {
                // The loop condition only vouches for four bytes; the sides end at offset 8 from
                // the marker's prefix.
                if (pos + 9 > size)
                    return false;

                height = ((juce::uint32)d[pos + 5] << 8) | d[pos + 6];
                width = ((juce::uint32)d[pos + 7] << 8) | d[pos + 8];
                return true;
            }

            // The two marker bytes are not part of the length: a segment at 2 with length 16 is
            // followed by one at 20.
            pos += 2 + length;
        }
    }

    return false;
}
} // namespace

bool PlimForumReplies::parseObject (const juce::String& text, juce::var& result)
{
    const auto parsed = cmn::UntrustedJson::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! PlimForumReplies::isObject (parsed))
        return false;

    // Reached only for an object, so the caller's value stays untouched when the text is anything
    // else.
    result = parsed;
    return true;
}

juce::String PlimForumReplies::parseAuthReply (const juce::var& reply, juce::String& userId, juce::String& accessToken,
                                               juce::String& refreshToken, juce::String& scope)
{
    const auto id = textOf (reply, "user_id").trim();
    const auto access = textOf (reply, "access_token").trim();
    const auto refresh = textOf (reply, "refresh_token").trim();
    const auto grantedScope = textOf (reply, "scope").trim();

    // Scope may be missing, but the id and both tokens are required. Nothing has been stored yet,
    // so a partial reply can't mix new values with the caller's old ones.
    if (id.isEmpty() || access.isEmpty() || refresh.isEmpty())
        return parseErrorReply (reply);

    userId = id;
    accessToken = access;
    refreshToken = refresh;
    scope = grantedScope;
    return {};
}

juce::String PlimForumReplies::parseUserInfo (const juce::var& user, juce::String& userId, juce::String& userName,
                                              juce::String& avatarAddress)
{
    if (! PlimForumReplies::isObject (user))
        return unexpectedResponseText;

    userId = textOf (user, "user_id");
    userName = textOf (user, "username");
    const auto& links = user["links"];
    avatarAddress = PlimForumReplies::isObject (links) ? textOf (links, "avatar") : juce::String();
    return {};
}

juce::String PlimForumReplies::parseThreadReply (const juce::var& reply, juce::String& title, juce::String& permalink,
                                                 std::vector<std::shared_ptr<PlimAttachmentInfo>>& attachments)
{
    const auto& thread = PlimForumReplies::isObject (reply) ? reply["thread"] : juce::var();

    if (! PlimForumReplies::isObject (thread) || ! PlimForumReplies::isObject (thread["links"]) ||
        ! PlimForumReplies::isObject (thread["first_post"]))
        return parseErrorReply (reply);

    std::vector<std::shared_ptr<PlimAttachmentInfo>> found;

    if (const auto* list = thread["first_post"]["attachments"].getArray())
    {
        for (const auto& element : *list)
        {
            const auto id = toInt (textOf (element, "attachment_id"));

            // Zero stands for a missing, non-numeric or out-of-range id, since toInt gives 0 for
            // each; such an entry is skipped without failing the thread.
            if (id == 0)
                continue;

            auto attachment = std::make_shared<PlimAttachmentInfo> (id);
            attachment->setFileName (textOf (element, "filename"));
            attachment->setDownloadCount (toInt (textOf (element, "attachment_download_count")));
            found.push_back (std::move (attachment));
        }
    }

    title = textOf (thread, "thread_title");
    permalink = textOf (thread["links"], "permalink");
    // Replaces the caller's list, also with an empty one when the post has no attachments array.
    attachments = std::move (found);
    return {};
}

juce::String PlimForumReplies::parseErrorReply (const juce::var& reply)
{
    juce::String text;

    // Once errors is present the other two fields are not consulted, even if it yields no text; a
    // plain string there ends in the fixed text below.
    if (isPresent (reply, "errors"))
    {
        const auto& errors = reply["errors"];

        if (const auto* list = errors.getArray())
        {
            for (const auto& element : *list)
                text << leafText (element) << "\r\n";
        }
        else if (auto* object = errors.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
                text << leafText (property.value) << " ";
        }
    }
    else if (isPresent (reply, "error_description"))
        text = leafText (reply["error_description"]);
    else if (isPresent (reply, "message"))
        text = leafText (reply["message"]);

    return text.isEmpty() ? juce::String (unexpectedResponseText) : text;
}

juce::Image PlimForumReplies::decodeAvatar (const void* data, size_t size)
{
    juce::uint32 width = 0, height = 0;

    // The limits apply to the header's sides, before a decoder allocates for them. Passing also
    // means that at least four bytes exist, which the three-byte GIF comparison further down
    // relies on.
    if (data == nullptr || size == 0 || (juce::int64)size > maxAvatarBytes ||
        ! readImageSize (static_cast<const juce::uint8*> (data), size, width, height) || width == 0 || height == 0 ||
        width > (juce::uint32)maxAvatarSide || height > (juce::uint32)maxAvatarSide)
        return {};

    // A JPEG is read through once by a decoder that stops at its first error before JUCE's reader, which
    // would carry on over the damage, sees it.
    if (cmn::UntrustedImage::looksLikeJpeg (data, size) && ! cmn::UntrustedImage::isSoundJpeg (data, size))
        return {};

    // JUCE's GIF reader is not safe with hostile data (a frame larger than the header, code sizes and codes
    // that index its tables out of range): a GIF from outside is not decoded, and the user shows no picture.
    if (std::memcmp (data, "GIF", 3) == 0)
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data, size);

    // The decoder must agree with the header, or the header lied about what gets allocated.
    if (! image.isValid() || image.getWidth() > maxAvatarSide || image.getHeight() > maxAvatarSide)
        return {};

    return image;
}

// Reads leading digits after optional whitespace and one sign, ignoring what follows: "12abc"
// gives 12, and text without digits gives 0.
int PlimForumReplies::toInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (*p - '0');

        // Checking after each digit keeps the 64-bit value from overflowing. "2147483648" gives 0
        // rather than a wrapped number, and so does "-2147483648", because the sign is applied
        // only at the end.
        if (value > std::numeric_limits<int>::max())
            return 0;
    }

    return (int)(negative ? -value : value);
}
