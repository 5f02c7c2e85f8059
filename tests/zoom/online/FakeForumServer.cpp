/*
 * Plays a small forum over local HTTP so that tests can drive a client against it. Requests arrive
 * in answer, which parses and records them, then routes by path to a picture, to answerAction for
 * the API or to answerPage for HTML. Tests steer API replies beforehand with setters keyed by
 * action name, and afterwards read what was recorded. Tokens issued by the auth actions are stored
 * per account and checked by the later actions, while the web pages look at the newest token of
 * all. One lock guards this shared state, and it is released before a reply waits.
 */
#include "FakeForumServer.h"

namespace online_test
{
using Reply = kz::test::LocalHttpServer::Reply;

FakeForumServer::FakeForumServer()
    : server ([this] (const kz::test::LocalHttpServer::Request& request) { return answer (request); })
{
    // The map key is the user name. The second account has an empty sign-in name, so it can sign
    // in by user name only. Neither account has tokens until an auth action succeeds.
    accounts[userName] = { userId, userSignInName, password, getAvatarUrl(), {}, {} };
    accounts[otherUserName] = { otherUserId, {}, otherPassword, getOtherAvatarUrl(), {}, {} };
}

// Spreads the body of this action's reply over about totalMs. Zero or less leaves the reply
// unpaced.
void FakeForumServer::setPace (const juce::String& action, int totalMs)
{
    const juce::ScopedLock sl (lock);
    paces[action] = totalMs;
}

// The mode stays in force for later requests with this action until it is set again; clear does
// not reset it.
void FakeForumServer::setMode (const juce::String& action, Mode mode)
{
    const juce::ScopedLock sl (lock);
    modes[action] = mode;
}

// The delay is a minimum: a reply that already carries a longer one keeps it.
void FakeForumServer::setDelay (const juce::String& action, int delayMs)
{
    const juce::ScopedLock sl (lock);
    delays[action] = delayMs;
}

// Replaces the built-in answer for this action. An empty body brings the built-in answer back, and
// a mode that returns its own reply wins over the body.
void FakeForumServer::setBody (const juce::String& action, const juce::String& body)
{
    const juce::ScopedLock sl (lock);
    bodies[action] = body;
}

void FakeForumServer::setAttachmentName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    attachmentName = name;
}

// An empty block selects the default bytes in attachment_data.
void FakeForumServer::setAttachmentData (const juce::MemoryBlock& data)
{
    const juce::ScopedLock sl (lock);
    attachmentData = data;
}

// An unknown user name adds a new account here, because operator[] inserts missing keys.
void FakeForumServer::setAvatarAddress (const juce::String& address, const juce::String& user)
{
    const juce::ScopedLock sl (lock);
    accounts[user].avatarAddress = address;
}

// Returns a copy, so a test can walk through it while further requests are being recorded.
std::vector<FakeForumServer::Recorded> FakeForumServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

juce::StringArray FakeForumServer::getActions() const
{
    juce::StringArray out;
    for (auto& r : getRequests())
        if (r.path.contains ("api.php"))
            out.add (r.field ("action"));
    return out;
}

// Forgets the recorded requests only. Modes, delays, bodies, accounts and tokens keep their
// values.
void FakeForumServer::clear()
{
    const juce::ScopedLock sl (lock);
    requests.clear();
}

// The token issued last to any account, so a sign-in by the other user changes it too.
juce::String FakeForumServer::lastAccessToken() const
{
    const juce::ScopedLock sl (lock);
    return accessToken;
}

juce::String FakeForumServer::lastRefreshToken() const
{
    const juce::ScopedLock sl (lock);
    return refreshToken;
}

juce::String FakeForumServer::refreshTokenOf (const juce::String& user) const
{
    const juce::ScopedLock sl (lock);
    const auto found = accounts.find (user);
    return found != accounts.end() ? found->second.refreshToken : juce::String();
}

// The caller must hold the lock, also while using the result, which points at a key inside
// accounts. Empty tokens are refused because an account that has not signed in stores an empty one
// and would match.
const juce::String* FakeForumServer::ownerOfAccessToken (const juce::String& token) const
{
    for (auto& account : accounts)
        if (token.isNotEmpty() && account.second.accessToken == token)
            return &account.first;
    return nullptr;
}

