#include "ResPacker.h"

#include <cstring>
#include <map>

namespace
{
constexpr int firstId = 1;
constexpr int lastId = 157;

struct Entry
{
    juce::String kind, storage, source;
};

juce::String zipFolder (const juce::File& folder, juce::MemoryBlock& out)
{
    if (! folder.isDirectory())
        return "Not a folder: " + folder.getFullPathName();

    auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    files.sort();

    // Fixed time stamps keep the archive identical from one build to the next.
    const juce::Time stamp (2024, 0, 1, 0, 0);
    juce::ZipFile::Builder builder;

    for (const auto& file : files)
    {
        if (file.isHidden() || file.getFileName().startsWithChar ('.'))
            continue;

        builder.addEntry (new juce::FileInputStream (file), 0, file.getRelativePathFrom (folder).replace ("\\", "/"),
                          stamp);
    }

    juce::MemoryOutputStream stream (out, false);

    if (! builder.writeToStream (stream, nullptr))
        return "Cannot build the archive of " + folder.getFullPathName();

    return {};
}

juce::MemoryBlock zlibCompress (const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zip (out, 9); // default window bits: zlib format
        zip.write (data.getData(), data.getSize());
        zip.flush();
    }
    return out.getMemoryBlock();
}

void writeArray (juce::MemoryOutputStream& cpp, int id, const juce::MemoryBlock& data)
{
    cpp << "const unsigned char r" << id << "[] = {";
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    for (size_t i = 0; i < data.getSize(); ++i)
    {
        if (i % 24 == 0)
            cpp << "\n   ";
        cpp << " " << (int)bytes[i] << ",";
    }

    if (data.isEmpty())
        cpp << " 0";

    cpp << "\n};\n";
}
} // namespace

juce::String ResPacker::parseReplacements (const juce::StringArray& texts, std::map<int, juce::File>& replacements)
{
    for (const auto& text : texts)
    {
        const auto id = text.upToFirstOccurrenceOf ("=", false, false);
        const auto path = text.fromFirstOccurrenceOf ("=", false, false);

        if (! text.contains ("=") || id.isEmpty() || ! id.containsOnly ("0123456789") || path.isEmpty() ||
            ! juce::File::isAbsolutePath (path))
            return "expected <id>=<absolute path>, got " + text;

        replacements[id.getIntValue()] = juce::File (path);
    }

    return {};
}

