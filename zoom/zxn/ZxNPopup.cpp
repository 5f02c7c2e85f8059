/*
 * Keeps one launcher for the whole process behind a mutex.
 */
#include "zoom/zxn/ZxNPopup.h"

#include <mutex>

namespace
{
std::mutex launcherMutex;
std::shared_ptr<ZxNPopupLauncher> installedLauncher;
} // namespace

std::shared_ptr<ZxNPopupLauncher> ZxNPopupLauncher::get()
{
    // The pointer is copied under the lock, so the caller's launcher survives a concurrent
    // replacement.
    const std::lock_guard<std::mutex> lock (launcherMutex);
    return installedLauncher;
}

void ZxNPopupLauncher::set (std::shared_ptr<ZxNPopupLauncher> launcher)
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    installedLauncher = std::move (launcher);
}