juce::MemoryBlock FakeForumServer::makePng (int width, int height, juce::uint32 colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colour (colour));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

Reply FakeForumServer::answer (const kz::test::LocalHttpServer::Request& request)
{
    Recorded recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.head = request.head;
    recorded.rawBody = request.body.toString();

    // Pairs are split before they are unescaped, so an escaped & or = inside a value does not cut
    // it. Only the first = separates: a=b=c gives the name a and the value b=c.
    for (auto& pair : juce::StringArray::fromTokens (recorded.rawBody, "&", {}))
        if (pair.isNotEmpty())
            recorded.fields.emplace_back (
                juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)),
                juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));

    {
        // Recorded before the answer is made, so a test can see a request whose reply is still
        // held or delayed. The block ends the lock here, leaving the setters usable meanwhile.
        const juce::ScopedLock sl (lock);
        requests.push_back (recorded);
    }

    if (request.path.startsWith ("/probe"))
        return Reply::text ("ok");

    if (request.path.startsWith ("/avatar.png") || request.path.startsWith ("/avatar-other.png"))
    {
        Reply reply;
        reply.body = makePng (96, 96, request.path.startsWith ("/avatar.png") ? avatarColour : otherAvatarColour);
        reply.headers = "Content-Type: image/png\r\n";
        return reply;
    }

    // A picture the server calls text (behind another header line, which the client sees).
    if (request.path.startsWith ("/picture-as-text"))
    {
        Reply reply;
        reply.body = makePng (96, 96);
        reply.headers = "X-Served-By: fake\r\nContent-Type: text/plain\r\n";
        return reply;
    }

    // Where Mode::redirect points. These tokens belong to no account, so a client that ends up
    // with them has followed the redirect.
    if (request.path.startsWith ("/moved"))
        return Reply::text (R"({"user_id":"7","access_token":"stolen","refresh_token":"stolen"})");

    if (request.path.startsWith ("/forums/api.php") && request.method == "POST")
        return answerAction (recorded.field ("action"), recorded);

    if (request.path.startsWith ("/forums/browser.php") || request.path.startsWith ("/forums/threads/") ||
        request.path.startsWith ("/forums/forums/"))
        return answerPage (recorded);

    return Reply::text ("not found", 404);
}

Reply FakeForumServer::answerAction (const juce::String& action, const Recorded& recorded)
{
    // Called before the lock is taken, since it may wait for many seconds in Mode::held.
    auto reply = answerActionNow (action, recorded);
    const juce::ScopedLock sl (lock);

    if (auto found = delays.find (action); found != delays.end())
        reply.delayMs = juce::jmax (reply.delayMs, found->second);

    if (auto found = paces.find (action); found != paces.end() && found->second > 0)
    {
        // 200 bytes every half second: far above the rate below which a client gives up.
        const size_t pieces = (size_t)(found->second / 500 + 1);
        reply.pieceBytes = 200;
        reply.pieceDelayMs = 500;

        // Pads short bodies so that there is enough to send: five pieces need 1000 bytes. Trailing
        // spaces leave JSON valid. A longer body is not cut, so it takes longer than the pace
        // asked for.
        while (reply.body.getSize() < pieces * reply.pieceBytes)
            reply.body.append (" ", 1);
    }

    return reply;
}

