#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The PNG pictures of a ZIP archive, handed out as images whose pixels are decoded the first time anything
    reads them, in practice when the picture is first drawn.

    Asking for a picture reads only the head of its PNG file for its size and pixel format, so a catalogue can
    take a picture for each of its hundreds of entries without decoding one. Every request for an entry gets
    the same image (one shared pixel buffer), so each picture is decoded at most once while the archive and its
    images live, and once decoded it draws exactly as the same PNG read with juce::ImageFileFormat would.

    Thread-safe: pictures may be asked for, and decoded, on any thread. An image keeps what it needs of the
    archive alive, so it may outlive the archive it came from. */
class PictureArchive
{
public:
    /** An archive over the bytes of a ZIP file; an archive that cannot be read has no pictures. */
    explicit PictureArchive (juce::MemoryBlock zipFile);
    ~PictureArchive();

    /** The archive of the embedded ZIP resource with the id, opened on first use and kept until shut-down, so
        that every user of the resource shares its pictures; an archive without pictures when the resource
        cannot be read. Any thread. */
    static PictureArchive& ofResource (int resourceId);

    /** The picture of the entry with exactly this name; an invalid image when there is no such entry or it does
        not begin as a PNG file. A picture whose pixels then turn out not to decode draws as nothing. */
    juce::Image getPicture (const juce::String& entryName);

    /** The number of this archive's pictures whose pixels have been decoded. */
    int getNumDecoded() const noexcept;

    /** The size and pixel format a PNG file declares in its head (its signature, its header chunk and, for a
        transparency chunk, the chunks before its pixels), as juce::PNGImageFormat decodes it; false when the
        bytes do not begin as a PNG file. */
    static bool readPngHead (const void* data, size_t size, int& width, int& height, bool& hasAlpha);

private:
    class Source;
    class LazyPixels;
    std::shared_ptr<Source> source;

    JUCE_DECLARE_NON_COPYABLE (PictureArchive)
};
} // namespace cmn
