// libFuzzer target: the forum's sign-in answer ("auth" and "auth_refresh").
#include "zoom/online/PlimForumReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::var reply;

    // Only a reply that parseObject accepts goes on to the sign-in parser.
    if (PlimForumReplies::parseObject (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size), reply))
    {
        juce::String id, access, refresh, scope;
        // The strings read are dropped, since the run looks for crashes and not for right values.
        PlimForumReplies::parseAuthReply (reply, id, access, refresh, scope);
    }

    return 0;
}
