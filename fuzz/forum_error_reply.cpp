// libFuzzer target: the refusal texts of the forum's answers.
#include "zoom/online/PlimForumReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::var reply;

    if (PlimForumReplies::parseObject (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size), reply))
        PlimForumReplies::parseErrorReply (reply);

    return 0;
}
