#pragma once

#include "cmn/app/DocBase.h"
#include "cmn/ui/ViewBase.h"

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

protected:
    std::shared_ptr<DocBase> document;
};
} // namespace cmn
