/*
 * Fills a version record: fixed product names, the edition suffix when an AppServices object is
 * installed, and up to three numbers cut from the text at commas and dots.
 */
#include "cmn/core/Version.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/TextNumbers.h"

namespace cmn
{

Version::Version (const juce::String& text)
    : companyName ("Kestrum"),
      productName ("Kestrum Zoom"),
      applicationName ("Kestrum Zoom"),
      copyright (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2024-2026 Kestrum"))),
      windowTitle ("Kestrum Zoom"),
      versionText (text)
{
    if (auto* services = AppServices::get())
        editionSuffix = services->getEditionSuffix();

    juce::StringArray tokens;
    tokens.addTokens (text, ",.", {});

    for (auto& t : tokens)
        t = t.trim();

    // Dropping empty tokens closes gaps: "4..1" becomes 4 and 1, so minor is 1 and build stays 0.
    tokens.removeEmptyStrings();

    if (tokens.size() >= 3)
        build = parseLeadingInteger (tokens[2]);
    if (tokens.size() >= 2)
        minor = parseLeadingInteger (tokens[1]);
    if (tokens.size() >= 1)
        major = parseLeadingInteger (tokens[0]);
}
} // namespace cmn
