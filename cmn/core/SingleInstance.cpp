/*
 * Lets one process per user hold a file lock and receive text from later starts through a named
 * pipe. acquire must come first: it takes the lock and makes the pipe, and startListening does
 * nothing without the lock. A process that is refused the lock calls sendToRunningInstance, which
 * writes one message ended by a NUL byte. The listener's thread splits the byte stream at those
 * NULs and posts each message to the message thread.
 */
#include "cmn/core/SingleInstance.h"
#include "cmn/core/PrivateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{
namespace
{
    // Binds both ends: the sender cuts its text to 65535 bytes to leave room for the NUL, and the
    // reader discards unfinished data beyond this size.
    constexpr size_t maxMessageBytes = 65536;

    // "My App" run by user 1000 gives "my-app-1000"; the user id keeps users apart when they share
    // a fallback folder.
    juce::String safeFileName (const juce::String& appName)
    {
        return juce::File::createLegalFileName (appName.toLowerCase().replaceCharacter (' ', '-')) + "-" +
               juce::String ((int)::getuid());
    }

    juce::File chooseFolder (const juce::File& fallback)
    {
        if (auto* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        {
            juce::File dir (runtime);

            // A relative path or a folder that does not exist is ignored in favour of the
            // fallback.
            if (juce::File::isAbsolutePath (runtime) && dir.isDirectory())
                return dir;
        }

        return fallback;
    }
} // namespace

/** Reads the pipe on its own thread and posts each message to the message thread. */
class SingleInstance::Listener : private juce::Thread
{
public:
    Listener (const juce::File& pipeFile, std::function<void (const juce::String&)> callback)
        : juce::Thread ("Instance pipe"),
          onMessage (std::move (callback))
    {
        // Without O_NONBLOCK, opening a pipe for reading would wait until some writer opens it.
        // O_NOFOLLOW refuses a symbolic link in its place.
        readHandle = ::open (pipeFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);

        // Holding a write end of our own keeps the pipe from reporting "hung up" between senders.
        if (readHandle >= 0)
            keepAliveHandle = ::open (pipeFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW);

        // The thread sleeps in poll until a sender writes or stopping writes to the wake pipe.
        if (readHandle >= 0 && ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) == 0)
            startThread();
    }

