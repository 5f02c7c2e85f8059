#pragma once

#include "support/LocalHttpServer.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace online_test
{
/** A forum service on 127.0.0.1 for tests. It speaks the six API actions with their answer shapes,
    serves the user's picture and the connectivity probe, records every request, and can answer an
    action with any refusal shape or failure. */
class FakeForumServer
{
public:
    /** How an action is answered. */
    enum class Mode
    {
        normal,
        refuseErrorsArray,
        refuseErrorsObject,
        refuseDescription,
        refuseMessage,
        refuseEmpty,
        notJson,
        notFound,
        redirect,
        slow,
        /** Answers like normal, but only once release() is called (at most 20 s later); the
            server answers nothing else meanwhile. */
        held,
        oversized
    };

    /** One recorded request. */
    struct Recorded
    {
        juce::String method, path, head, rawBody;
        /** The form fields in the order they came. */
        std::vector<std::pair<juce::String, juce::String>> fields;

        juce::String field (const juce::String& name) const
        {
            for (auto& f : fields)
                if (f.first == name)
                    return f.second;
            return {};
        }
        bool has (const juce::String& name) const
        {
            for (auto& f : fields)
                if (f.first == name)
                    return true;
            return false;
        }
        juce::StringArray names() const
        {
            juce::StringArray out;
            for (auto& f : fields)
                out.add (f.first);
            return out;
        }
    };

    static constexpr const char* userName = "night.owl";
    static constexpr const char* password = "s3cret pass&word";
    /** A second account, whose picture differs from the first one's. */
    static constexpr const char* otherUserName = "day.lark";
    static constexpr const char* otherPassword = "lark&song 2";
    /** What the service knows the accounts by: their ids, and a sign-in name of the first one that
        differs from its forum name. User names are compared without regard to case, as the service does. */
    static constexpr const char* userId = "42";
    static constexpr const char* otherUserId = "43";
    static constexpr const char* userSignInName = "owl@night.example";
    static constexpr const char* apiKey = "0123456789abcdef0123456789abcdef";

    FakeForumServer();

    /** The site root to put into "forum.site.url". */
    juce::String getSiteUrl() const { return server.getUrl (""); }
    juce::String getProbeUrl() const { return server.getUrl ("/probe"); }
    juce::String getAvatarUrl() const { return server.getUrl ("/avatar.png"); }
    juce::String getOtherAvatarUrl() const { return server.getUrl ("/avatar-other.png"); }
    /** The colours of the two accounts' pictures. */
    static constexpr juce::uint32 avatarColour = 0xff2a6fb0, otherAvatarColour = 0xffc0392b;
    /** Forum pages: a thread ("<title>.<number>"), a board, the browser's start page. Pages show
        "Signed in" once the start page was posted a valid token (a session cookie), else "Guest". */
    juce::String getThreadUrl (const juce::String& slug) const
    {
        return server.getUrl ("/forums/threads/" + slug + "/");
    }
    juce::String getBoardUrl() const { return server.getUrl ("/forums/forums/patches.3/"); }
    /** A board page that goes on to the thread "night-drive.77" by itself, as a click would. */
    juce::String getJumpUrl() const { return server.getUrl ("/forums/forums/jump.4/"); }
    juce::String getStartUrl() const { return server.getUrl ("/forums/browser.php"); }

    void setMode (const juce::String& action, Mode mode);
    /** Answers an action this much later (its tokens are issued when the request arrives, as a
        service would); the server answers nothing else meanwhile. */
    void setDelay (const juce::String& action, int delayMs);
    /** Sends an action's answer in small pieces over about this long, each soon enough after the one
        before that the client's time-outs never fire (0: at once). */
    void setPace (const juce::String& action, int totalMs);
    /** Lets held answers go. */
    void release() { held.signal(); }
    /** The answer body for an action in normal mode (replaces the built-in one). */
    void setBody (const juce::String& action, const juce::String& body);
    /** The first attachment's file name of "thread_info" answers. */
    void setAttachmentName (const juce::String& name);
    /** The bytes "attachment_data" answers with (by default a short text that is no patch). */
    void setAttachmentData (const juce::MemoryBlock& data);
    /** Where "user_info" says an account's picture is (empty: no picture). */
    void setAvatarAddress (const juce::String& address, const juce::String& user = userName);

    std::vector<Recorded> getRequests() const;
    /** The actions of the recorded API requests in order. */
    juce::StringArray getActions() const;
    void clear();

    /** The tokens the service handed out last, to any account (each sign-in gives new ones). */
    juce::String lastAccessToken() const;
    juce::String lastRefreshToken() const;
    /** The refresh token the service accepts for an account now (empty before its first sign-in). */
    juce::String refreshTokenOf (const juce::String& user) const;

    /** A small PNG picture. */
    static juce::MemoryBlock makePng (int width, int height, juce::uint32 colour = avatarColour);

private:
    kz::test::LocalHttpServer::Reply answer (const kz::test::LocalHttpServer::Request& request);
    kz::test::LocalHttpServer::Reply answerPage (const Recorded& recorded);
    kz::test::LocalHttpServer::Reply answerAction (const juce::String& action, const Recorded& recorded);
    kz::test::LocalHttpServer::Reply answerActionNow (const juce::String& action, const Recorded& recorded);

    /** One account of the service, with the tokens it accepts for it now. */
    struct Account
    {
        juce::String id, signInName, password, avatarAddress, accessToken, refreshToken;
    };

    /** The account whose current access token this is (null when none). */
    const juce::String* ownerOfAccessToken (const juce::String& token) const;

    mutable juce::CriticalSection lock;
    std::vector<Recorded> requests;
    std::map<juce::String, Mode> modes;
    std::map<juce::String, int> delays, paces;
    std::map<juce::String, juce::String> bodies;
    juce::String attachmentName{ "Night Drive.zg3n" };
    std::map<juce::String, Account> accounts;
    juce::MemoryBlock attachmentData;
    int tokenCounter = 0;
    juce::String accessToken, refreshToken;
    juce::WaitableEvent held;
    kz::test::LocalHttpServer server;
};
} // namespace online_test
