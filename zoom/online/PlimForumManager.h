#pragma once

#include "zoom/device/PlimDeviceManager.h"
#include "zoom/online/PlimAttachmentInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlimBaseForumForm;
class PlimDevice;
class PlimPresetInfo;
class PlimSecretStore;
class PlimUploadPatchData;

/** The one client of the forum service of the running program: the signed-in user, the sign-in flow
    for sharing the current patch and for opening the online browser, the open forum form, the
    remembered sign-in, the forum's web requests and the downloaded patch that waits for its cell.

    Everything runs on the message thread except the web requests, which run on worker threads and
    hand their results back: the sign-in values are written only on the message thread, under a lock
    that lets the browser's download thread read a consistent copy.

    No password is kept beyond the request that uses it, and no password or token is ever written to
    the settings, a log or an address. A remembered sign-in keeps the user name and the picture in
    the settings and its refresh token in the desktop's secret store (or in memory for the run). */
class PlimForumManager : public PlimDeviceManager::Listener
{
public:
    /** Told when the user signs in or out. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void userLoggedIn (PlimForumManager*) = 0;
        virtual void userLoggedOut (PlimForumManager*) = 0;
    };

    /** What a worker needs to sign in and to send: copied on the message thread before it starts. */
    struct RequestContext
    {
        juce::String apiUrl, apiKey;
        juce::String userName, password, refreshToken;
        /** The current pedal (kept busy during the exchange); may be none. */
        std::shared_ptr<PlimDevice> device;
        /** The model ids the current pedal accepts. */
        juce::StringArray compatibleModels;
    };

    /** The values of a successful sign-in, made by a worker and stored by the message thread.
        The tokens are filled as soon as the service has issued them, even when a later step of the
        request fails or is stopped: the service has then already dropped the old refresh token. */
    struct SignIn
    {
        /** The account the request signed in to: the user name it sent with the password, or the
            one whose refresh token it renewed. */
        juce::String account;
        juce::String userName, userId, accessToken, refreshToken, scope;
        juce::Image avatar;
        /** Set when userName and avatar were read too ("user_info"). */
        bool hasProfile = false;
        /** Taken when the sign-in request was sent: a later request's result is the newer one. */
        juce::uint64 sequence = 0;
    };

    /** A sign-in under way on a worker. The worker hands its result over as soon as its token
        request has ended, also when the rest of its work goes on; the message thread then stores it
        (signInFinished), or, when this client goes first, waits for it and stores it. */
    class SignInInFlight
    {
    public:
        /** The worker's result (any thread); only the first call counts. */
        void finish (const SignIn& signIn);
        /** Waits up to the time given for the result; true once it is there. */
        bool waitForResult (int timeoutMs) { return done.wait (timeoutMs); }
        /** The result, once it is there. */
        std::optional<SignIn> getResult() const;

    private:
        mutable juce::CriticalSection lock;
        SignIn result;
        bool finished = false;
        juce::WaitableEvent done{ true };
    };

    class WebTransaction;

    /** The longest a token request can take once sent (it is never cut off): the connection time-out
        and as long again without an answer, with some slack. */
    static constexpr int tokenRequestLimitMs = 13000;

    /** Sign-in purposes. */
    enum Purpose
    {
        shareCurrentPatch = 1,
        openPatchBrowser = 2
    };

    //==============================================================================
    /** Settings keys of the forum's addresses (defaults from the build). */
    static constexpr const char* siteUrlKey = "forum.site.url";
    static constexpr const char* apiKeyKey = "forum.api.key";
    /** Further domains (separated by spaces or commas) whose pages the program may open. */
    static constexpr const char* domainsKey = "forum.domains";

    explicit PlimForumManager (PlimDeviceManager* manager);
    ~PlimForumManager() override;

    //==============================================================================
    /** Signs in for a purpose (1 share the current patch, 2 open the browser): checks the connection
        without blocking, re-signs in silently when a session or a remembered sign-in exists, else
        shows the sign-in form; then completes the purpose. */
    void login (int purpose);
    void sharePatch() { login (shareCurrentPatch); }
    void browsePatches() { login (openPatchBrowser); }
    /** Completes a sign-in: logged in, credentials saved when asked, then the purpose. */
    void handleLoginSuccess (int purpose, bool saveCredentials);
    /** Signs out when signed in: the session's values are forgotten. */
    void logout();
    bool isLoggedIn() const noexcept { return loggedIn; }
    void setLoggedIn (bool shouldBeLoggedIn);
    /** Forgets user id and tokens and tells the listeners; nothing when no user id is held. */
    void clearSession();
    void notifyLoggedIn();
    /** Asks the client window to show the online browser (command 10037, posted). */
    void showOnlineBrowser();

