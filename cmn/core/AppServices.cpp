#include "cmn/core/AppServices.h"

#include <atomic>

namespace cmn
{
namespace
{
    std::atomic<AppServices*> installedServices{ nullptr };
}

AppServices::~AppServices()
{
    // Services that go away while installed must not be reached afterwards.
    AppServices* self = this;
    installedServices.compare_exchange_strong (self, nullptr);
}

AppServices* AppServices::get() noexcept { return installedServices.load(); }

void AppServices::install (AppServices* services) noexcept { installedServices.store (services); }
} // namespace cmn
