/*
 * Starts helper programs as child processes and collects their exit codes through fork, execv and
 * waitpid. The pid from spawnProcess goes to waitForExit, which looks for the child's end about
 * every 20 ms. A child that has ended is reaped there, so its exit code can be had only once.
 */
#include "support/ChildProcess.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kz::test
{
juce::File builtProgram (const juce::String& name)
{
    if (auto* dir = std::getenv ("KZ_TEST_BIN_DIR"))
        return juce::File (dir).getChildFile (name);

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getSiblingFile ("bin")
        .getChildFile (name);
}

pid_t spawnProcess (const juce::StringArray& programAndArguments, const juce::File& standardError)
{
    const auto errorPath = standardError.getFullPathName().toStdString();

    // Everything the child needs is made before the fork: it only redirects its standard error and calls exec.
    std::vector<std::string> storage;
    for (auto& a : programAndArguments)
        storage.push_back (a.toStdString());

    // These pointers lead into the strings in storage, so they are taken only once it is complete:
    // growing it further could move the strings.
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    const pid_t pid = ::fork();

    if (pid == 0)
    {
        // A default File has an empty path and leaves standard error alone. A failed redirect ends
        // the child with 127, as a failed exec does.
        if (! errorPath.empty())
        {
            const int fd = ::open (errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2 (fd, STDERR_FILENO) < 0)
                ::_exit (127);
            ::close (fd);
        }

        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    return pid;
}

int waitForExit (pid_t pid, int timeoutMs)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messages != nullptr && messages->isThisTheMessageThread();

    for (int waited = 0; waited <= timeoutMs; waited += 20)
    {
        int status = 0;

        // An end by signal 9, for example, gives 128 + 9 = 137.
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (onMessageThread)
            messages->runDispatchLoopUntil (20);
        else
            juce::Thread::sleep (20);
    }

    return -1;
}
} // namespace kz::test
