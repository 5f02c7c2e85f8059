/*
 * Fills the client area with one current view (welcome, editor or lobby) and switches between
 * them, with a slide if asked for. showView() puts the new view in targetView and starts the
 * slide; the animator's change message then leads to finishViewSwitch(), which makes the target
 * current, drops views no longer needed and updates menu, keys and focus. Without a slide,
 * finishViewSwitch() runs at once. An editor stays alive under the lobby, so its document remains
 * the current one. The update check runs beside this and reports back through listener calls.
 */
#include "cmn/app/ClientWndBase.h"

#include <algorithm>

#include "cmn/app/AppBase.h"
#include "cmn/app/LatestVersionUserDialog.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/core/Version.h"
#include "cmn/ui/FullClientDialog.h"
#include "cmn/ui/LobbyViewBase.h"

namespace cmn
{
ClientWndBase::ClientWndBase() = default;

ClientWndBase::~ClientWndBase()
{
    auto* app = AppBase::getInstanceIfReady();

    // A full client dialog lies over this component and is sized by it, so it is closed with it.
    if (app != nullptr)
        if (auto* dialog = app->getFullClientDialog())
            dialog->exitModalState (0);

    // The listener goes first, so that the change message from cancelling cannot lead to
    // finishViewSwitch() during teardown.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);

    // Cleared only while it is still this component, so that another one registered since then is
    // kept.
    if (mainClient && app != nullptr && app->getMainComponent() == this)
        app->setMainComponent (nullptr);

    if (editorView != nullptr)
        editorView->removeChangeListener (this);

    // The views leave the component tree before the pointers that keep them alive are released.
    removeAllChildren();
    targetView.reset();
    currentView.reset();
    welcomeView.reset();
    editorView.reset();
    lobbyView.reset();

    if (versionChecker != nullptr)
        versionChecker->removeListener (this);

    // A check may still be running: its wait cursor is taken down here, as no listener call will
    // do it any more.
    endUpdateWait();
    versionChecker.reset();
    masterReference.clear();
}

bool ClientWndBase::initialise()
{
    setOpaque (true);
    versionChecker = std::make_unique<LatestVersionChecker> (getLatestVersionUrl());

    if (mainClient)
        if (auto* app = AppBase::getInstanceIfReady())
            app->setMainComponent (this);

    setSize (1366, 768);
    animator.addChangeListener (this);
    return true;
}

void ClientWndBase::scheduleQuit()
{
    // Kept until the lobby has been left: finishViewSwitch() then posts runScheduledAction().
    scheduledAction = []
    {
        if (auto* app = AppBase::getInstanceIfReady())
            app->requestQuit();
    };
}

void ClientWndBase::runScheduledAction()
{
    // Moved out and cleared before the call, so that the action runs once and may itself schedule
    // another one. The explicit nullptr is needed because a moved-from std::function need not be
    // empty.
    auto action = std::move (scheduledAction);
    scheduledAction = nullptr;

    if (action)
        action();
}

std::shared_ptr<DocBase> ClientWndBase::getCurrentDocument() const
{
    return editorView != nullptr ? editorView->getDocument() : nullptr;
}

bool ClientWndBase::isLobby (const ViewBase* view) const
{
    return dynamic_cast<const LobbyViewBase*> (view) != nullptr;
}

std::shared_ptr<ViewBase> ClientWndBase::getWelcomeView()
{
    // Created on first use and kept for the life of the client; a null result is tried again at
    // the next call.
    if (welcomeView == nullptr)
        welcomeView = createWelcomeView();

    return welcomeView;
}

//==============================================================================
void ClientWndBase::showView (int kind, const std::shared_ptr<DocBase>& document, bool animate, int pageId,
                              int subPageId)
{
    // A switch still under way ends first, also one whose slide has ended but whose end is not reported yet
    // (the message thread was busy): its view becomes the current one instead of being let go unshown.
    if (animator.isAnimating() || targetView != nullptr)
    {
        // true puts the sliding component at its final bounds. The change message this causes
        // arrives later and finds the switch already finished.
        animator.cancelAllAnimations (true);
        finishViewSwitch();
    }

    const juce::Rectangle<int> area (0, 0, getWidth(), getHeight());

    if (editorView != nullptr)
        editorView->transitionStarting();

    if (kind == lobbyShown)
    {
        auto lobby = createLobbyView();

        if (lobby == nullptr)
            return;

        lobby->setupPages (pageId, subPageId, this);
        targetView = lobby;
        // Added invisible; placeView() shows it once it stands at the start of its slide.
        addChildComponent (*lobby);
    }
    else if (kind == welcomeShown)
    {
        targetView = getWelcomeView();
    }
    else if (kind == editorShown)
    {
        if (editorView != nullptr && editorView->getDocument() == document)
        {
            // The same document keeps its editor, with all its state. It is made visible in place,
            // so that a lobby sliding away uncovers it.
            targetView = editorView;
            editorView->setBounds (area);
            editorView->setVisible (true);

            if (auto welcome = getWelcomeView(); welcome != nullptr && welcome->getParentComponent() == this)
                welcome->toBehind (editorView.get());
        }
        else
        {
            auto view = createEditorView (document);

            if (view == nullptr)
                return; // nothing to show for this document: the current view stays

            view->addChangeListener (this);
            targetView = view;
            addChildComponent (*view);
            view->setBounds (area);

            if (currentView != nullptr && isLobby (currentView.get()))
            {
                // Below the lobby for the same reason: the lobby moves and the new editor is
                // already in place under it.
                view->toBehind (currentView.get());
                view->setVisible (true);
            }
        }
    }
    else
    {
        return;
    }

    // Already on screen, for example the editor asked for again with its own document: there is
    // nothing to switch.
    if (targetView == currentView)
    {
        targetView.reset();
        return;
    }

    // The very first view has nothing to slide over, so it appears at once.
    if (targetView == welcomeView && currentView == nullptr)
    {
        if (welcomeView->getParentComponent() != this)
            addChildComponent (*welcomeView);

        finishViewSwitch();
        return;
    }

    const int w = getWidth(), h = getHeight();
    ViewBase* moving = nullptr;
    juce::Rectangle<int> finalBounds;

    if (targetView == welcomeView)
    {
        if (welcomeView->getParentComponent() != this)
            addChildComponent (*welcomeView);

        welcomeView->setBounds (area);
        welcomeView->setVisible (true);
    }

    const bool currentIsLobby = currentView != nullptr && isLobby (currentView.get());

    if (isLobby (targetView.get()) || currentIsLobby)
    {
        if (currentIsLobby)
        {
            moving = currentView.get();
            // One pixel beyond the left edge: with a width of 1366 the lobby ends at x = -1367,
            // its right edge at -1.
            finalBounds = { -(w + 1), 0, w, h };
        }
        else
        {
            if (mainClient)
                setMenuBarModel (nullptr);

            // The lobby enters from the left, the side it also leaves by; editors use the right.
            placeView (*targetView, { -(w + 1), 0, w, h }, true);
            moving = targetView.get();
            finalBounds = area;
        }
    }
    else if (dynamic_cast<EditorViewBase*> (targetView.get()) != nullptr && targetView != editorView)
    {
        // A new editor that replaces another view starts just outside the right edge and slides
        // over it.
        placeView (*targetView, { w + 1, 0, w, h }, true);
        moving = targetView.get();
        finalBounds = area;
    }
    else if (targetView == editorView)
    {
        moving = editorView.get();
        finalBounds = { w + 1, 0, w, h };
    }
    else if (dynamic_cast<EditorViewBase*> (currentView.get()) != nullptr && targetView == welcomeView)
    {
        // Back to the welcome view, which already lies in place: the editor slides out to the
        // right and uncovers it.
        moving = currentView.get();
        finalBounds = { w + 1, 0, w, h };
    }

    // While the switch is under way no view counts as shown; finishViewSwitch() sets the final
    // kind.
    viewKind = nothingShown;

    // A window that is not showing gets no slide, and the switch is completed right away below.
    if (animate && isShowing())
    {
        if (currentView != nullptr)
            currentView->transitionStarting();

        targetView->transitionStarting();

        if (moving != nullptr)
        {
            viewKind = switchingViews;
            // Slides a snapshot for 300 ms, fast at first and slowing to a stop. The return leaves
            // the rest to changeListenerCallback().
            animator.animateComponent (moving, finalBounds, 1.0f, 300, true, 12.0, 0.0);
            return;
        }
    }

    finishViewSwitch();
}

void ClientWndBase::placeView (ViewBase& view, juce::Rectangle<int> bounds, bool bringToFront)
{
    // The editor is told that the lobby covers it; hideView() takes this back when the lobby goes.
    if (isLobby (&view) && editorView != nullptr)
        editorView->setCovered (true);

    view.setBounds (bounds);
    view.setVisible (true);

    if (bringToFront)
        view.toFront (juce::Component::getCurrentlyModalComponent() == nullptr);
}

void ClientWndBase::hideView (ViewBase& view)
{
    if (isLobby (&view) && editorView != nullptr)
        editorView->setCovered (false);

    view.toBack();
    view.setVisible (false);
}

void ClientWndBase::dropEditorView()
{
    if (editorView == nullptr)
        return;

    editorView->removeChangeListener (this);
    removeChildComponent (editorView.get());

    // A view whose question is open (a pedal unplugged while it asks) keeps itself alive until its call that
    // asked has returned to the message loop.
    editorView.reset();
}

void ClientWndBase::dropLobby()
{
    if (lobbyView == nullptr)
        return;

    removeChildComponent (lobbyView.get());
    lobbyView.reset();
}

void ClientWndBase::finishViewSwitch()
{
    // Also the way out for a change message that comes after showView() has completed the switch
    // itself.
    if (targetView == nullptr)
        return;

    auto previousDocument = getCurrentDocument();
    // These copies keep both views alive to the end of the method: the drop calls below may
    // release the members' references, while oldView is still compared and tested afterwards.
    auto oldView = currentView;
    auto target = targetView;

    if (oldView != nullptr)
        hideView (*oldView);

    if (target == welcomeView)
    {
        viewKind = welcomeShown;
        currentView = welcomeView;
        // The welcome view stands for no document, so the editor goes too and getCurrentDocument()
        // gives null from here on.
        dropEditorView();
        dropLobby();
    }
    else if (auto editor = std::dynamic_pointer_cast<EditorViewBase> (target))
    {
        viewKind = editorShown;

        // Differs when a new document was opened. On the way back from the lobby it is the same
        // editor, which must not be dropped.
        if (editor != editorView)
        {
            dropEditorView();
            currentView.reset();
            editorView = editor;
        }

        currentView = editorView;
        dropLobby();
    }
    else if (isLobby (target.get()))
    {
        viewKind = lobbyShown;
        // editorView is left alone, so that showDocumentView() can return to it.
        lobbyView = target;
        currentView = lobbyView;
    }

    targetView.reset();

    auto newDocument = getCurrentDocument();

    // Opening the lobby or returning to the same editor leaves the document unchanged and is not
    // reported.
    if (newDocument != previousDocument)
        documentActivated (newDocument);

    if (currentView != nullptr)
    {
        if (currentView->getParentComponent() != this)
            addChildComponent (*currentView);

        currentView->aboutToShow();
        currentView->setVisible (true);
        // The keyboard focus is taken only when no modal component is up, which would otherwise
        // lose it.
        currentView->toFront (juce::Component::getCurrentlyModalComponent() == nullptr);
    }

    if (mainClient && currentView != nullptr)
    {
        auto* model = currentView->getMenuBarModel();
        setMenuBarModel (model);

        // Lets the menu follow changes in the commands' state.
        if (model != nullptr)
            if (auto* app = AppBase::getInstanceIfReady())
                model->setApplicationCommandManagerToWatch (&app->getCommandManager());
    }

    // Fits the view to the present size: the slide's bounds were measured at its start, and the
    // menu bar may have changed since.
    resized();

    if (currentView != nullptr)
        currentView->becameCurrent();

    if (currentView != oldView)
    {
        // The command shortcuts are taken off this component while the lobby is current and put
        // back when it is left.
        if (currentView != nullptr && isLobby (currentView.get()))
            addKeyMappings (false);
        else if (oldView != nullptr && isLobby (oldView.get()))
            addKeyMappings (true);

        viewActivated (currentView);
    }

    if (firstEditorPending && editorView != nullptr && currentView == editorView)
    {
        // Done once, for the first editor. The rest is posted so that it runs after this call has
        // returned, when the client or its view may be gone; hence the SafePointer and the null
        // tests.
        firstEditorPending = false;
        juce::Component::SafePointer<ClientWndBase> self (this);

        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr || self->currentView == nullptr)
                    return;

                if (self->isShowing() || self->isOnDesktop())
                    self->currentView->grabKeyboardFocus();

                if (auto* model = dynamic_cast<juce::MenuBarModel*> (self->currentView.get()))
                    model->menuItemsChanged();

                self->viewShown();
            });
    }

    // The lobby is gone, so an action such as the one from scheduleQuit() may run now, posted so
    // that it does not start inside this switch.
    if (oldView != nullptr && isLobby (oldView.get()) && currentView != oldView)
    {
        juce::Component::SafePointer<ClientWndBase> self (this);
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->runScheduledAction();
            });
    }
}

