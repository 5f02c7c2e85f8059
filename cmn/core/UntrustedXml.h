#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
/** The one reader of XML that comes from outside the program: patch and backup files, downloads and
    pasted text. The bytes must be strict UTF-8 within a size limit; a parser made for hostile input reads
    them, and the document comes back as a juce::XmlElement. Comments, processing instructions, the
    declaration and the document type are skipped; entities other than the five predefined ones and
    character references are never expanded. Static only; safe on any thread. */
class UntrustedXml
{
public:
    UntrustedXml() = delete;

    /** Bytes the reader takes unless told otherwise. */
    static constexpr size_t defaultMaxSize = 32 * 1024 * 1024;
    /** Element nesting the reader takes (the program's own documents nest a few levels). */
    static constexpr int maxDepth = 64;
    /** Attributes one element may carry. */
    static constexpr int maxAttributes = 256;

    /** The document element of the bytes, or null (and the reason in error, when given) for more than
        maxSize bytes, bytes that are not strict UTF-8 (a zero byte included), text that is not
        well-formed XML, anything but one document element, nesting deeper than maxDepth, more than
        maxAttributes on an element, a repeated attribute, or a name the XML classes do not accept. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, size_t maxSize = defaultMaxSize,
                                                    juce::String* error = nullptr);

    /** The same for text already in memory (its UTF-8 form is read). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, size_t maxSize = defaultMaxSize,
                                                    juce::String* error = nullptr);
};
} // namespace cmn
