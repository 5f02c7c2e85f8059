#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace cmn
{
/** A document: the thing an editor view edits (every connected pedal is one). Listeners hear of
    its changes on the message thread; it can hand out shared pointers to itself; it carries a
    modified flag. Always own documents through std::shared_ptr. */
class DocBase : public juce::ChangeBroadcaster, public std::enable_shared_from_this<DocBase>
{
public:
    DocBase() = default;
    ~DocBase() override = default;

    /** True when the document holds changes that were not stored. */
    virtual bool isModified() const { return modified.load(); }

    /** Marks the document modified and sends a change message, every time. */
    virtual void setChanged();

    /** Changes the flag; sends a change message only when the value differs. Any thread. */
    virtual void setModified (bool value);

private:
    std::atomic<bool> modified{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocBase)
};
} // namespace cmn
