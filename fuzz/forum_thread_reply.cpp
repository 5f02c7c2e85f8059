// libFuzzer target: the forum's thread answer ("share_patch", "thread_info") and the permalink it
// names, which the program may open.
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimForumReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::var reply;

    if (PlimForumReplies::parseObject (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size), reply))
    {
        juce::String title, permalink;
        std::vector<std::shared_ptr<PlimAttachmentInfo>> attachments;

        if (PlimForumReplies::parseThreadReply (reply, title, permalink, attachments).isEmpty())
            PlimForumManager::isForumAddress (permalink);
    }

    return 0;
}