juce::String ResPacker::pack (const juce::File& manifest, const juce::File& generatedFolder, const juce::File& output,
                              const std::map<int, juce::File>& replacements)
{
    juce::StringArray lines;
    manifest.readLines (lines);

    if (lines.isEmpty())
        return "Cannot read the manifest " + manifest.getFullPathName();

    std::map<int, Entry> entries;
    const auto base = manifest.getParentDirectory();

    for (int n = 0; n < lines.size(); ++n)
    {
        const auto line = lines[n].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        juce::StringArray fields;
        fields.addTokens (line, " \t", "");
        fields.removeEmptyStrings();

        const auto where = manifest.getFileName() + ":" + juce::String (n + 1) + ": ";

        if (fields.size() != 4 || ! fields[0].containsOnly ("0123456789"))
            return where + "expected <id> <kind> <storage> <source>";

        const auto id = fields[0].getIntValue();

        if (id < firstId || id > lastId)
            return where + "id out of range";

        if (entries.count (id) != 0)
            return where + "id " + juce::String (id) + " listed twice";

        if (! juce::StringArray{ "svg", "xml", "json", "html", "png", "zip" }.contains (fields[1]))
            return where + "unknown kind " + fields[1];

        if (fields[2] != "raw" && fields[2] != "zlib")
            return where + "storage must be raw or zlib";

        entries[id] = { fields[1], fields[2], fields[3] };
    }

    juce::MemoryOutputStream cpp;
    cpp << "// Generated from resources/manifest.txt by kz_resgen; do not edit.\n"
           "#include \"cmn/core/BinResManager.h\"\n\nnamespace\n{\n";

    juce::String table;

    for (int id = firstId; id <= lastId; ++id)
    {
        const auto found = entries.find (id);

        if (found == entries.end())
            return "Id " + juce::String (id) + " is missing from the manifest";

        const auto& entry = found->second;
        juce::MemoryBlock data;

        if (const auto replacement = replacements.find (id); replacement != replacements.end())
        {
            // An archive given at build time: a whole ZIP file, kept byte for byte.
            const auto& file = replacement->second;

            if (entry.kind != "zip")
                return "Only a zip resource can be replaced; id " + juce::String (id) + " is " + entry.kind;

            if (! file.loadFileAsData (data) || data.getSize() < 22 || std::memcmp (data.getData(), "PK", 2) != 0)
                return "Not a ZIP archive for id " + juce::String (id) + ": " + file.getFullPathName();

            if (juce::ZipFile (new juce::MemoryInputStream (data, false), true).getNumEntries() == 0)
                return "The ZIP archive for id " + juce::String (id) + " holds no entries: " + file.getFullPathName();
        }
        else if (entry.kind == "zip")
        {
            const auto folder =
                entry.source.startsWith ("generated:")
                    ? generatedFolder.getChildFile (entry.source.fromFirstOccurrenceOf (":", false, false))
                    : base.getChildFile (entry.source);
            const auto error = zipFolder (folder, data);

            if (error.isNotEmpty())
                return error;
        }
        else
        {
            const auto file =
                entry.source.startsWith ("generated:")
                    ? generatedFolder.getChildFile (entry.source.fromFirstOccurrenceOf (":", false, false))
                    : base.getChildFile (entry.source);

            if (! file.loadFileAsData (data) || data.isEmpty())
                return "Cannot read " + file.getFullPathName() + " for id " + juce::String (id);

            if (entry.kind == "svg" && ! data.toString().contains ("<svg"))
                return "Id " + juce::String (id) + " is not an SVG document";

            if (entry.kind == "png" &&
                (data.getSize() < 8 || std::memcmp (data.getData(), "\x89PNG\r\n\x1a\n", 8) != 0))
                return "Id " + juce::String (id) + " is not a PNG image";
        }

        auto stored = data;

        if (entry.storage == "zlib")
        {
            auto compressed = zlibCompress (data);

            // Equal sizes mean "stored as it is" to the reader, so such a stream could never be inflated:
            // keep that rare resource raw instead.
            if (compressed.getSize() != data.getSize())
                stored = std::move (compressed);
        }

        writeArray (cpp, id, stored);
        table << "    { r" << id << ", " << (int)stored.getSize() << ", " << (int)data.getSize() << " },\n";
    }

    cpp << "\nstruct Row\n{\n    const unsigned char* bytes;\n    int stored;\n    int full;\n};\n\n"
           "const Row rows[] = {\n"
        << table
        << "};\n\nconst Row* rowOf (int id)\n{\n"
           "    return id >= cmn::BinResManager::firstId && id <= cmn::BinResManager::lastId\n"
           "               ? &rows[id - cmn::BinResManager::firstId]\n"
           "               : nullptr;\n}\n} // namespace\n\n"
           "namespace cmn\n{\n"
           "const void* BinResManager::getResourcePointer (int id)\n{\n"
           "    const auto* row = rowOf (id);\n    return row != nullptr ? row->bytes : nullptr;\n}\n\n"
           "int BinResManager::getStoredSize (int id)\n{\n"
           "    const auto* row = rowOf (id);\n    return row != nullptr ? row->stored : -1;\n}\n\n"
           "int BinResManager::getUncompressedSize (int id)\n{\n"
           "    const auto* row = rowOf (id);\n    return row != nullptr ? row->full : -1;\n}\n"
           "} // namespace cmn\n";

    if (output.existsAsFile() && output.loadFileAsString() == cpp.toString())
        return {};

    if (! output.getParentDirectory().createDirectory() || ! output.replaceWithText (cpp.toString()))
        return "Cannot write " + output.getFullPathName();

    return {};
}
