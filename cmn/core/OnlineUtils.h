#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{
/** Checks whether the internet can be reached, by opening well-known sites in turn. */
class OnlineUtils
{
public:
    /** Settings key holding the probe addresses, one a line; absent means the built-in list. */
    static constexpr const char* probeHostsKey = "online.probe.hosts";

    /** The built-in probe addresses: four public connectivity-check sites, three over http and one
        over https, tried in this order. */
    static juce::StringArray getBuiltInProbeHosts();
    /** The probe addresses: the setting when present, else the built-in list. */
    static juce::StringArray getProbeHosts();

    /** True at the first address that opens (2000 ms connection time-out each). Blocks for up
        to several seconds, so it refuses to run on the message thread (answers false). */
    static bool isInternetAvailable();
    static bool isInternetAvailable (const juce::StringArray& hosts, int timeoutMs = 2000);

    /** Runs the probe on its own thread and calls back on the message thread. */
    static void isInternetAvailableAsync (std::function<void (bool)> callback);
    static void isInternetAvailableAsync (const juce::StringArray& hosts, std::function<void (bool)> callback);

    static juce::String getNoConnectionMessage();
};
} // namespace cmn
