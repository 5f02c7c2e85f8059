#include "cmn/core/DesktopLauncher.h"

namespace cmn
{
namespace
{
    class XdgOpenLauncher : public DesktopLauncher
    {
    public:
        bool openFolder (const juce::File& folder) override
        {
            return folder.isDirectory() && start (folder.getFullPathName());
        }

        bool openAddress (const juce::String& address) override
        {
            // An argument starting with "-" would be read as an option.
            return address.isNotEmpty() && ! address.startsWithChar ('-') && start (address);
        }

    private:
        static bool start (const juce::String& argument)
        {
            auto process = std::make_shared<juce::ChildProcess>();

            // The path or address is one argument of its own: no shell sees it. No output is
            // read, so it goes nowhere rather than filling a pipe.
            if (! process->start (juce::StringArray{ "xdg-open", argument }, 0))
                return false;

            // Collect the program when it ends, so that it leaves no zombie behind.
            juce::Thread::launch ([process] { process->waitForProcessToFinish (60000); });
            return true;
        }
    };

    std::shared_ptr<DesktopLauncher>& current()
    {
        static std::shared_ptr<DesktopLauncher> launcher = std::make_shared<XdgOpenLauncher>();
        return launcher;
    }
} // namespace

DesktopLauncher& DesktopLauncher::get() { return *current(); }

void DesktopLauncher::set (std::shared_ptr<DesktopLauncher> launcher)
{
    current() = launcher != nullptr ? std::move (launcher) : std::make_shared<XdgOpenLauncher>();
}
} // namespace cmn
