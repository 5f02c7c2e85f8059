// libFuzzer target: the forum's user-information answer, and the address of the picture it names.
#include "cmn/core/WebRequest.h"
#include "zoom/online/PlimForumReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::var reply;

    if (PlimForumReplies::parseObject (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size), reply))
    {
        juce::String id, name, picture;

        if (PlimForumReplies::parseUserInfo (reply["user"], id, name, picture).isEmpty())
            cmn::WebRequest::isAllowedAddress (picture);
        else
            PlimForumReplies::parseErrorReply (reply);
    }

    return 0;
}
