// The forum service's web requests: they run on worker threads, touch nothing of the manager and
// hand their results back to the message thread.

#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimForumReplies.h"
#include "zoom/online/PlimForumRequest.h"
#include "zoom/online/PlimUploadPatchData.h"

#include "cmn/core/WebRequest.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimFileManager.h"

#include <atomic>
#include <optional>

namespace
{
using Outcome = PlimForumRequest::Outcome;

/** Raises the pedal's busy count for the whole exchange, when there is a pedal. */
struct OptionalBusyGuard
{
    explicit OptionalBusyGuard (const std::shared_ptr<PlimDevice>& device)
    {
        if (device != nullptr)
            guard = std::make_unique<PlimDevice::BusyGuard> (*device);
    }

    std::unique_ptr<PlimDevice::BusyGuard> guard;
};

juce::URL apiRequest (const PlimForumManager::RequestContext& context, const juce::StringPairArray& fields)
{
    juce::URL url (context.apiUrl);

    for (int i = 0; i < fields.size(); ++i)
        url = url.withParameter (fields.getAllKeys()[i], fields.getAllValues()[i]);

    return url;
}

juce::StringPairArray fieldsOf (std::initializer_list<std::pair<const char*, juce::String>> list)
{
    juce::StringPairArray fields (false);

    for (auto& field : list)
        fields.set (field.first, field.second);

    return fields;
}

/** An answer that is a JSON object, read from a request that got one; false for a redirect or
    anything that is not a JSON object. */
bool readReply (const PlimForumRequest& request, juce::var& reply)
{
    const int status = request.getStatusCode();

    // Redirects are never followed: an answer that points elsewhere is not the service's answer.
    if (status >= 300 && status < 400)
        return false;

    return PlimForumReplies::parseObject (request.getBodyText(), reply);
}

/** Posts one call of the forum's API and reads its answer into reply. Returns nothing when an answer was
    read; otherwise what the caller reports: cancelledText when the call was cancelled, noConnectionText
    without a connection, and the unexpected-response text for anything else. */
std::optional<juce::String> callApi (juce::Thread* thread, const PlimForumManager::RequestContext& context,
                                     const juce::StringPairArray& fields, const juce::String& cancelledText,
                                     const juce::String& noConnectionText, juce::var& reply)
{
    PlimForumRequest request (thread);
    const auto outcome = request.post (apiRequest (context, fields), PlimForumReplies::maxReplyBytes);

    if (outcome == Outcome::cancelled)
        return cancelledText;
    if (outcome == Outcome::noConnection)
        return noConnectionText;
    if (outcome != Outcome::answered || ! readReply (request, reply))
        return PlimForumManager::getUnexpectedResponseText();

    return std::nullopt;
}

const juce::String expiredText ("Your sign-in has expired. Please sign in again.");

/** Orders sign-in requests by the moment they are sent. */
juce::uint64 nextSignInSequence()
{
    static std::atomic<juce::uint64> counter{ 0 };
    return ++counter;
}
} // namespace

juce::String PlimForumManager::hashText (const juce::String& text) { return juce::String (text.hashCode()); }

juce::StringPairArray PlimForumManager::makeShareFields (const RequestContext& context, const juce::String& token,
                                                         const PlimUploadPatchData& data)
{
    juce::StringPairArray fields (false);
    fields.set ("key", context.apiKey);
    fields.set ("action", "share_patch");
    fields.set ("token", token);
    fields.set ("share_id", data.shareId);
    fields.set ("firmware", data.firmware);
    fields.set ("cell_name", data.cellName);

    if (data.volume.isNotEmpty())
        fields.set ("volume", data.volume);

    if (data.dsp.isNotEmpty())
        fields.set ("dsp", data.dsp);

    if (data.chainImage.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (data.chainImage, png))
            fields.set ("chain_img", juce::Base64::toBase64 (png.getData(), png.getDataSize()));
    }

    fields.set ("settings", data.settings);
    fields.set ("title", data.title);
    fields.set ("optimized", data.optimized);
    fields.set ("comments", data.comments);
    fields.set ("patch_file", data.patchFileName);
    const auto patchData = juce::Base64::toBase64 (data.patchFileBytes.getData(), data.patchFileBytes.getSize());
    fields.set ("patch_data", patchData);
    fields.set ("patch_hash", hashText (patchData));
    return fields;
}

