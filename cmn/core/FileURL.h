#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
/** An output stream that writes to a temporary file beside its target and replaces the target
    only when committed, so that a failed or abandoned write never damages an existing file. */
class SafeFileOutputStream : public juce::OutputStream
{
public:
    explicit SafeFileOutputStream (const juce::File& target);
    /** Without a commit the temporary file is deleted and the target left as it was. */
    ~SafeFileOutputStream() override;

    /** Status of the temporary file's stream. */
    juce::Result getStatus() const;
    bool failedToOpen() const;

    /** Flushes and moves the written file over the target. */
    juce::Result commit();

    const juce::File& getTargetFile() const noexcept { return target; }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 pos) override;
    bool write (const void* data, size_t numBytes) override;

private:
    juce::File target;
    juce::TemporaryFile temp;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool committed = false;
};

/** A local file or a web address, one type for both. Local files carry the scheme "file". */
class FileURL : public juce::URL
{
public:
    FileURL() = default;
    /** The URL of a local file. */
    explicit FileURL (const juce::File& file);
    /** A web address when the text starts with a scheme and "://", else a local file path
        (taken literally: a path is never unescaped). */
    explicit FileURL (const juce::String& text);
    FileURL (const juce::URL& url)
        : juce::URL (url)
    {
    }
    virtual ~FileURL() = default;

    bool isLocalFile() const { return juce::URL::isLocalFile(); }

    /** Opens the file or address for reading; on failure the pointer is empty and the result
        holds "Unable to open file for reading" or the system's error text. */
    juce::Result openForReading (std::unique_ptr<juce::InputStream>& out) const;
    /** Opens a local file for writing through a temporary file (see SafeFileOutputStream);
        web addresses fail with "Unable to open file for writing". */
    juce::Result openForWriting (std::unique_ptr<SafeFileOutputStream>& out) const;

    /** Deletes a local file; true for anything that is not an existing local file. */
    bool deleteFile() const;
    bool existsAsFile() const;
    FileURL withFileExtension (const juce::String& extension) const;
    juce::String getFileExtension() const;
    juce::String getFileNameWithoutExtension() const;
    juce::String getFullPathName() const;
    juce::String getParentDirectoryPath() const;

    /** The text under which the recent lists keep this value: the path of a local file, the
        unescaped address of a web address. */
    juce::String getItemText() const;

    /** True when the text starts with a scheme followed by "://". */
    static bool hasScheme (const juce::String& text);
};
} // namespace cmn
