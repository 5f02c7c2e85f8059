#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The identity of the product: its names, its version text and the numbers parsed from it,
    and the edition suffix of the running application object. A record is cheap: make one
    where it is needed and drop it again. */
class Version
{
public:
    /** The version text of this program. */
    static constexpr const char* currentVersionText = "4.3.1";

    /** The record of the running program. */
    static Version current() { return Version (currentVersionText); }

    /** Fills the record from a version text such as "4.3.1" or "4,3". */
    explicit Version (const juce::String& versionText);
    virtual ~Version() = default;

    const juce::String& getCompanyName() const { return companyName; }
    const juce::String& getProductName() const { return productName; }
    const juce::String& getApplicationName() const { return applicationName; }
    const juce::String& getCopyright() const { return copyright; }
    const juce::String& getWindowTitle() const { return windowTitle; }
    const juce::String& getVersionText() const { return versionText; }
    int getMajor() const { return major; }
    int getMinor() const { return minor; }
    int getBuild() const { return build; }
    const juce::String& getEditionSuffix() const { return editionSuffix; }

private:
    juce::String companyName, productName, applicationName, copyright, windowTitle, versionText;
    int major = 0, minor = 0, build = 0;
    juce::String editionSuffix;
};
} // namespace cmn
