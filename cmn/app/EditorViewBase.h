#pragma once

#include "cmn/app/DocBase.h"
#include "cmn/ui/ViewBase.h"

#include <memory>
#include <set>

namespace cmn
{
/** The view that edits one document. Its own change broadcaster tells the client window that
    the view changed. */
class EditorViewBase : public ViewBase, public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    explicit EditorViewBase (const std::shared_ptr<DocBase>& doc)
        : document (doc)
    {
    }
    ~EditorViewBase() override { document.reset(); }

    const std::shared_ptr<DocBase>& getDocument() const noexcept { return document; }

    /** May the view go away? quitting is true when the application is about to quit. The view may
        ask the user and store the document's changes before answering. */
    virtual bool canClose (bool quitting) = 0;

    /** True when the lobby is placed over the view, false when it is taken away. */
    virtual void setCovered (bool covered) = 0;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** True while the view waits for the user's answer to a question of its own: a modal loop runs inside one
        of its calls. */
    bool isAsking() const noexcept { return askingDepth > 0; }

protected:
    /** Marks a question of the view as open for the scope's life. Whoever lets go of the view meanwhile (its
        pedal unplugged, another view shown), the view stays alive until the call that asked has returned to
        the message loop: the code after the question still runs on it. */
    class AskingScope
    {
    public:
        explicit AskingScope (EditorViewBase& v)
            : view (v)
        {
            if (view.askingDepth++ == 0)
                view.keptWhileAsking = view.ViewBase::weak_from_this().lock();
        }
        ~AskingScope()
        {
            if (--view.askingDepth > 0 || view.keptWhileAsking == nullptr)
                return;

            // Let go from the message loop. Should the loop be gone (the very end of the program), the view
            // is left to the process's end rather than deleted under its own running call; it stays parked
            // where the process can still reach it, so that nothing counts it as lost.
            auto* kept = new std::shared_ptr<ViewBase> (std::move (view.keptWhileAsking));
            parkedViews().insert (kept);
            juce::MessageManager::callAsync (
                [kept]
                {
                    parkedViews().erase (kept);
                    delete kept;
                });
        }

    private:
        /** The views let go of while they asked that the message loop has not released yet (message thread
            only). Never destroyed, so that views parked at the program's end stay reachable to its end. */
        static std::set<std::shared_ptr<ViewBase>*>& parkedViews()
        {
            static auto* parked = new std::set<std::shared_ptr<ViewBase>*>();
            return *parked;
        }

        EditorViewBase& view;
        JUCE_DECLARE_NON_COPYABLE (AskingScope)
    };

    std::shared_ptr<DocBase> document;

private:
    int askingDepth = 0;
    std::shared_ptr<ViewBase> keptWhileAsking;
};
} // namespace cmn