juce::String PlimForumManager::requestAuthorization (juce::Thread* thread, const RequestContext& context,
                                                     SignIn& result)
{
    OptionalBusyGuard busy (context.device);
    juce::String newUserId, newAccessToken, newRefreshToken, newScope;
    bool refreshed = false;
    juce::var reply;

    // A token request that has been sent is never cut off: the service replaces the account's
    // tokens when it receives it, so its answer holds the only refresh token still good. It ends
    // within the request time-out; a stop is honoured before it is sent and after it has answered.
    if (isCancelled (thread))
        return {};

    auto sequence = nextSignInSequence();

    if (context.refreshToken.isNotEmpty())
    {
        if (auto failure = callApi (nullptr, context,
                                    fieldsOf ({ { "key", context.apiKey },
                                                { "action", "auth_refresh" },
                                                { "refresh_token", context.refreshToken } }),
                                    {}, getMaintenanceText(), reply))
            return isCancelled (thread) ? juce::String() : *failure;

        refreshed =
            PlimForumReplies::parseAuthReply (reply, newUserId, newAccessToken, newRefreshToken, newScope).isEmpty();

        // No password is kept between sign-ins: a refused renewal without one ends here.
        if (! refreshed && context.password.isEmpty())
            return isCancelled (thread) ? juce::String() : PlimForumReplies::parseErrorReply (reply);
    }

    if (! refreshed)
    {
        if (context.password.isEmpty())
            return expiredText;

        if (isCancelled (thread))
            return {};

        sequence = nextSignInSequence();

        if (auto failure = callApi (nullptr, context,
                                    fieldsOf ({ { "key", context.apiKey },
                                                { "action", "auth" },
                                                { "username", context.userName },
                                                { "password", context.password } }),
                                    {}, getMaintenanceText(), reply))
            return isCancelled (thread) ? juce::String() : *failure;

        if (const auto refusal =
                PlimForumReplies::parseAuthReply (reply, newUserId, newAccessToken, newRefreshToken, newScope);
            refusal.isNotEmpty())
            return isCancelled (thread) ? juce::String() : refusal;
    }

    // From here on the service holds the new tokens only: they go back whatever happens next.
    result.account = context.userName;
    result.userId = newUserId;
    result.accessToken = newAccessToken;
    result.refreshToken = newRefreshToken;
    result.scope = newScope;
    result.sequence = sequence;

    if (isCancelled (thread))
        return {};

    if (auto failure = callApi (thread, context,
                                fieldsOf ({ { "key", context.apiKey },
                                            { "action", "user_info" },
                                            { "token", newAccessToken },
                                            { "uid", newUserId } }),
                                {}, getOfflineText(), reply))
        return *failure;

    const auto& user = reply["user"];

    if (! PlimForumReplies::isObject (user))
        return PlimForumReplies::parseErrorReply (reply);

    juce::String infoUserId, infoUserName, avatarAddress;
    PlimForumReplies::parseUserInfo (user, infoUserId, infoUserName, avatarAddress);
    juce::Image picture;

    // A picture on an address that is not secure is simply not fetched.
    if (avatarAddress.isNotEmpty() && cmn::WebRequest::isAllowedAddress (avatarAddress))
    {
        PlimForumRequest pictureRequest (thread);
        const auto pictureOutcome = pictureRequest.get (avatarAddress, PlimForumReplies::maxAvatarBytes);

        if (pictureOutcome == Outcome::cancelled)
            return {};
        if (pictureOutcome == Outcome::noConnection)
            return getUnexpectedResponseText();

        // The picture's own header decides what it is; a type the server names must be a picture.
        // (The HTTP layer may drop the first header line, so a missing type is no verdict.)
        const auto type = pictureRequest.getHeader ("Content-Type");

        if (pictureOutcome == Outcome::answered && (type.isEmpty() || type.containsIgnoreCase ("image/")))
            picture =
                PlimForumReplies::decodeAvatar (pictureRequest.getBody().getData(), pictureRequest.getBody().getSize());
    }

    if (isCancelled (thread))
        return {};

    result.userName = infoUserName;
    result.userId = infoUserId.isNotEmpty() ? infoUserId : newUserId;
    result.avatar = picture;
    result.hasProfile = true;
    return {};
}