    /** Signs in behind a progress window ("Authentication..."); the result's error is the text to
        show ("Operation cancelled by user" when the window was dismissed). */
    juce::Result userAuthentication (const juce::String& userName, const juce::String& password,
                                     const juce::String& refreshToken);
    /** Shares a patch behind a progress window ("Share patch..."). */
    juce::Result uploadPatch (const PlimUploadPatchData& data);

    //==============================================================================
    // Web requests, on a worker thread (the thread may be none; it is asked only whether to stop).

    /** Signs in: "auth_refresh" with the context's refresh token, else "auth" with user name and
        password (only when a password is given), then "user_info" and the user's picture. Fills
        result on success; returns an error text (empty on success or when told to stop). A stop
        never cuts off a token request already sent: its tokens still go into result. */
    static juce::String requestAuthorization (juce::Thread* thread, const RequestContext& context, SignIn& result);
    /** Signs in, then sends the patch ("share_patch"). The thread's permalink is returned for the
        message thread to open. */
    static juce::String sendPatch (juce::Thread* thread, const RequestContext& context, const PlimUploadPatchData& data,
                                   SignIn& signIn, juce::String& permalink);
    /** Signs in, reads a forum thread and fetches its first attachment when it is a patch file the
        context's pedal accepts (download thread of the online browser). signedIn is told the sign-in
        as soon as it has ended, before the thread is read, so that it is not held up by the rest. */
    static juce::String downloadPatch (juce::Thread* thread, const RequestContext& context, int threadNumber,
                                       juce::String& title,
                                       std::vector<std::shared_ptr<PlimAttachmentInfo>>& attachments, SignIn& signIn,
                                       const std::function<void (const SignIn&)>& signedIn = {});
    /** The fields of a "share_patch" request, in their order (the token given). */
    static juce::StringPairArray makeShareFields (const RequestContext& context, const juce::String& accessToken,
                                                  const PlimUploadPatchData& data);
    /** The form hash of a text: h = 31 h + c over its code points, as a signed 32-bit decimal. */
    static juce::String hashText (const juce::String& text);

    /** True when a thread is given and it was told to stop. */
    static bool isCancelled (juce::Thread* thread) { return thread != nullptr && thread->threadShouldExit(); }

    /** Stores a successful sign-in (message thread), unless a sign-in sent later was stored already;
        a result without tokens changes nothing. A result for another account than the one held
        replaces the name and the picture too (no picture when its profile was not read), and is
        remembered only once that account's own sign-in is saved. */
    void applySignIn (const SignIn& signIn);

    /** A worker that signs in is about to start (message thread); it hands its result to the object
        returned. */
    std::shared_ptr<SignInInFlight> signInStarted();
    /** A sign-in has ended (message thread): its result (if any) is stored, and when no other sign-in
        is in flight the steps that waited run. Every started sign-in ends here, also one that was
        stopped or whose window was dismissed; a second call for the same one does nothing. */
    void signInFinished (const std::shared_ptr<SignInInFlight>& signIn);
    /** Runs a step that signs in with the held tokens once no sign-in is in flight (at once when
        none is): a renewal in flight makes the held refresh token worthless. Waiting steps run one
        at a time, in order; one that starts a sign-in holds back the rest until that has ended, so
        that each starts from the tokens the one before left. Dropped with this client. */
    void whenSignInsSettled (std::function<void()> step);
    /** True while a sign-in is in flight. */
    bool isSignInInFlight() const noexcept { return ! signInsInFlight.empty(); }
    /** What a worker signs in with now (the held user name and refresh token; no password). */
    RequestContext makeRequestContext (const juce::String& password = {}) const;

