/*
 * Opens local files and web addresses through one URL type, and writes local files by way of a
 * temporary that replaces its target only on commit. A writer gets its stream from openForWriting,
 * writes, then has to call commit, because destroying the stream without it throws the data away.
 * Both openers clear the caller's pointer first and fill it only on success. The name and path
 * getters ask juce::File for local files and take the address text apart for web addresses.
 */
#include "cmn/core/FileURL.h"

namespace cmn
{
//==============================================================================
SafeFileOutputStream::SafeFileOutputStream (const juce::File& targetFile)
    : target (targetFile),
      temp (targetFile, juce::TemporaryFile::useHiddenFile)
{
    // Writes are buffered up to 16384 bytes, so a full disk may not show until the flush in
    // commit.
    stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);
}

SafeFileOutputStream::~SafeFileOutputStream()
{
    // The handle has to be closed before the delete, which some systems refuse on an open file.
    stream.reset();

    if (! committed)
        temp.getFile().deleteFile();
}

juce::Result SafeFileOutputStream::getStatus() const
{
    // The stream is gone once commit has run, so ask for the status before that; afterwards the
    // result of commit is what counts.
    return stream != nullptr ? stream->getStatus() : juce::Result::fail ("Unable to open file for writing");
}
bool SafeFileOutputStream::failedToOpen() const { return stream == nullptr || stream->failedToOpen(); }

juce::Result SafeFileOutputStream::commit()
{
    // A repeated call after a success is harmless and does not touch the target again.
    if (committed)
        return juce::Result::ok();

    if (stream == nullptr)
        return juce::Result::fail ("Unable to open file for writing");

    // The order matters: flushing can itself fail, so the status is read after it, and the stream
    // is closed before the file is moved over the target.
    stream->flush();
    auto status = stream->getStatus();
    stream.reset();

    if (status.failed())
        return status;

    // On failure committed stays false, so the destructor still removes the temporary.
    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Unable to write the file \"" + target.getFullPathName() + "\"");

    committed = true;
    return juce::Result::ok();
}

void SafeFileOutputStream::flush()
{
    if (stream != nullptr)
        stream->flush();
}

juce::int64 SafeFileOutputStream::getPosition() { return stream != nullptr ? stream->getPosition() : 0; }
bool SafeFileOutputStream::setPosition (juce::int64 pos) { return stream != nullptr && stream->setPosition (pos); }

bool SafeFileOutputStream::write (const void* data, size_t numBytes)
{
    return stream != nullptr && ! committed && stream->write (data, numBytes);
}

//==============================================================================
namespace
{
    // A relative path is resolved against the current working directory: "a/b.mid" in /home/u
    // gives /home/u/a/b.mid.
    juce::File fileFromPath (const juce::String& path)
    {
        if (path.isEmpty())
            return {};

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);

        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    juce::URL::InputStreamOptions getOptions (int timeoutMs)
    {
        return juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (timeoutMs)
            .withNumRedirectsToFollow (5)
            .withHttpRequestCmd ("GET");
    }
} // namespace

bool FileURL::hasScheme (const juce::String& text)
{
    auto p = text.getCharPointer();
    int length = 0;

    while (p.isLetterOrDigit() || *p == '+' || *p == '-' || *p == '.')
    {
        ++p;
        ++length;
    }

    return length > 0 && juce::String (p).startsWith ("://");
}

FileURL::FileURL (const juce::File& file)
    : juce::URL (file)
{
}

// Empty text becomes an empty URL, not the working directory.
FileURL::FileURL (const juce::String& text)
    : juce::URL (hasScheme (text) ? juce::URL (text) : (text.isEmpty() ? juce::URL() : juce::URL (fileFromPath (text))))
{
}