void ClientWndBase::addKeyMappings (bool add)
{
    auto* app = AppBase::getInstanceIfReady();

    // A released application is not asked for its command manager.
    if (app == nullptr || app->isReleased())
        return;

    if (auto* mappings = app->getCommandManager().getKeyMappings())
    {
        if (add)
            addKeyListener (mappings);
        else
            removeKeyListener (mappings);
    }
}

void ClientWndBase::showInitialView()
{
    // Bypasses showView(): the target is set by hand and the switch completed without a slide.
    targetView = getWelcomeView();

    if (targetView == nullptr)
        return;

    if (targetView->getParentComponent() != this)
        addAndMakeVisible (*targetView);

    finishViewSwitch();
}

void ClientWndBase::showLobby (int pageId)
{
    juce::Component::SafePointer<ClientWndBase> self (this);
    auto document = getCurrentDocument();

    // Runs from the message loop, so that the caller, perhaps a view that the switch affects, has
    // returned by then.
    juce::MessageManager::callAsync (
        [self, document, pageId]
        {
            if (self == nullptr)
                return;

            // An open lobby just turns to the page instead of being replaced by a second one.
            if (auto* lobby = dynamic_cast<LobbyViewBase*> (self->lobbyView.get()))
                lobby->selectPage (pageId, 0);
            else
                self->showView (lobbyShown, document, true, pageId, 0);
        });
}