    ~Listener() override
    {
        // The flag is set before the wake byte is written, so the thread finds it set when poll
        // returns.
        signalThreadShouldExit();

        if (wakePipe[1] >= 0)
        {
            const auto written = ::write (wakePipe[1], "x", 1);
            juce::ignoreUnused (written);
        }

        stopThread (2000);
        // Messages already queued share this flag and skip the callback once it is false. The
        // descriptors are closed only after the thread has been stopped, as it polls and reads
        // them.
        alive->store (false);

        for (auto fd : wakePipe)
            if (fd >= 0)
                ::close (fd);

        if (keepAliveHandle >= 0)
            ::close (keepAliveHandle);
        if (readHandle >= 0)
            ::close (readHandle);
    }

private:
    void run() override
    {
        // Carries an unfinished message over to the next read, since one read may return part of a
        // message or several.
        juce::MemoryBlock pending;
        char buffer[4096];

        while (! threadShouldExit())
        {
            pollfd fds[] = { { readHandle, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

            // A wake byte alone also ends up here, and the loop condition then sees the exit flag.
            if (::poll (fds, 2, -1) <= 0 || (fds[0].revents & POLLIN) == 0)
                continue;

            const auto n = ::read (readHandle, buffer, sizeof (buffer));

            if (n <= 0)
                continue;

            pending.append (buffer, (size_t)n);

            // Messages end with a NUL byte; an empty block has no data to search.
            while (pending.getSize() > 0)
            {
                auto* data = static_cast<const char*> (pending.getData());
                auto* end = static_cast<const char*> (std::memchr (data, 0, pending.getSize()));

                if (end == nullptr)
                {
                    // The remainder waits for its NUL, unless it has outgrown the limit; dropping
                    // it keeps a sender that never ends its message from filling memory.
                    if (pending.getSize() > maxMessageBytes)
                        pending.reset();
                    break;
                }

                deliver (juce::String::fromUTF8 (data, (int)(end - data)));
                // The NUL goes too: from "ab", NUL, "cd" the text "ab" is delivered, 3 bytes are
                // removed and "cd" stays.
                pending.removeSection (0, (size_t)(end - data) + 1);
            }
        }
    }

    void deliver (const juce::String& message)
    {
        juce::MessageManager::callAsync (
            [alive = alive, callback = onMessage, message]
            {
                if (alive->load())
                    callback (message);
            });
    }

    std::function<void (const juce::String&)> onMessage;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    int readHandle = -1, keepAliveHandle = -1;
    int wakePipe[2] = { -1, -1 };
};

SingleInstance::SingleInstance (const juce::String& appName, const juce::File& fallbackFolder)
    : folder (chooseFolder (fallbackFolder)),
      baseName (safeFileName (appName))
{
}

SingleInstance::~SingleInstance()
{
    // The pipe is deleted while the lock is still held; after the release, a new instance might
    // already have made its own pipe under the same name.
    stopListening();

    if (lockHandle >= 0)
    {
        getPipeFile().deleteFile();
        ::close (lockHandle); // releases the lock
    }
}

juce::File SingleInstance::getLockFile() const { return folder.getChildFile (baseName + ".lock"); }
juce::File SingleInstance::getPipeFile() const { return folder.getChildFile (baseName + ".pipe"); }

bool SingleInstance::acquire()
{
    if (lockHandle >= 0)
        return true;

    PrivateFiles::ensureFolder (folder);

    const int handle =
        ::open (getLockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (handle < 0)
        return true; // no place for a lock: run rather than refuse to start

    // LOCK_NB makes a held lock fail at once instead of waiting. The system drops the lock when
    // its holder ends, so a crash leaves no stale lock, only the file.
    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }

    // From here on this process owns the pipe's name, so replacing the pipe cannot cut off a
    // running instance.
    lockHandle = handle;

    // A pipe left by an instance that crashed is replaced.
    auto pipe = getPipeFile();
    ::unlink (pipe.getFullPathName().toRawUTF8());
    ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
    return true;
}

bool SingleInstance::sendToRunningInstance (const juce::String& message) const
{
    auto path = getPipeFile().getFullPathName();
    struct stat info
    {
    };

    // Only a pipe of our own user is written to.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISFIFO (info.st_mode) || info.st_uid != ::getuid())
        return false;

    // A non-blocking open for writing fails when no reader has the pipe open. Blocking mode is
    // restored afterwards so that a long message waits for room in the pipe.
    const int handle = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    if (handle < 0)
        return false; // nobody reads it

    ::fcntl (handle, F_SETFL, ::fcntl (handle, F_GETFL) & ~O_NONBLOCK);

    juce::MemoryBlock data (message.toRawUTF8(), juce::jmin (message.getNumBytesAsUTF8(), maxMessageBytes - 1));
    // Appends the empty literal's own NUL, the end mark the listener searches for.
    data.append ("", 1);

    auto* bytes = static_cast<const char*> (data.getData());
    size_t written = 0;

    while (written < data.getSize())
    {
        const auto n = ::write (handle, bytes + written, data.getSize() - written);

        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;

        written += (size_t)n;
    }

    ::close (handle);
    return written == data.getSize();
}

void SingleInstance::startListening (std::function<void (const juce::String&)> onMessage)
{
    // The old listener goes first, so two threads never compete for the same pipe's bytes.
    stopListening();

    if (lockHandle >= 0)
        listener = std::make_unique<Listener> (getPipeFile(), std::move (onMessage));
}

void SingleInstance::stopListening() { listener.reset(); }
} // namespace cmn
