#include "zoom/online/PlimForumManager.h"

#include "zoom/online/PlimBaseForumForm.h"
#include "zoom/online/PlimForumReplies.h"
#include "zoom/online/PlimForumRequest.h"
#include "zoom/online/PlimLoginForm.h"
#include "zoom/online/PlimSecretStore.h"
#include "zoom/online/PlimUploadPatchData.h"
#include "zoom/online/PlimUploadPatchForm.h"
#include "zoom/online/PlimWebTransaction.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/shared/PlimStringEncryptor.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/views/CommandIDs.h"

#ifndef KZ_FORUM_SITE_URL
#define KZ_FORUM_SITE_URL "https://www.kestrum.example"
#endif

#ifndef KZ_FORUM_API_KEY
#define KZ_FORUM_API_KEY "0123456789abcdef0123456789abcdef"
#endif

namespace
{
const char* const rememberMeKey = "forum.remember.me";
const char* const userNameKey = "forum.token1";
/** Where older versions kept the password; removed wherever it is found. */
const char* const oldPasswordKey = "forum.token2";
const char* const avatarKey = "forum.avatar";

juce::String settingOr (const char* key, const juce::String& fallback)
{
    auto* services = cmn::AppServices::get();
    auto* settings = services != nullptr ? services->getSettings() : nullptr;
    const auto value = settings != nullptr ? settings->getValue (key).trim() : juce::String();
    return value.isNotEmpty() ? value : fallback;
}

/** The host of an http or https address, lower case; empty for anything else or anything unusual. */
juce::String webHostOf (const juce::String& address)
{
    for (auto c : address)
        if (c <= 0x20 || c == 0x7f || c == '\\')
            return {};

    const auto lower = address.toLowerCase();
    juce::String rest;

    if (lower.startsWith ("https://"))
        rest = address.substring (8);
    else if (lower.startsWith ("http://"))
        rest = address.substring (7);
    else
        return {};

    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);

    if (authority.containsChar ('@') || authority.startsWithChar ('['))
        return {};

    const auto host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-") ||
        (authority.containsChar (':') && (port.isEmpty() || ! port.containsOnly ("0123456789"))))
        return {};

    return host;
}

/** A sign-in behind a progress window: the worker signs in, the message thread stores the result. */
class LoginTransaction : public PlimForumManager::WebTransaction
{
public:
    LoginTransaction (PlimForumManager* m, const juce::String& user, const juce::String& password,
                      const juce::String& refreshToken)
        : WebTransaction (m, "Authentication...")
    {
        context.userName = user;
        context.password = password;
        context.refreshToken = refreshToken;
    }

    ~LoginTransaction() override
    {
        // The password goes as soon as the request is over.
        context.password = juce::String();
    }

    juce::String performTransaction() override
    {
        return PlimForumManager::requestAuthorization (this, context, signIn);
    }

private:
    const PlimForumManager::SignIn* getSignIn() const override { return &signIn; }

    PlimForumManager::SignIn signIn;
};

/** An upload behind a progress window, with its own copy of the share data. */
class UploadPatchTransaction : public PlimForumManager::WebTransaction
{
public:
    UploadPatchTransaction (PlimForumManager* m, const PlimUploadPatchData& shareData)
        : WebTransaction (m, "Share patch...")
    {
        data = shareData;
    }

    juce::String performTransaction() override
    {
        return PlimForumManager::sendPatch (this, context, data, signIn, permalink);
    }

    void takeResults (PlimForumManager&) override
    {
        if (permalink.isNotEmpty())
            PlimForumManager::openForumPage (permalink);
    }

private:
    const PlimForumManager::SignIn* getSignIn() const override { return &signIn; }

    PlimUploadPatchData data;
    PlimForumManager::SignIn signIn;
    juce::String permalink;
};
} // namespace

static_assert (PlimForumManager::tokenRequestLimitMs > 2 * PlimForumRequest::timeoutMs,
               "a token request may take its connection time-out and as long again without an answer");