// Decides in a fixed order: the mode first, then a body set by the test, then the built-in answer
// with its token checks.
Reply FakeForumServer::answerActionNow (const juce::String& action, const Recorded& recorded)
{
    Mode mode = Mode::normal;
    juce::String body;

    {
        // Both settings are copied out so that the switch runs without the lock. A body set while
        // a reply is held therefore affects the next request, not this one.
        const juce::ScopedLock sl (lock);
        if (auto found = modes.find (action); found != modes.end())
            mode = found->second;
        if (auto found = bodies.find (action); found != bodies.end())
            body = found->second;
    }

    switch (mode)
    {
    case Mode::refuseErrorsArray:
        return Reply::text (R"({"errors":["First problem","Second problem"]})");
    case Mode::refuseErrorsObject:
        return Reply::text (R"({"errors":{"field":"Only problem"}})");
    case Mode::refuseDescription:
        return Reply::text (R"({"error_description":"The grant is not valid"})");
    case Mode::refuseMessage:
        return Reply::text (R"({"message":"Service says no"})");
    case Mode::refuseEmpty:
        return Reply::text (R"({"status":"bad"})");
    case Mode::notJson:
        return Reply::text ("<html>Gateway error</html>");
    case Mode::notFound:
        return Reply::text (R"({"errors":["missing"]})", 404);
    case Mode::redirect:
    {
        // Status 307 tells a client to repeat the same method and body at the new address, so
        // following it would send the form fields there as well.
        auto reply = Reply::text ("", 307);
        reply.headers = "Location: " + server.getUrl ("/moved") + "\r\n";
        return reply;
    }
    case Mode::slow:
    {
        auto reply = Reply::text ("{}");
        reply.delayMs = 20000;
        return reply;
    }
    case Mode::oversized:
    {
        Reply reply;
        reply.body.setSize (9 * 1024 * 1024, true);
        return reply;
    }
    case Mode::held:
        // Waits for the test's signal, for at most 20 seconds, then goes on to the usual answer
        // either way. An auth action held here has not changed any tokens yet.
        held.wait (20000);
        break;
    case Mode::normal:
        break;
    }

    // A set body skips everything below, so an auth action answered this way issues no tokens.
    if (body.isNotEmpty())
        return Reply::text (body);

    if (action == "auth" || action == "auth_refresh")
    {
        // Held from the search until the new tokens are stored, because account points into the
        // shared map.
        const juce::ScopedLock sl (lock);
        Account* account = nullptr;

        for (auto& candidate : accounts)
        {
            const auto typed = recorded.field ("username");
            // Names match in any letter case, passwords exactly. The isNotEmpty checks matter:
            // without them an empty typed name would fit an account that has no sign-in name, and
            // an empty refresh token would fit one that has not signed in.
            const bool good = action == "auth" ? (typed.equalsIgnoreCase (candidate.first) ||
                                                  (candidate.second.signInName.isNotEmpty() &&
                                                   typed.equalsIgnoreCase (candidate.second.signInName))) &&
                                                     recorded.field ("password") == candidate.second.password
                                               : recorded.field ("refresh_token").isNotEmpty() &&
                                                     recorded.field ("refresh_token") == candidate.second.refreshToken;
            if (good)
                account = &candidate.second;
        }

        if (account == nullptr)
            return Reply::text (R"({"errors":["Incorrect user name or password"]})");

        // New tokens replace the account's old ones at once, before the answer has gone out.
        ++tokenCounter;
        // The counter is shared by all accounts, so no two get the same token. When it reaches 5,
        // the pair is access-5-tok and refresh-5-tok, and the account's previous pair stops
        // matching.
        accessToken = "access-" + juce::String (tokenCounter) + "-tok";
        refreshToken = "refresh-" + juce::String (tokenCounter) + "-tok";
        account->accessToken = accessToken;
        account->refreshToken = refreshToken;
        // The id is sent with a space on each side here, 7 as " 7 ", but without them in
        // user_info, so a client must trim it before comparing the two.
        return Reply::text (R"({"user_id":" )" + account->id + R"( ","access_token":")" + accessToken +
                            R"(","refresh_token":")" + refreshToken + R"(","scope":"share"})");
    }

    if (action == "user_info")
    {
        juce::String name, id, picture;
        {
            // Name, id and picture are copied under the lock because owner points into accounts. A
            // name still empty afterwards means that the token has no owner.
            const juce::ScopedLock sl (lock);
            if (auto* owner = ownerOfAccessToken (recorded.field ("token")))
            {
                name = *owner;
                id = accounts[name].id;
                picture = accounts[name].avatarAddress;
            }
        }

        if (name.isEmpty())
            return Reply::text (R"({"errors":["Invalid token"]})");

        return Reply::text (R"({"user":{"user_id":")" + id + R"(","username":")" + name + R"(","links":{"avatar":")" +
                            picture + R"("}}})");
    }

    if (action == "share_patch" || action == "thread_info")
    {
        // A lock declared in the if condition lasts for the whole if statement, which covers the
        // lookup, and is gone before the name is read below.
        if (const juce::ScopedLock sl (lock); ownerOfAccessToken (recorded.field ("token")) == nullptr)
            return Reply::text (R"({"errors":["Invalid token"]})");

        juce::String name;
        {
            const juce::ScopedLock sl (lock);
            name = attachmentName;
        }
        // The first attachment has id 0 and another file name; 501 is the one that attachment_data
        // serves. Backslashes in the name are doubled before quotes are escaped, otherwise the
        // backslashes added for the quotes would be doubled too.
        return Reply::text (
            R"({"thread":{"thread_title":"Night Drive","links":{"permalink":")" +
            server.getUrl ("/forums/threads/77/") +
            R"("},"first_post":{"attachments":[{"attachment_id":"0","filename":"skip.zg3n"},{"attachment_id":"501","filename":")" +
            name.replace ("\\", "\\\\").replace ("\"", "\\\"") + R"(","attachment_download_count":"12"}]}}})");
    }

    if (action == "attachment_data")
    {
        const juce::ScopedLock sl (lock);
        // A bad token or id gets a plain 403 here, unlike the JSON errors of the other actions.
        if (ownerOfAccessToken (recorded.field ("token")) == nullptr || recorded.field ("id") != "501")
            return Reply::text ("no", 403);
        Reply reply;
        // The length 11 leaves out the literal's terminating zero.
        reply.body = attachmentData.isEmpty() ? juce::MemoryBlock ("PATCH-BYTES", 11) : attachmentData;
        return reply;
    }

    return Reply::text (R"({"errors":["Unknown action"]})");
}
} // namespace online_test