    //==============================================================================
    // Addresses and texts
    static juce::String getSiteUrl();
    static juce::String getForumsFolder() { return "forums"; }
    static juce::String getForumUrl();
    static juce::String getApiUrl();
    static juce::String getRegisterUrl();
    static juce::String getLostPasswordUrl();
    static juce::String getBbCodesHelpUrl();
    static juce::String getApiKey();
    /** The online browser's start page for a model; it carries no credential. */
    static juce::String getBrowserUrl (int shareId);
    static juce::String getServiceName() { return "Kestrum Patch Sharing Service"; }
    static juce::String getCancelledText() { return "Operation cancelled by user"; }
    static juce::String getUnexpectedResponseText() { return "Unexpected server response"; }
    static juce::String getMaintenanceText();
    static juce::String getOfflineText();
    /** True for an http or https address on the forum's own domains (the only pages opened). */
    static bool isForumAddress (const juce::String& address);
    /** Opens a forum page in the desktop's browser when it is a forum address; false otherwise. */
    static bool openForumPage (const juce::String& address);

    //==============================================================================
    // Forms
    void showLoginForm (int purpose);
    void showUploadForm();
    /** Prepares the form; on an error shows it and drops the form, else shows the form in a modal
        call-out that owns it. */
    void showForm (const juce::String& title, std::unique_ptr<PlimBaseForumForm> form);
    /** Closes the open form with result 0. */
    void closeOpenForm();
    PlimBaseForumForm* getOpenForm() const noexcept { return openForm; }
    /** Called by a form's destructor. */
    void formDeleted (PlimBaseForumForm* form);

    //==============================================================================
    // Remembered sign-in
    void saveCredentials();
    void loadCredentials();

    /** Shows an error box later, while this client still exists. */
    void showErrorAsync (const juce::String& text);

    //==============================================================================
    const juce::String& getUserName() const noexcept { return userName; }
    const juce::String& getUserId() const noexcept { return userId; }
    const juce::String& getAccessToken() const noexcept { return accessToken; }
    const juce::String& getRefreshToken() const noexcept { return refreshToken; }
    /** The user's picture when there is one, else the default picture. */
    const juce::Image& getAvatar() const noexcept { return avatar.isValid() ? avatar : defaultAvatar; }
    bool isRememberMe() const noexcept { return rememberMe; }
    PlimDeviceManager* getDeviceManager() const noexcept { return deviceManager; }

    //==============================================================================
    void setInstallCell (int cell) noexcept { installCell = cell; }
    int getInstallCell() const noexcept { return installCell; }
    /** Keeps a downloaded patch for its cell; an empty pointer also forgets the cell. */
    void setInstallPatch (std::shared_ptr<PlimPresetInfo> patch);
    std::shared_ptr<PlimPresetInfo> getInstallPatch() const { return installPatch; }

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    //==============================================================================
    void currentDeviceChanged() override { closeOpenForm(); }
    void deviceClosed() override;

    /** The secret-store account of a user's refresh token. */
    static juce::String secretAccount (const juce::String& user) { return "forum:" + user; }

private:
    void continueLogin (int purpose, bool signedInMeanwhile);
    void runWaitingSteps();
    /** True when a sign-in result belongs to the account whose name and picture are held. */
    bool isHeldAccount (const SignIn& signIn) const;
    void probeThen (std::function<void (bool online)> next);
    juce::PropertiesFile* getSettings() const;

    PlimDeviceManager* deviceManager;
    juce::String userName;
    juce::Image avatar, defaultAvatar;
    juce::String userId, accessToken, scope, refreshToken;
    /** The service's id of the account whose name and picture are held (empty when not known); kept
        when the session is cleared. */
    juce::String accountId;
    bool rememberMe = true;
    bool loggedIn = false;
    /** Set once the sign-in was saved: renewed refresh tokens then go to the secret store too. */
    bool sessionRemembered = false;
    /** Set from a login's click until its sign-in starts (the probe, then the wait for sign-ins in
        flight): further clicks meanwhile add nothing. */
    bool loginPending = false;
    std::shared_ptr<PlimPresetInfo> installPatch;
    int installCell = -1;
    PlimBaseForumForm* openForm = nullptr;
    juce::Array<Listener*> listeners;
    /** The sequence number of the sign-in stored last. */
    juce::uint64 appliedSignIn = 0;
    /** Sign-ins started whose result has not been stored yet, and the steps that wait for them. */
    std::vector<std::shared_ptr<SignInInFlight>> signInsInFlight;
    std::deque<std::function<void()>> afterSignIns;
    bool runningWaitingSteps = false;
    /** Guards the sign-in values against the download thread's reads. */
    mutable juce::CriticalSection sessionLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimForumManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimForumManager)
};