//==============================================================================
void PlimForumManager::SignInInFlight::finish (const SignIn& signIn)
{
    {
        const juce::ScopedLock sl (lock);

        if (finished)
            return;

        result = signIn;
        finished = true;
    }

    done.signal();
}

std::optional<PlimForumManager::SignIn> PlimForumManager::SignInInFlight::getResult() const
{
    const juce::ScopedLock sl (lock);
    return finished ? std::optional<SignIn> (result) : std::nullopt;
}

//==============================================================================
PlimForumManager::PlimForumManager (PlimDeviceManager* m)
    : deviceManager (m)
{
    cmn::BinResManager::getImage (defaultAvatar, PlimResources::defaultAvatar);
    loadCredentials();
}

PlimForumManager::~PlimForumManager()
{
    // A renewal on its way has already replaced the held refresh token at the service: its result
    // is waited for (a token request is never cut off, so it ends in time) and stored, so that a
    // remembered sign-in keeps the token that still works. What waited for it goes with this client.
    afterSignIns.clear();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)tokenRequestLimitMs;

    for (auto& inFlight : std::vector<std::shared_ptr<SignInInFlight>> (signInsInFlight))
    {
        const auto now = juce::Time::getMillisecondCounter();
        inFlight->waitForResult (now < deadline ? (int)(deadline - now) : 0);

        if (auto result = inFlight->getResult())
            applySignIn (*result);
    }

    signInsInFlight.clear();

    // An open form outlives nothing it points at: it checks the manager through a weak reference.
    masterReference.clear();
}

juce::PropertiesFile* PlimForumManager::getSettings() const
{
    auto* services = cmn::AppServices::get();
    return services != nullptr ? services->getSettings() : nullptr;
}

//==============================================================================
void PlimForumManager::probeThen (std::function<void (bool)> next)
{
    juce::WeakReference<PlimForumManager> weak (this);
    cmn::OnlineUtils::isInternetAvailableAsync (
        [weak, next] (bool online)
        {
            if (weak != nullptr)
                next (online);
        });
}

void PlimForumManager::login (int purpose)
{
    if (loginPending)
        return;

    loginPending = true;
    probeThen (
        [this, purpose] (bool online)
        {
            if (! online)
            {
                loginPending = false;
                closeOpenForm();
                clearSession();
                showErrorAsync (getOfflineText());
                return;
            }

            // A renewal still on its way (a download that was left) would make the held token
            // worthless: the silent sign-in starts from its result.
            juce::WeakReference<PlimForumManager> weak (this);
            whenSignInsSettled (
                [weak, purpose, storedBefore = appliedSignIn]
                {
                    if (auto* self = weak.get())
                    {
                        self->loginPending = false;
                        self->continueLogin (purpose, self->appliedSignIn != storedBefore);
                    }
                });
        });
}

void PlimForumManager::continueLogin (int purpose, bool signedInMeanwhile)
{
    // A sign-in that ended while this one waited has just renewed the session: its tokens are
    // fresh, and renewing them again would only spend them.
    if (signedInMeanwhile && accessToken.isNotEmpty() && refreshToken.isNotEmpty())
    {
        handleLoginSuccess (purpose, rememberMe);
        return;
    }

    auto token = refreshToken;

    // A remembered sign-in renews itself from the secret store.
    if (token.isEmpty() && rememberMe && userName.isNotEmpty())
        token = PlimSecretStore::get()->load (secretAccount (userName));

    if (loggedIn || token.isNotEmpty())
    {
        juce::WeakReference<PlimForumManager> weak (this);
        const auto result = userAuthentication (userName, {}, token);

        if (weak == nullptr)
            return;

        if (result.wasOk())
        {
            handleLoginSuccess (purpose, rememberMe);
            return;
        }
    }

    // A failed or cancelled silent sign-in asks the user, without an error box.
    showLoginForm (purpose);
}