juce::String PlimForumManager::sendPatch (juce::Thread* thread, const RequestContext& context,
                                          const PlimUploadPatchData& data, SignIn& signIn, juce::String& permalink)
{
    OptionalBusyGuard busy (context.device);

    if (const auto error = requestAuthorization (thread, context, signIn); error.isNotEmpty() || isCancelled (thread))
        return error;

    juce::var reply;

    if (auto failure = callApi (thread, context, makeShareFields (context, signIn.accessToken, data), {},
                                getMaintenanceText(), reply))
        return *failure;

    juce::String title;
    std::vector<std::shared_ptr<PlimAttachmentInfo>> attachments;

    if (PlimForumReplies::parseThreadReply (reply, title, permalink, attachments).isNotEmpty())
        return PlimForumReplies::parseErrorReply (reply);

    return {};
}

juce::String PlimForumManager::downloadPatch (juce::Thread* thread, const RequestContext& context, int threadNumber,
                                              juce::String& title,
                                              std::vector<std::shared_ptr<PlimAttachmentInfo>>& attachments,
                                              SignIn& signIn, const std::function<void (const SignIn&)>& signedIn)
{
    OptionalBusyGuard busy (context.device);
    const auto signInError = requestAuthorization (thread, context, signIn);

    if (signedIn)
        signedIn (signIn);

    if (signInError.isNotEmpty())
        return signInError;

    if (isCancelled (thread))
        return getCancelledText();

    juce::var reply;

    if (auto failure = callApi (thread, context,
                                fieldsOf ({ { "key", context.apiKey },
                                            { "token", signIn.accessToken },
                                            { "action", "thread_info" },
                                            { "id", juce::String (threadNumber) } }),
                                getCancelledText(), getOfflineText(), reply))
        return *failure;

    juce::String permalink;

    if (PlimForumReplies::parseThreadReply (reply, title, permalink, attachments).isNotEmpty())
        return PlimForumReplies::parseErrorReply (reply);

    if (isCancelled (thread))
        return getCancelledText();

    if (attachments.empty())
        return "Attachments not founs";

    const auto& first = attachments.front();
    const auto name = first->getFileName();
    const int dot = name.lastIndexOfChar ('.');
    const auto extension =
        dot >= 0 && name.lastIndexOfChar ('\\') < dot ? name.substring (dot + 1).trim() : juce::String();

    if (extension.isEmpty())
        return "Attachment has no extension";

    if (! context.compatibleModels.contains (extension, true))
        return "Attachment has unknown extension";

    PlimForumRequest fetch (thread);
    const auto fetched = fetch.post (apiRequest (context, fieldsOf ({ { "key", context.apiKey },
                                                                      { "token", signIn.accessToken },
                                                                      { "action", "attachment_data" },
                                                                      { "id", juce::String (first->getId()) } })),
                                     PlimFileManager::maxFileSize);

    if (fetched == Outcome::cancelled)
        return getCancelledText();
    if (fetched == Outcome::noConnection)
        return getOfflineText();
    if (fetched != Outcome::answered || fetch.getStatusCode() != 200)
        return getUnexpectedResponseText();

    first->setData (fetch.getBody());
    return {};
}
