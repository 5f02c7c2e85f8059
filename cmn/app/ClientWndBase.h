#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>
#include <vector>

#include "cmn/app/DocBase.h"
#include "cmn/app/EditorViewBase.h"
#include "cmn/app/LatestVersionChecker.h"
#include "cmn/ui/ViewBase.h"

namespace cmn
{
class LobbyViewBase;

/** The main window's content: shows one view at a time (welcome view, the current document's
    editor view, or the lobby), switching between them with a 300 ms slide. The lobby covers the
    editor view, which stays alive underneath; shortcuts are off while the lobby is shown. The
    product implements the view factories and the command table. */
class ClientWndBase : public juce::Component,
                      public ViewHost,
                      public juce::ChangeListener,
                      public juce::ApplicationCommandTarget,
                      public juce::OpenGLRenderer,
                      public LatestVersionChecker::Listener
{
public:
    /** What the client shows. */
    enum ViewKind
    {
        nothingShown = 0,
        switchingViews = 1,
        lobbyShown = 2,
        welcomeShown = 3,
        editorShown = 4
    };

    ClientWndBase();
    ~ClientWndBase() override;

    /** Called once right after construction: registers the client as the main component and
        sizes it to 1366 x 768. */
    virtual bool initialise();

    void scheduleQuit() override;
    /** Runs and clears the scheduled action, if any. */
    virtual void runScheduledAction();

    /** Address of the published version document. */
    virtual juce::String getLatestVersionUrl() = 0;
    virtual std::shared_ptr<LobbyViewBase> createLobbyView() = 0;
    virtual std::shared_ptr<ViewBase> createWelcomeView() = 0;
    virtual std::shared_ptr<EditorViewBase> createEditorView (const std::shared_ptr<DocBase>& document) = 0;
    /** The current document changed (empty when none). */
    virtual void documentActivated (const std::shared_ptr<DocBase>& document) = 0;
    /** A different view became current. */
    virtual void viewActivated (const std::shared_ptr<ViewBase>& view) = 0;
    /** Runs once, after the first editor view became current. */
    virtual void viewShown() {}
    /** The document of the editor view, or empty. */
    virtual std::shared_ptr<DocBase> getCurrentDocument() const;

    /** Switches to kind 2 (lobby, on pageId/subPageId), 3 (welcome) or 4 (the document's editor). */
    void showView (int kind, const std::shared_ptr<DocBase>& document, bool animate, int pageId = 0, int subPageId = 0);
    /** Completes the switch to the target view. */
    void finishViewSwitch();
    /** Shows the welcome view at once, without animation. */
    void showInitialView();
    std::shared_ptr<ViewBase> getWelcomeView();
    /** Opens the lobby on a page (or selects the page when the lobby is shown); posted. */
    void showLobby (int pageId);
    /** Leaves the lobby for the editor view, or the welcome view without one. */
    void showDocumentView();
    bool isSwitchingViews() const noexcept { return viewKind == switchingViews; }
    /** Asks the editor view (also when covered) whether the program may quit. */
    virtual bool canQuit();
    /** The update check, on a worker: offers a newer version, or for a manual check says that
        the program is up to date or that the internet cannot be reached. An answer later than
        LatestVersionChecker::answerTimeMs shows nothing. Nothing happens without a version
        checker. */
    virtual void checkForUpdates (bool manual);
    LatestVersionChecker* getVersionChecker() const noexcept { return versionChecker.get(); }

    // LatestVersionChecker::Listener
    void versionCheckFinished (LatestVersionChecker& checker) override;
    void versionCheckOverdue (LatestVersionChecker& checker) override;
    /** Installs a menu bar model on the enclosing document window (null removes it). */
    void setMenuBarModel (juce::MenuBarModel* model);
    /** Rendering mode and the window icon of the native window. */
    void applyWindowIcon();

    int getViewKind() const noexcept { return viewKind; }
    const std::shared_ptr<ViewBase>& getCurrentView() const noexcept { return currentView; }
    const std::shared_ptr<EditorViewBase>& getEditorView() const noexcept { return editorView; }
    const std::shared_ptr<ViewBase>& getLobbyView() const noexcept { return lobbyView; }
    void setWindowImage (const juce::Image& image) { windowImage = image; }
    const juce::Image& getWindowImage() const noexcept { return windowImage; }
    bool isMainClient() const noexcept { return mainClient; }

    // juce::Component
    void paint (juce::Graphics&) override {}
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    // juce::ChangeListener
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo&) override { return false; }

    // juce::OpenGLRenderer: no context is ever attached to the client
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

private:
    void placeView (ViewBase& view, juce::Rectangle<int> bounds, bool bringToFront);
    void hideView (ViewBase& view);
    void dropEditorView();
    void dropLobby();
    void addKeyMappings (bool add);
    bool isLobby (const ViewBase* view) const;
    void endUpdateWait();

    int viewKind = nothingShown;
    std::shared_ptr<ViewBase> welcomeView;
    std::shared_ptr<EditorViewBase> editorView;
    std::shared_ptr<ViewBase> lobbyView;
    std::shared_ptr<ViewBase> currentView;
    std::shared_ptr<ViewBase> targetView;
    juce::ComponentAnimator animator;
    std::function<void()> scheduledAction;
    juce::Image windowImage;
    bool mainClient = true;
    bool firstEditorPending = true;
    bool keyMappingsAttached = false;
    std::unique_ptr<LatestVersionChecker> versionChecker;
    bool manualUpdateCheck = false, showingWaitCursor = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClientWndBase)
};
} // namespace cmn