juce::Result FileURL::openForReading (std::unique_ptr<juce::InputStream>& out) const
{
    out.reset();

    if (isEmpty())
        return juce::Result::fail ("Unable to open file for reading");

    if (isLocalFile())
    {
        auto file = getLocalFile();

        // Checked up front because POSIX systems let a directory be opened for reading, and the
        // failure would only come with the first read.
        if (file.isDirectory())
            return juce::Result::fail ("Unable to open file for reading");

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (stream->failedToOpen())
            return stream->getStatus().failed() ? stream->getStatus()
                                                : juce::Result::fail ("Unable to open file for reading");

        out = std::move (stream);
        return juce::Result::ok();
    }

    // Connects on the calling thread and may block; a time-out of 0 leaves the limit to the
    // system's default.
    out = createInputStream (getOptions (0));

    if (out == nullptr)
        return juce::Result::fail ("Unable to open file for reading");

    return juce::Result::ok();
}

juce::Result FileURL::openForWriting (std::unique_ptr<SafeFileOutputStream>& out) const
{
    out.reset();

    if (! isLocalFile() || getLocalFile() == juce::File() || getLocalFile().isDirectory())
        return juce::Result::fail ("Unable to open file for writing");

    auto stream = std::make_unique<SafeFileOutputStream> (getLocalFile());

    if (stream->failedToOpen())
    {
        auto status = stream->getStatus();
        return status.failed() ? status : juce::Result::fail ("Unable to open file for writing");
    }

    out = std::move (stream);
    return juce::Result::ok();
}

bool FileURL::deleteFile() const
{
    if (! isLocalFile())
        return true;

    auto file = getLocalFile();

    // A directory also counts as nothing to delete, so this never removes one.
    if (file == juce::File() || ! file.existsAsFile())
        return true;

    return file.deleteFile();
}

bool FileURL::existsAsFile() const
{
    if (isLocalFile())
        return getLocalFile() != juce::File() && getLocalFile().existsAsFile();

    if (isEmpty())
        return false;

    // For a web address the test is a real request whose stream is dropped at once, so it can take
    // as long as opening the address.
    return createInputStream (getOptions (0)) != nullptr;
}

FileURL FileURL::withFileExtension (const juce::String& extension) const
{
    if (isEmpty())
        return {};

    auto ext = extension;

    // "wav" and ".wav" mean the same; an empty extension stays empty and so strips the present
    // one.
    if (ext.isNotEmpty() && ! ext.startsWith ("."))
        ext = "." + ext;

    if (isLocalFile())
        return FileURL (getLocalFile().withFileExtension (ext));

    auto text = toString (true);
    const int dot = text.lastIndexOfChar ('.');

    if (dot > text.lastIndexOfChar ('/'))
        text = text.substring (0, dot);

    return FileURL (text + ext);
}

juce::String FileURL::getFileExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileExtension();

    auto text = toString (true);
    const int dot = text.lastIndexOfChar ('.');

    if (dot < 0 || dot < text.lastIndexOfChar ('\\'))
        return {};

    return text.substring (dot);
}

juce::String FileURL::getFileNameWithoutExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileNameWithoutExtension();

    // Leaves out the query parameters. Only the last dot is cut, so "song.tar.gz" gives
    // "song.tar", and a leading dot is kept as part of the name.
    auto text = toString (false);
    auto name = text.fromLastOccurrenceOf ("/", false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String FileURL::getFullPathName() const
{
    if (isLocalFile())
        return getLocalFile().getFullPathName();

    return getDomain() + "\\" + getSubPath().replaceCharacter ('/', '\\');
}

juce::String FileURL::getParentDirectoryPath() const
{
    if (isLocalFile())
        return getLocalFile().getParentDirectory().getFullPathName();

    auto full = getFullPathName();
    return full.upToLastOccurrenceOf ("\\", false, false);
}

juce::String FileURL::getItemText() const
{
    if (isEmpty())
        return {};

    if (isLocalFile())
        return getLocalFile().getFullPathName();

    // Unescaping makes the text readable, so "a%20b" shows as "a b".
    return juce::URL::removeEscapeChars (toString (true));
}
} // namespace cmn
