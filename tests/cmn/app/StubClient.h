#pragma once

#include "cmn/app/ClientWndBase.h"

/** The main window's client with a plain welcome view, no lobby and no editor view: the least a test of
    the framework needs; tests override what they look at. */
struct StubClient : cmn::ClientWndBase
{
    juce::String getLatestVersionUrl() override { return {}; }
    std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override { return nullptr; }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>&) override
    {
        return nullptr;
    }
    void documentActivated (const std::shared_ptr<cmn::DocBase>&) override {}
    void viewActivated (const std::shared_ptr<cmn::ViewBase>&) override {}
};
