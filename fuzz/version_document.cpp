// libFuzzer target: the version document the update check downloads, and the installer address it
// names.
#include "cmn/app/LatestVersionChecker.h"
#include "cmn/app/LatestVersionDownloader.h"
#include "cmn/core/WebRequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto document = cmn::LatestVersionChecker::parseDocument (data, size);
    const auto offer = cmn::LatestVersionChecker::evaluate (document, 200, "Linux", 4, 3, 1);

    // The offered address goes on to the download's checks.
    cmn::WebRequest::isAllowedAddress (offer.url);
    cmn::LatestVersionDownloader::getExtension (offer.url);

    const auto* chars = reinterpret_cast<const char*> (data);

    if (size < 4096 && juce::CharPointer_UTF8::isValidString (chars, (int)size))
    {
        const auto text = juce::String::fromUTF8 (chars, (int)size);
        cmn::WebRequest::isAllowedAddress (text);
        cmn::LatestVersionDownloader::getExtension (text);
    }

    return 0;
}