void PlimForumManager::handleLoginSuccess (int purpose, bool save)
{
    if (! loggedIn)
    {
        loggedIn = true;
        notifyLoggedIn();
    }

    if (save)
        saveCredentials();

    if (purpose == shareCurrentPatch)
        showUploadForm();
    else if (purpose == openPatchBrowser)
        showOnlineBrowser();
}

void PlimForumManager::logout()
{
    if (loggedIn)
        setLoggedIn (false);
}

void PlimForumManager::setLoggedIn (bool shouldBeLoggedIn)
{
    if (shouldBeLoggedIn == loggedIn)
        return;

    loggedIn = shouldBeLoggedIn;

    if (loggedIn)
        notifyLoggedIn();
    else
        clearSession();
}

void PlimForumManager::clearSession()
{
    if (userId.isEmpty())
        return;

    {
        const juce::ScopedLock sl (sessionLock);
        userId = {};
        accessToken = {};
        refreshToken = {};
    }

    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->userLoggedOut (this);
}

void PlimForumManager::notifyLoggedIn()
{
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->userLoggedIn (this);
}

void PlimForumManager::showOnlineBrowser()
{
    if (auto* services = cmn::AppServices::get())
        services->postCommand (CommandIDs::sharedPatchesRepository);
}

void PlimForumManager::deviceClosed()
{
    closeOpenForm();
    logout();
}

//==============================================================================
juce::Result PlimForumManager::userAuthentication (const juce::String& user, const juce::String& password,
                                                   const juce::String& token)
{
    LoginTransaction transaction (this, user, password, token);
    const auto error = transaction.runTransaction (getCancelledText());
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result PlimForumManager::uploadPatch (const PlimUploadPatchData& data)
{
    UploadPatchTransaction transaction (this, data);
    const auto error = transaction.runTransaction (getCancelledText());
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

void PlimForumManager::applySignIn (const SignIn& signIn)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Results come back in any order (a stopped download may report after a newer sign-in); only the
    // refresh token of the latest request is still good at the service.
    if (signIn.accessToken.isEmpty() || signIn.sequence < appliedSignIn)
        return;

    appliedSignIn = signIn.sequence;

    // The service's own name for the account once the profile was read, else the name it was asked for.
    const auto owner = signIn.hasProfile && signIn.userName.isNotEmpty() ? signIn.userName : signIn.account;
    const bool anotherAccount = ! isHeldAccount (signIn);

    {
        const juce::ScopedLock sl (sessionLock);

        // Name and picture always belong to the tokens held: never one account's face on another's session.
        if (signIn.hasProfile || anotherAccount)
        {
            userName = owner;
            avatar = signIn.hasProfile ? signIn.avatar : juce::Image();
        }

        userId = signIn.userId;
        accountId = signIn.userId;
        accessToken = signIn.accessToken;
        refreshToken = signIn.refreshToken;
        scope = signIn.scope;
    }

    // The remembered sign-in belongs to the account that saved it; another account's tokens are
    // remembered only when its own sign-in is saved, and never in the first one's entry.
    if (anotherAccount)
        sessionRemembered = false;

    // Every sign-in renews the refresh token; a remembered one keeps the newest.
    if (sessionRemembered && rememberMe && userName.isNotEmpty())
        PlimSecretStore::get()->store (secretAccount (userName), refreshToken);

    if (anotherAccount && openForm != nullptr)
        openForm->repaint();
}

bool PlimForumManager::isHeldAccount (const SignIn& signIn) const
{
    // The service's id tells accounts apart. Without one on both sides the name does, compared
    // without regard to case: the user may type it otherwise than the forum spells it.
    if (signIn.userId.isNotEmpty() && accountId.isNotEmpty())
        return signIn.userId == accountId;

    const auto name = signIn.hasProfile && signIn.userName.isNotEmpty() ? signIn.userName : signIn.account;
    return name.equalsIgnoreCase (userName);
}

std::shared_ptr<PlimForumManager::SignInInFlight> PlimForumManager::signInStarted()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto inFlight = std::make_shared<SignInInFlight>();
    signInsInFlight.push_back (inFlight);
    return inFlight;
}

