// libFuzzer target: the user's picture as the forum serves it (or as the settings keep it).
#include "zoom/online/PlimForumReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PlimForumReplies::decodeAvatar (data, size);
    return 0;
}
