// libFuzzer target: the addresses of the pages the online browser is shown, from which it reads a
// forum thread's number.
#include "zoom/online/PlimOnlineBrowser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto address = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);

    if (PlimOnlineBrowser::isForumPage (address))
        PlimOnlineBrowser::getTopicId (address, "threads");

    PlimOnlineBrowser::getTopicId (address, "forums");
    return 0;
}