void PlimForumManager::signInFinished (const std::shared_ptr<SignInInFlight>& inFlight)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = std::find (signInsInFlight.begin(), signInsInFlight.end(), inFlight);

    if (found == signInsInFlight.end())
        return;

    signInsInFlight.erase (found);

    if (auto result = inFlight->getResult())
        applySignIn (*result);

    runWaitingSteps();
}

void PlimForumManager::whenSignInsSettled (std::function<void()> step)
{
    JUCE_ASSERT_MESSAGE_THREAD
    afterSignIns.push_back (std::move (step));
    runWaitingSteps();
}

void PlimForumManager::runWaitingSteps()
{
    // A step may wait in a modal loop in which a sign-in ends: the loop that runs it goes on once
    // it has returned, never from inside it.
    if (runningWaitingSteps)
        return;

    juce::WeakReference<PlimForumManager> weak (this);
    runningWaitingSteps = true;

    // One at a time: a step that starts a sign-in holds back the rest until its result is stored.
    while (signInsInFlight.empty() && ! afterSignIns.empty())
    {
        auto step = std::move (afterSignIns.front());
        afterSignIns.pop_front();

        if (step)
            step();

        if (weak == nullptr)
            return;
    }

    runningWaitingSteps = false;
}

PlimForumManager::RequestContext PlimForumManager::makeRequestContext (const juce::String& password) const
{
    RequestContext context;
    context.apiUrl = getApiUrl();
    context.apiKey = getApiKey();

    {
        const juce::ScopedLock sl (sessionLock);
        context.userName = userName;
        context.refreshToken = refreshToken;
    }

    context.password = password;

    if (deviceManager != nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        context.device = deviceManager->getDevice();

        if (context.device != nullptr)
            context.compatibleModels = context.device->getCompatibleModels();
    }

    return context;
}

//==============================================================================
juce::String PlimForumManager::getSiteUrl()
{
    auto site = settingOr (siteUrlKey, KZ_FORUM_SITE_URL);

    while (site.endsWithChar ('/'))
        site = site.dropLastCharacters (1);

    return site;
}

juce::String PlimForumManager::getForumUrl() { return getSiteUrl() + "/" + getForumsFolder() + "/"; }
juce::String PlimForumManager::getApiUrl() { return getForumUrl() + "api.php"; }
juce::String PlimForumManager::getRegisterUrl() { return getForumUrl() + "register/"; }
juce::String PlimForumManager::getLostPasswordUrl() { return getForumUrl() + "lost-password/"; }
juce::String PlimForumManager::getBbCodesHelpUrl() { return getForumUrl() + "help/bb-codes/"; }
juce::String PlimForumManager::getApiKey() { return settingOr (apiKeyKey, KZ_FORUM_API_KEY); }

juce::String PlimForumManager::getBrowserUrl (int shareId)
{
    return getForumUrl() + "browser.php?share_id=" + juce::String (shareId);
}

juce::String PlimForumManager::getMaintenanceText()
{
    return juce::String ("Sorry, _SNAME_ is temporarily down for maintenance. Please check back soon.")
        .replace ("_SNAME_", getServiceName());
}

juce::String PlimForumManager::getOfflineText()
{
    return juce::String ("You appear to be offline. An internet connection is required to connect to the _SNAME_.")
        .replace ("_SNAME_", getServiceName());
}

bool PlimForumManager::isForumAddress (const juce::String& address)
{
    const auto host = webHostOf (address);

    if (host.isEmpty())
        return false;

    juce::StringArray domains;
    domains.add (webHostOf (getSiteUrl()));
    domains.addTokens (settingOr (domainsKey, {}).toLowerCase(), " ,", {});
    domains.trim();
    domains.removeEmptyStrings();

    for (auto& domain : domains)
        if (host == domain || host.endsWith ("." + domain))
            return true;

    return false;
}

