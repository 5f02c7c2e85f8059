/*
 * Keeps one process-wide log object behind an atomic pointer. Creation, destruction and the
 * activity check share one lock, while the plain lookup reads the pointer without it.
 */
#include "cmn/core/AppLog.h"

#include <atomic>

namespace cmn
{
namespace
{
    std::atomic<AppLog*> theLog{ nullptr };
    juce::CriticalSection creating;
} // namespace

AppLog& AppLog::create (const juce::String& identifier,
                        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> analytics)
{
    const juce::ScopedLock lock (creating);

    if (auto* existing = theLog.load())
        return *existing;

    auto* made = new AppLog (identifier, std::move (analytics));
    theLog = made;
    return *made;
}

AppLog* AppLog::getInstance() noexcept { return theLog.load(); }

bool AppLog::isActive() noexcept
{
    // The destructor takes the same lock before the members go, so the identifier stays valid
    // while it is read here.
    const juce::ScopedLock lock (creating);
    auto* log = theLog.load();
    return log != nullptr && log->identifier.isNotEmpty();
}

AppLog::AppLog (const juce::String& id, juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> kept)
    : identifier (id),
      analytics (std::move (kept))
{
}

AppLog::~AppLog()
{
    const juce::ScopedLock lock (creating);
    AppLog* self = this;
    // Clears the pointer only if it still names this object.
    theLog.compare_exchange_strong (self, nullptr);
}
} // namespace cmn