void ClientWndBase::showDocumentView()
{
    if (currentView == nullptr || ! isLobby (currentView.get()))
        return;

    // An editor kept under the lobby is shown again with its document; otherwise the welcome view
    // follows.
    if (editorView != nullptr)
        showView (editorShown, editorView->getDocument(), true, 0, 0);
    else
        showView (welcomeShown, nullptr, true, 0, 0);
}

bool ClientWndBase::canQuit()
{
    // One refusal is enough, and the view sliding in is then not asked.
    if (editorView != nullptr && ! editorView->canClose (true))
        return false;

    // An editor view still sliding in is on screen already, and what was edited in it is asked about too.
    if (auto sliding = std::dynamic_pointer_cast<EditorViewBase> (targetView);
        sliding != nullptr && sliding != editorView)
        return sliding->canClose (true);

    return true;
}

void ClientWndBase::checkForUpdates (bool manual)
{
    if (versionChecker == nullptr)
        return;

    // A manual request during a running check is answered by that check.
    manualUpdateCheck = manualUpdateCheck || manual;

    if (versionChecker->isChecking())
        return;

    // Set anew, not combined: if a manual request could not start its check, the flag it left must
    // not make a later automatic check report as a manual one.
    manualUpdateCheck = manual;
    // Registered before the start, so that an early answer is not missed.
    versionChecker->addListener (this);

    if (! versionChecker->startCheck())
    {
        versionChecker->removeListener (this);
        return;
    }

    if (! showingWaitCursor)
    {
        showingWaitCursor = true;
        juce::MouseCursor::showWaitCursor();
    }
}

