#pragma once

#include "cmn/app/DocBase.h"
#include "cmn/ui/ViewBase.h"

#include <functional>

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
        of its calls, so the view must not be deleted until the question has closed. */
    bool isAsking() const noexcept { return askingDepth > 0; }

    /** Called when the view's last open question has closed, still inside the view's call that asked. */
    std::function<void()> onQuestionClosed;

protected:
    /** Marks a question of the view as open for the scope's life. */
    class AskingScope
    {
    public:
        explicit AskingScope (EditorViewBase& v)
            : view (v)
        {
            ++view.askingDepth;
        }
        ~AskingScope()
        {
            if (--view.askingDepth == 0 && view.onQuestionClosed)
                view.onQuestionClosed();
        }

    private:
        EditorViewBase& view;
        JUCE_DECLARE_NON_COPYABLE (AskingScope)
    };

    std::shared_ptr<DocBase> document;

private:
    int askingDepth = 0;
};
} // namespace cmn