namespace online_test
{
Reply FakeForumServer::answerPage (const Recorded& recorded)
{
    // The session cookie is derived from the newest access token, so any later sign-in or refresh,
    // by either account, turns older cookies into guests.
    const auto sessionCookie = juce::String ("kz_session=") + juce::String (lastAccessToken().hashCode64());
    // The two forms find the cookie whether it comes first in the header or after another one.
    bool signedIn =
        recorded.head.contains ("Cookie: " + sessionCookie) || recorded.head.contains ("; " + sessionCookie);
    Reply reply;
    juce::String title = "Patches", body;

    if (recorded.path.startsWith ("/forums/browser.php"))
    {
        // Posting the newest access token signs the browser in. The isNotEmpty check keeps an
        // empty token from counting as a match before anyone has signed in.
        if (recorded.method == "POST" && recorded.field ("token") == lastAccessToken() &&
            lastAccessToken().isNotEmpty())
        {
            reply.headers = "Set-Cookie: " + sessionCookie + "; Path=/; HttpOnly\r\n";
            // The request that brings the token does not carry the new cookie yet, so this makes
            // its own page say Signed in already.
            signedIn = true;
        }

        body = "<p>Shared patches for model " + recorded.field ("share_id") +
               "</p>"
               "<p><a href=\"/forums/forums/patches.3/\">Patches</a></p>";
    }
    else if (recorded.path.startsWith ("/forums/threads/"))
    {
        // Every thread address gets this same page, including the one its link opens in a new
        // window.
        title = "Night Drive";
        body = "<p>A warm drive with a long delay.</p>"
               "<p><a id=\"outside\" href=\"" +
               server.getUrl ("/forums/threads/other.78/") + "\" target=\"_blank\">Open in a new window</a></p>";
    }
    else if (recorded.path.startsWith ("/forums/forums/jump"))
        // Follows the link to the thread by itself, as a click on it would.
        body = "<script>window.location.href = \"/forums/threads/night-drive.77/\";</script>";
    else
        body = "<ul><li><a href=\"/forums/threads/night-drive.77/\">Night Drive</a></li></ul>";

    // The paragraph with the id who shows whether the page was served to a signed-in user or a
    // guest.
    const auto html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                      "</title></head><body style=\"font-family: sans-serif; background: #ffffff\">"
                      "<h1>" +
                      title + "</h1><p id=\"who\">" + (signedIn ? "Signed in" : "Guest") + "</p>" + body +
                      "</body></html>";
    reply.body = juce::MemoryBlock (html.toRawUTF8(), html.getNumBytesAsUTF8());
    // Appended rather than assigned, because a Set-Cookie line may already be there.
    reply.headers += "Content-Type: text/html; charset=utf-8\r\n";
    return reply;
}
} // namespace online_test
