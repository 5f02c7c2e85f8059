#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** Packs the embedded resources named by the manifest into a C++ source file holding the resource table.

    Manifest lines: "<id> <kind> <storage> <source>", blank lines and lines starting with "#" ignored. Kinds: svg,
    xml, json, html, png, zip. Storage: "raw" (the bytes as they are) or "zlib" (one zlib stream, kept even when
    it is larger than the original). A source starting with "generated:" names a file (or, for a zip source, a
    folder) of the generated-pictures folder; a zip source is a folder whose files (hidden ones excepted) become
    the archive's entries. */
class ResPacker
{
public:
    /** Reads the manifest, packs every id 1..157 and writes the table; returns an error text, empty on success.
        A replacement gives a zip resource's archive as a ZIP file, taken as it is in place of the manifest's
        folder. */
    static juce::String pack (const juce::File& manifest, const juce::File& generatedFolder, const juce::File& output,
                              const std::map<int, juce::File>& replacements = {});
    /** Reads "<id>=<file>" texts into replacements; an error text for a text of another form. */
    static juce::String parseReplacements (const juce::StringArray& texts, std::map<int, juce::File>& replacements);
};
