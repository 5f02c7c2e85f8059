/*
 * Collects a download in an exclusively created hidden file and gives it its final name at commit.
 * The order is create, any number of writes, then commit or discard. A negative fd means no file
 * is open, and write and commit then fail. A failed commit, a new create and the destructor all
 * clean up through discard.
 */
#include "cmn/core/PrivateDownloadFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{
PrivateDownloadFile::~PrivateDownloadFile() { discard(); }

bool PrivateDownloadFile::ensurePrivateFolder (const juce::File& dir)
{
    if (dir == juce::File())
        return false;

    const auto path = dir.getFullPathName();

    if (! dir.exists())
    {
        // Missing parents get the default mode; only the last folder is made private.
        if (! dir.getParentDirectory().createDirectory())
            return false;

        // Another process may have made the folder since the check, so EEXIST passes and the test
        // below decides.
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;
    }

    struct stat info;

    // lstat does not follow a link, so a link to a folder fails the directory test.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;

    return (info.st_mode & 0777) == 0700 || ::chmod (path.toRawUTF8(), 0700) == 0;
}

bool PrivateDownloadFile::isAllowedExtension (const juce::String& extension)
{
    static const juce::StringArray allowed{ "deb", "rpm", "appimage", "flatpak", "snap", "tgz",
                                            "gz",  "xz",  "bz2",      "zst",     "zip",  "msi" };
    // Expects the extension without its dot: "DEB" matches, ".deb" does not.
    return allowed.contains (extension, true);
}

bool PrivateDownloadFile::create (const juce::File& dir)
{
    discard();

    if (! ensurePrivateFolder (dir))
        return false;

    folder = dir;

    // Only a name already taken earns another try, up to 16; other errors end the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        const auto name = "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part";
        const auto candidate = folder.getChildFile (name);
        fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0600);

        if (fd >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            break;
    }

    written = 0;
    return fd >= 0;
}

bool PrivateDownloadFile::write (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    // The system may take fewer bytes than offered: if 600 of 1000 go in, the next round starts at
    // byte 600 with 400 left.
    while (fd >= 0 && size > 0)
    {
        const auto n = ::write (fd, bytes, size);

        if (n < 0 && errno == EINTR)
            continue;

        // The file stays open with what was written so far, until discard or commit.
        if (n <= 0)
            return false;

        bytes += n;
        size -= (size_t)n;
        written += n;
    }

    return fd >= 0;
}

void PrivateDownloadFile::closeFile()
{
    if (fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }
}

juce::File PrivateDownloadFile::commit (const juce::String& baseName, const juce::String& extension)
{
    // The data must reach the disk before the final name appears, or a crash could leave a
    // complete-looking name on an incomplete file.
    if (fd < 0 || ::fsync (fd) != 0)
    {
        discard();
        return {};
    }

    closeFile();

    // Tries "app.deb", then "app_1.deb" up to "app_999.deb".
    for (int n = 0; n < 1000; ++n)
    {
        const auto name = baseName + (n > 0 ? "_" + juce::String (n) : juce::String()) + "." + extension;
        const auto target = folder.getChildFile (name);

        // These point into strings owned by temporary and target, so neither may be reassigned
        // while they are in use.
        const auto* from = temporary.getFullPathName().toRawUTF8();
        const auto* to = target.getFullPathName().toRawUTF8();

        // Both ways fail when the name is taken, so no file is ever replaced; the hard link is for
        // file systems that cannot rename without replacing.
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        {
            // Forgotten, so that a later discard has nothing to delete.
            temporary = juce::File();
            return target;
        }

        if (errno == EINVAL || errno == ENOSYS)
        {
            if (::link (from, to) == 0)
            {
                ::unlink (from);
                temporary = juce::File();
                return target;
            }
        }

        // After the link attempt errno is the link's, so a taken name leads to the next number
        // either way.
        if (errno != EEXIST)
            break;
    }

    discard();
    return {};
}

void PrivateDownloadFile::discard()
{
    closeFile();

    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());

    temporary = juce::File();
    written = 0;
}
} // namespace cmn
