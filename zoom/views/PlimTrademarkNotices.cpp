/*
 * Holds the notice texts, each built on the first call and returned by reference to a static
 * string, so callers share one copy.
 */
#include "zoom/views/PlimTrademarkNotices.h"

#ifndef KZ_PEDAL_MAKER_URL
// Used only when the build has not defined the macro itself.
#define KZ_PEDAL_MAKER_URL "https://zoomcorp.com"
#endif

const juce::String& PlimTrademarkNotices::getTitle()
{
    static const juce::String text ("Trademark Legal Notice");
    return text;
}

const juce::String& PlimTrademarkNotices::getPedalNotice()
{
    // The juce::String around the macro makes each + a string concatenation; bare literals cannot
    // be added.
    static const juce::String text ("Zoom is trademark of ZOOM Corporation (" + juce::String (KZ_PEDAL_MAKER_URL) +
                                    "), registered in the U.S. and/or other countries.");
    return text;
}

const juce::String& PlimTrademarkNotices::getGeneralNotice()
{
    static const juce::String text (
        "All product names, trademarks and registered trademarks are property of their respective owners. "
        "All companies, products and service names \n used in this application are for identification purposes "
        "only. Use of these names, trademarks and brands does not imply endorsement.");
    return text;
}
