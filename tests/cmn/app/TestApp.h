#pragma once

#include "cmn/app/AppBase.h"
#include "cmn/app/AppBaseServices.h"

/** An application object for tests of the common framework: records what the framework asks of
    the product instead of quitting or posting start-up commands. Registered, and installed as the
    program's services, while it exists. */
class TestApp : public cmn::AppBase
{
public:
    TestApp() { cmn::AppBase::registerInstance (this); }
    ~TestApp() override { cmn::AppBase::registerInstance (nullptr); }

    juce::String getContactUrl() const override { return "https://contact.example"; }
    void requestQuit() override { ++quitRequests; }
    void postInitOnStartup() override { ++startUpPosts; }
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    bool isOperationInProgress() const override { return operationRunning; }

    int quitRequests = 0;
    int startUpPosts = 0;
    int busy = 0;
    bool operationRunning = false;

private:
    cmn::AppBaseServices services{ *this };
    cmn::ScopedAppServices installed{ services };
};
