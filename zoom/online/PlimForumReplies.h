#pragma once

#include "zoom/online/PlimAttachmentInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

/** Readers of the forum service's answers. Each takes outside input and must hold up against any
    text: a reader reports an error text (empty on success) and fills its outputs only on success. */
struct PlimForumReplies
{
    PlimForumReplies() = delete;

    /** The largest answer of the API that is read. */
    static constexpr juce::int64 maxReplyBytes = 1024 * 1024;
    /** The largest user picture that is fetched. */
    static constexpr juce::int64 maxAvatarBytes = 1024 * 1024;
    /** The largest side of a user picture that is decoded. */
    static constexpr int maxAvatarSide = 1024;

    static const char* const unexpectedResponseText;

    /** True for a JSON object (not an array, which the variant type also counts as an object). */
    static bool isObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

    /** Parses an answer as JSON through the strict reader of outside JSON; false for a text that is not
        JSON, nests too deeply, holds a number too long to read or is not an object. */
    static bool parseObject (const juce::String& text, juce::var& result);

    /** Reads a sign-in object: "user_id", "access_token", "refresh_token", "scope", each trimmed.
        Accepted when the first three are not empty. */
    static juce::String parseAuthReply (const juce::var& reply, juce::String& userId, juce::String& accessToken,
                                        juce::String& refreshToken, juce::String& scope);

    /** Reads the "user" object of a user-information answer: its "user_id", "username" and the
        address of the user's picture ("links"."avatar"; empty for none). Fails when the value is
        not an object. */
    static juce::String parseUserInfo (const juce::var& user, juce::String& userId, juce::String& userName,
                                       juce::String& avatarAddress);

    /** Reads a thread object: "thread" with "links" and "first_post" objects; the title, the
        permalink and the attachments of the first post (elements whose id is 0 are skipped). */
    static juce::String parseThreadReply (const juce::var& reply, juce::String& title, juce::String& permalink,
                                          std::vector<std::shared_ptr<PlimAttachmentInfo>>& attachments);

    /** The refusal text of an answer: its "errors" (an array: each text followed by CR LF; an
        object: each value followed by a space), else "error_description", else "message"; else
        "Unexpected server response". */
    static juce::String parseErrorReply (const juce::var& reply);

    /** Decodes a user picture (PNG, JPEG or GIF) whose sides are at most maxAvatarSide; a null
        image for anything else. The size is read from the header before the picture is decoded. */
    static juce::Image decodeAvatar (const void* data, size_t size);

    /** The decimal conversion of a text: leading white space and a sign allowed, the leading
        digits used, 0 when there are none (or on overflow). */
    static int toInt (const juce::String& text);
};
