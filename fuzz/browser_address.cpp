// libFuzzer target: the addresses of the pages the online browser is shown, from which it reads a
// forum thread's number.
#include "cmn/core/Utf8Text.h"
#include "zoom/online/PlimOnlineBrowser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The web engine hands over addresses as well-formed UTF-8 (its own are percent-escaped ASCII);
    // JUCE's strings take malformed bytes on trust, so such input is no address the browser can see.
    if (! cmn::Utf8Text::isValid (reinterpret_cast<const char*> (data), size))
        return 0;

    const auto address = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);

    if (PlimOnlineBrowser::isForumPage (address))
        PlimOnlineBrowser::getTopicId (address, "threads");

    PlimOnlineBrowser::getTopicId (address, "forums");
    return 0;
}
