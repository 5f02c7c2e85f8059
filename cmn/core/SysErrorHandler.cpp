#include "cmn/core/SysErrorHandler.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace cmn
{
SysErrorHandler::SysErrorHandler()
{
    juce::SystemStats::setApplicationCrashHandler (&SysErrorHandler::handleUnhandledException);
}

void SysErrorHandler::handleUnhandledException (void*)
{
    // Async-signal-safe: no locks, no allocation, no atexit handlers.
    ::_exit (1);
}
} // namespace cmn