bool PlimForumManager::openForumPage (const juce::String& address)
{
    return isForumAddress (address) && cmn::DesktopLauncher::get().openAddress (address);
}

//==============================================================================
void PlimForumManager::showLoginForm (int purpose)
{
    showForm ("LogIn", std::make_unique<PlimLoginForm> (this, purpose));
}

void PlimForumManager::showUploadForm()
{
    showForm ("Share patch online", std::make_unique<PlimUploadPatchForm> (this));
}

void PlimForumManager::showForm (const juce::String& title, std::unique_ptr<PlimBaseForumForm> form)
{
    if (form == nullptr)
        return;

    closeOpenForm();
    openForm = form.get();

    if (const auto error = form->createForm(); error.isNotEmpty())
    {
        form.reset();
        showErrorAsync (error);
        return;
    }

    cmn::CallOutDialog::launchModal (title, std::move (form), {});
}

void PlimForumManager::closeOpenForm()
{
    if (openForm != nullptr)
        openForm->closeForm (0);
}

void PlimForumManager::formDeleted (PlimBaseForumForm* form)
{
    if (openForm == form)
        openForm = nullptr;
}

//==============================================================================
void PlimForumManager::saveCredentials()
{
    auto* settings = getSettings();

    if (settings == nullptr)
        return;

    const PlimStringEncryptor encryptor (PlimStringEncryptor::getCredentialKey());
    settings->setValue (rememberMeKey, rememberMe);
    settings->setValue (userNameKey, userName.isEmpty() ? juce::String() : encryptor.encrypt (userName));
    settings->removeValue (oldPasswordKey);

    juce::String picture;

    if (avatar.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (avatar, png))
            picture = juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    settings->setValue (avatarKey, picture);

    // The refresh token is a secret: it goes to the secret store, never to the settings.
    if (userName.isNotEmpty() && refreshToken.isNotEmpty())
        PlimSecretStore::get()->store (secretAccount (userName), refreshToken);

    sessionRemembered = true;

    if (auto* services = cmn::AppServices::get())
        services->saveSettings();
}

void PlimForumManager::loadCredentials()
{
    auto* settings = getSettings();

    if (settings == nullptr)
        return;

    rememberMe = settings->getBoolValue (rememberMeKey, true);
    const auto storedName = settings->getValue (userNameKey).trim();
    userName = storedName.isEmpty()
                   ? juce::String()
                   : PlimStringEncryptor (PlimStringEncryptor::getCredentialKey()).decrypt (storedName);

    juce::MemoryOutputStream picture (256);
    const auto storedPicture = settings->getValue (avatarKey).trim();

    // Stored pictures were checked when fetched; the same limits hold when they are read back.
    if (storedPicture.length() <= PlimForumReplies::maxAvatarBytes * 2 &&
        juce::Base64::convertFromBase64 (picture, storedPicture) && picture.getDataSize() > 0)
        avatar = PlimForumReplies::decodeAvatar (picture.getData(), picture.getDataSize());

    // Older versions kept the password here; it is never kept now.
    if (settings->containsKey (oldPasswordKey))
    {
        settings->removeValue (oldPasswordKey);

        if (auto* services = cmn::AppServices::get())
            services->saveSettings();
    }
}

void PlimForumManager::showErrorAsync (const juce::String& text)
{
    juce::WeakReference<PlimForumManager> weak (this);
    juce::MessageManager::callAsync (
        [weak, text]
        {
            if (weak != nullptr)
                if (auto* services = cmn::AppServices::get())
                    services->showErrorMessage (text);
        });
}

void PlimForumManager::setInstallPatch (std::shared_ptr<PlimPresetInfo> patch)
{
    installPatch = std::move (patch);

    if (installPatch == nullptr)
        installCell = -1;
}