void ClientWndBase::endUpdateWait()
{
    // The flag pairs each show with one hide: a check that is first overdue and then finishes
    // comes here twice, and the second call does nothing.
    if (showingWaitCursor)
    {
        showingWaitCursor = false;
        juce::MouseCursor::hideWaitCursor();
    }
}

// Only the cursor is taken down; the check goes on and may still finish.
void ClientWndBase::versionCheckOverdue (LatestVersionChecker&) { endUpdateWait(); }

void ClientWndBase::versionCheckFinished (LatestVersionChecker& checker)
{
    endUpdateWait();
    // Read and cleared at once, so that the early returns below cannot leave it set for the next
    // check.
    const bool manual = manualUpdateCheck;
    manualUpdateCheck = false;
    auto* app = AppBase::getInstanceIfReady();

    if (checker.wasOffline())
    {
        if (manual && app != nullptr)
            app->showInfoMessage (OnlineUtils::getNoConnectionMessage());

        return;
    }

    // An answer that came too late counts for nothing in this check.
    if (! checker.answeredInTime())
        return;

    const auto name = Version::current().getApplicationName();

    // A newer version is offered after any check, while "up to date" is told only to a user who
    // asked.
    if (checker.isFinished() && checker.isNewerAvailable())
        LatestVersionUserDialog::launch (&checker, name, checker.getOffer().notes);
    else if (manual && app != nullptr)
        app->showInfoMessage (juce::String ("The current version of \"1\" is up to date.").replace ("1", name));
}

