/*
 * Tells whether the internet can be reached by requesting probe addresses one after another until
 * one yields a stream. The blocking form does the work and turns away the message thread; the
 * asynchronous form runs it on a thread of its own and posts the answer back.
 */
#include "cmn/core/OnlineUtils.h"

#include "cmn/core/AppServices.h"

namespace cmn
{
juce::StringArray OnlineUtils::getBuiltInProbeHosts()
{
    // Addresses that exist to answer connectivity checks (those of desktop network managers and
    // browsers): small, fast replies, kept up for exactly this use.
    return { "http://connectivity-check.ubuntu.com/", "http://nmcheck.gnome.org/check_network_status.txt",
             "http://detectportal.firefox.com/success.txt", "https://www.google.com/generate_204" };
}

juce::StringArray OnlineUtils::getProbeHosts()
{
    // Either source passes through the same splitting into lines. A setting that is present but
    // blank replaces the built-in list with an empty one, and the probe then answers false without
    // a request.
    auto text = getBuiltInProbeHosts().joinIntoString ("\n");

    if (auto* services = AppServices::get())
        if (auto* settings = services->getSettings(); settings != nullptr && settings->containsKey (probeHostsKey))
            text = settings->getValue (probeHostsKey);

    juce::StringArray hosts;
    hosts.addLines (text);
    hosts.trim();
    hosts.removeEmptyStrings();
    return hosts;
}

bool OnlineUtils::isInternetAvailable() { return isInternetAvailable (getProbeHosts()); }

bool OnlineUtils::isInternetAvailable (const juce::StringArray& hosts, int timeoutMs)
{
    // A process without a message manager has no interface to freeze, so the probe goes ahead
    // there; asking this way does not create one.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        if (mm->isThisTheMessageThread())
        {
            jassertfalse; // would freeze the interface for seconds: use isInternetAvailableAsync
            return false;
        }

    // Time-outs add up: four unreachable addresses at 2000 ms each can take about 8 seconds.
    for (auto& host : hosts)
    {
        auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                           .withConnectionTimeoutMs (timeoutMs)
                           .withNumRedirectsToFollow (5)
                           .withHttpRequestCmd ("GET");

        // Only the opening counts; the reply is not read.
        if (juce::URL (host).createInputStream (options) != nullptr)
            return true;
    }

    return false;
}

void OnlineUtils::isInternetAvailableAsync (std::function<void (bool)> callback)
{
    // The settings are read here, on the caller's thread, before the probe thread starts.
    isInternetAvailableAsync (getProbeHosts(), std::move (callback));
}

void OnlineUtils::isInternetAvailableAsync (const juce::StringArray& hosts, std::function<void (bool)> callback)
{
    // The hosts and the callback are held by value, since the caller has usually returned before
    // the probe ends. Whatever the callback refers to must still exist when it runs.
    juce::Thread::launch (
        [hosts, callback = std::move (callback)]
        {
            const bool available = isInternetAvailable (hosts);
            juce::MessageManager::callAsync ([callback, available] { callback (available); });
        });
}

juce::String OnlineUtils::getNoConnectionMessage()
{
    return "No internet sites seem to be accessible from your computer.. Before trying again, please check that "
           "your network is working correctly, and make sure that any firewall/security software installed on "
           "your machine isn't blocking your web connection.";
}
} // namespace cmn
