#pragma once

#include "FakeForumServer.h"

#include "support/TestApplication.h"
#include "support/TestSupport.h"
#include "zoom/zxn_device/ZxnDeviceFixture.h"

#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimLoginForm.h"
#include "zoom/online/PlimSecretStore.h"
#include "zoom/online/PlimUploadPatchForm.h"

namespace online_test
{
/** Keeps the boxes the program would show, and answers questions with a set answer. */
struct CapturingPresenter : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        shown.push_back (request);
        if (request.onResult)
            request.onResult (answer);
    }
    juce::StringArray texts() const
    {
        juce::StringArray out;
        for (auto& r : shown)
            out.add (r.text);
        return out;
    }
    std::vector<cmn::MessageBoxRequest> shown;
    int answer = 1;
};

/** Records the addresses the program would open. */
struct CapturingLauncher : cmn::DesktopLauncher
{
    bool openFolder (const juce::File&) override { return true; }
    bool openAddress (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};

/** The secret store of the tests: in memory, counting what it was given. */
struct RecordingSecretStore : PlimMemorySecretStore
{
    bool store (const juce::String& account, const juce::String& secret) override
    {
        stored.add (account);
        return PlimMemorySecretStore::store (account, secret);
    }
    juce::StringArray stored;
};

/** Keeps every log line. */
struct RecordingLogger : juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }
    juce::CriticalSection lock;
    juce::StringArray lines;
};

/** The forum client of an emulated G3n, talking to the fake forum service, in the test
    application with its settings under a temporary config home. */
class ForumFixture : public zxn_device_test::ZxnFixture
{
protected:
    void SetUp() override
    {
        ZxnFixture::SetUp();
        app->initialise();
        juce::Logger::setCurrentLogger (&logger);
        cmn::MessageBoxPresenter::set (presenter);
        cmn::DesktopLauncher::set (launcher);
        PlimSecretStore::set (secrets);
        juce::LookAndFeel::setDefaultLookAndFeel (&standard);

        auto& settings = app->getProperties();
        settings.setValue (PlimForumManager::siteUrlKey, server.getSiteUrl());
        settings.setValue (PlimForumManager::apiKeyKey, FakeForumServer::apiKey);
        settings.setValue (cmn::OnlineUtils::probeHostsKey, server.getProbeUrl());
    }

    void TearDown() override
    {
        closeModals();
        if (forum != nullptr)
            manager->removeListener (forum.get());
        forum.reset();
        ZxnFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        PlimSecretStore::set (nullptr);
        cmn::DesktopLauncher::set (nullptr);
        cmn::MessageBoxPresenter::set (nullptr);
        juce::Logger::setCurrentLogger (nullptr);
    }

    /** Opens the emulated pedal and makes the forum client for it. */
    void start()
    {
        makePedal ("zg3n");
        ASSERT_TRUE (openAndLoad());
        device->activate();
        device->stopTimer();
        device->getLoadDamper().stop();
        settle (100);
        makeForum();
    }

    void makeForum()
    {
        forum = std::make_unique<PlimForumManager> (manager.get());
        manager->addListener (forum.get());
    }

    template <typename Form> Form* waitForForm (int timeoutMs = 8000)
    {
        kz::test::waitUntil (
            [this]
            { return dynamic_cast<Form*> (forum->getOpenForm()) != nullptr && forum->getOpenForm()->isShowing(); },
            timeoutMs);
        return dynamic_cast<Form*> (forum->getOpenForm());
    }

    /** Types into the sign-in form and clicks Login; returns once the request is over. */
    void signInThroughForm (PlimLoginForm& form, const juce::String& user = FakeForumServer::userName,
                            const juce::String& password = FakeForumServer::password)
    {
        form.userEditor.setText (user);
        form.passwordEditor.setText (password);
        form.loginButton.triggerClick();
        settle (50);
    }

    /** Signs in through the form for sharing ("Remember me" unticked) and returns the share form. */
    PlimUploadPatchForm* signInForSharing()
    {
        forum->sharePatch();
        auto* login = waitForForm<PlimLoginForm>();
        EXPECT_NE (login, nullptr) << presenter->texts().joinIntoString ("|");
        if (login == nullptr)
            return nullptr;
        login->rememberToggle.setToggleState (false, juce::dontSendNotification);
        signInThroughForm (*login);
        return waitForForm<PlimUploadPatchForm>();
    }

    /** Signs in through the form for sharing with "Remember me" left ticked, as offered, and closes the share
        form again; false when a form did not come. */
    bool signInRememberedThroughShare()
    {
        forum->sharePatch();
        auto* login = waitForForm<PlimLoginForm>();
        if (login == nullptr || ! login->rememberToggle.getToggleState())
            return false;
        signInThroughForm (*login);
        const bool shareFormCame = waitForForm<PlimUploadPatchForm>() != nullptr;
        closeModals();
        return shareFormCame;
    }

    void closeModals()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        kz::test::pump (50);
    }

    /** Every secret the test used or the service handed out. */
    juce::StringArray secretsSeen() const
    {
        juce::StringArray out{ FakeForumServer::password, juce::URL::addEscapeChars (FakeForumServer::password, true) };

        for (auto& r : server.getRequests())
            for (auto name : { "access_token", "refresh_token", "token", "password" })
                if (r.field (name).isNotEmpty())
                    out.addIfNotAlreadyThere (r.field (name));

        out.addIfNotAlreadyThere (server.lastAccessToken());
        out.addIfNotAlreadyThere (server.lastRefreshToken());
        out.removeEmptyStrings();
        return out;
    }

    /** No request line, address or log line, and not the settings file, holds a secret. */
    void expectNoSecretLeaked()
    {
        app->saveSettings();
        const auto settingsText = app->getProperties().getFile().loadFileAsString();
        const auto secrets = secretsSeen();

        for (auto& secret : secrets)
        {
            for (auto& r : server.getRequests())
                EXPECT_FALSE (r.head.upToFirstOccurrenceOf ("\r\n", false, false).contains (secret)) << r.head;

            for (auto& line : logger.lines)
                EXPECT_FALSE (line.contains (secret)) << line;

            EXPECT_FALSE (settingsText.contains (secret)) << "the settings file holds a secret";
        }

        EXPECT_FALSE (app->getProperties().containsKey ("forum.token2"));
    }

    kz::test::ScopedConfigHome config;
    std::unique_ptr<kz::test::TestApplication> app = std::make_unique<kz::test::TestApplication>();
    FakeForumServer server;
    RecordingLogger logger;
    std::shared_ptr<CapturingPresenter> presenter = std::make_shared<CapturingPresenter>();
    std::shared_ptr<CapturingLauncher> launcher = std::make_shared<CapturingLauncher>();
    std::shared_ptr<RecordingSecretStore> secrets = std::make_shared<RecordingSecretStore>();
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    std::unique_ptr<PlimForumManager> forum;
};
} // namespace online_test