void ClientWndBase::setMenuBarModel (juce::MenuBarModel* model)
{
    juce::DocumentWindow* window = nullptr;

    // The application's window is tried first because parentHierarchyChanged() calls this when the
    // client has no parent left to search.
    if (auto* app = AppBase::getInstanceIfReady())
        window = dynamic_cast<juce::DocumentWindow*> (app->getMainWindow());

    if (window == nullptr)
        window = findParentComponentOfClass<juce::DocumentWindow>();

    if (window == nullptr)
        return;

    window->setMenuBar (model);

    if (auto* bar = window->getMenuBarComponent())
        bar->setEnabled (true);

    if (model != nullptr)
    {
        // The model belongs to a view that may be gone when the call runs: only a model still
        // installed on the window is told.
        juce::Component::SafePointer<juce::DocumentWindow> target (window);
        juce::MessageManager::callAsync (
            [target, model]
            {
                if (target == nullptr)
                    return;

                if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (target->getMenuBarComponent()))
                    if (bar->getModel() == model)
                        model->menuItemsChanged();
            });
    }
}

void ClientWndBase::applyWindowIcon()
{
    auto* app = AppBase::getInstanceIfReady();

    // Done for any client; the icon below needs the main client and a valid image.
    if (app != nullptr)
        app->setRenderingEngine (1);

    if (! mainClient || ! windowImage.isValid())
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        window->setIcon (windowImage);

        // The peer exists only while the window is on the desktop. It carries the system's icon,
        // the call above the one in JUCE's title bar.
        if (auto* peer = window->getPeer())
            peer->setIcon (windowImage);
    }
}

void ClientWndBase::resized()
{
    // Just the current view follows the size; one still sliding in is fitted when
    // finishViewSwitch() calls this.
    if (currentView != nullptr)
        currentView->setBounds (getLocalBounds());

    if (auto* app = AppBase::getInstanceIfReady())
        if (auto* dialog = app->getFullClientDialog())
            dialog->setBounds (getLocalBounds());
}

void ClientWndBase::lookAndFeelChanged()
{
    // The cast gives all three entries one type, as the braced list requires.
    for (auto* view : { welcomeView.get(), static_cast<ViewBase*> (editorView.get()), lobbyView.get() })
        if (view != nullptr)
            view->sendLookAndFeelChange();
}

void ClientWndBase::parentHierarchyChanged()
{
    // Reached when the client is taken out of its window: the menu model belongs to one of its
    // views and must not stay installed there.
    if (getParentComponent() == nullptr && mainClient)
    {
        setMenuBarModel (nullptr);

        if (auto* app = AppBase::getInstanceIfReady())
            app->setRenderingEngine (10);
    }
}

void ClientWndBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator also reports the start of a slide, which isAnimating() rules out. Messages from
    // the editor view arrive here as well and are passed over.
    if (source == &animator && ! animator.isAnimating())
        finishViewSwitch();
}

juce::ApplicationCommandTarget* ClientWndBase::getNextCommandTarget() { return findFirstTargetParentComponent(); }

void ClientWndBase::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getCommandInfo (commandID, result);
}
} // namespace cmn
