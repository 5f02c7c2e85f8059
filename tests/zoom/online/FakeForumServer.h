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
    static constexpr const char* apiKey = "0123456789abcdef0123456789abcdef";

    FakeForumServer();

    /** The site root to put into "forum.site.url". */
    juce::String getSiteUrl() const { return server.getUrl (""); }
    juce::String getProbeUrl() const { return server.getUrl ("/probe"); }
    juce::String getAvatarUrl() const { return server.getUrl ("/avatar.png"); }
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
    /** Lets held answers go. */
    void release() { held.signal(); }
    /** The answer body for an action in normal mode (replaces the built-in one). */
    void setBody (const juce::String& action, const juce::String& body);
    /** The first attachment's file name of "thread_info" answers. */
    void setAttachmentName (const juce::String& name);
    /** The bytes "attachment_data" answers with (by default a short text that is no patch). */
    void setAttachmentData (const juce::MemoryBlock& data);
    /** Where "user_info" says the picture is (empty: no picture). */
    void setAvatarAddress (const juce::String& address);

    std::vector<Recorded> getRequests() const;
    /** The actions of the recorded API requests in order. */
    juce::StringArray getActions() const;
    void clear();

    /** The tokens the service hands out (each sign-in gives new ones). */
    juce::String lastAccessToken() const;
    juce::String lastRefreshToken() const;

    /** A small PNG picture. */
    static juce::MemoryBlock makePng (int width, int height);

private:
    kz::test::LocalHttpServer::Reply answer (const kz::test::LocalHttpServer::Request& request);
    kz::test::LocalHttpServer::Reply answerPage (const Recorded& recorded);
    kz::test::LocalHttpServer::Reply answerAction (const juce::String& action, const Recorded& recorded);

    mutable juce::CriticalSection lock;
    std::vector<Recorded> requests;
    std::map<juce::String, Mode> modes;
    std::map<juce::String, juce::String> bodies;
    juce::String attachmentName{ "Night Drive.zg3n" };
    juce::String avatarAddress;
    juce::MemoryBlock attachmentData;
    int tokenCounter = 0;
    juce::String accessToken, refreshToken;
    juce::WaitableEvent held;
    kz::test::LocalHttpServer server;
};
} // namespace online_test
