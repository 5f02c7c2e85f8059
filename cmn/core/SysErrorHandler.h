#pragma once

namespace cmn
{
/** Process-wide crash handler: a fault that nothing handles ends the process at once with exit
    code 1; nothing is shown, logged or saved. Registered on construction; destroying the object
    leaves the registration in place. */
class SysErrorHandler
{
public:
    SysErrorHandler();

    /** Ends the process with exit code 1 without running any clean-up. */
    static void handleUnhandledException (void* platformInfo);

    /** The embedded browser's engine setting of the platform; nothing to write on this one. */
    static void setBrowserEmulation() {}
};
} // namespace cmn
