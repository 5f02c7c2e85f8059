#pragma once

#include <juce_core/juce_core.h>

/** One file attached to a forum thread: its id, name and download count as the thread's answer
    lists them, and its bytes once they were fetched. Always held by std::shared_ptr. */
class PlimAttachmentInfo
{
public:
    /** An attachment with the id, an empty file name and no data. */
    explicit PlimAttachmentInfo (int id);
    virtual ~PlimAttachmentInfo();

    int getId() const noexcept { return attachmentId; }
    const juce::String& getFileName() const noexcept { return fileName; }
    void setFileName (const juce::String& name) { fileName = name; }
    int getDownloadCount() const noexcept { return downloadCount; }
    void setDownloadCount (int count) noexcept { downloadCount = count; }

    /** The attachment's bytes; empty until fetched. */
    const juce::MemoryBlock& getData() const noexcept { return data; }
    /** Replaces the bytes with a copy of the block's. */
    void setData (const juce::MemoryBlock& block) { data = block; }

private:
    int attachmentId;
    juce::String fileName;
    int downloadCount = 0;
    juce::MemoryBlock data;

    JUCE_LEAK_DETECTOR (PlimAttachmentInfo)
};
