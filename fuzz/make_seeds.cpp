// Writes the fuzz targets' starting inputs from the emulator's own patches and from what emulated pedals
// answer: make_seeds <folder> makes <folder>/<target>/ for every target.
#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnFileStore.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "emulator/zxn/ZxnWire.h"

#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimPatchContainer.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/VirtualMidiPortSystem.h"
#include "zoom/zxn/ZxNUtils.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <mutex>
#include <string>

using Bytes = std::vector<uint8_t>;

namespace
{
// Set once in main before the first seed is written; write resolves its folders against it.
juce::File root;
// The next seed number for each target. A target seen for the first time starts at 0, and main
// prints the final values as the totals.
std::map<std::string, int> counts;

// Stores the bytes as the target's next numbered seed, so three calls for one target give seed-0,
// seed-1 and seed-2. A later run starts again at 0 and replaces files of the same number; the
// folder is not emptied first.
void write (const std::string& target, const Bytes& bytes)
{
    const auto folder = root.getChildFile (target);
    folder.createDirectory();
    folder.getChildFile ("seed-" + juce::String (counts[target]++)).replaceWithData (bytes.data(), bytes.size());
}

// Puts a selector byte in front of a payload. The ptcf_patch and zxn_messages targets take their
// first byte modulo the number of ZxN devices to pick a model and read the rest as data.
Bytes prefixed (uint8_t first, const Bytes& rest)
{
    Bytes out{ first };
    out.insert (out.end(), rest.begin(), rest.end());
    return out;
}

// Copies the bytes out of the message, so they can be kept after the callback that delivered it
// has returned.
Bytes bytesOf (const juce::MidiMessage& m) { return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize()); }

/** Collects what a pedal sends. */
struct Collector : public MidiInputHandler
{
    // Runs while ask may still be sending or waiting, so the list is touched only under the mutex;
    // ask takes the same one before it reads the list.
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        received.push_back (bytesOf (message));
    }

    std::mutex mutex;
    std::vector<Bytes> received;
};

/** Sends each request to the pedal on the ports and returns every answer. */
std::vector<Bytes> ask (VirtualMidiPortSystem& ports, const std::vector<Bytes>& requests)
{
    // Declared before the input port, which holds a pointer to it: locals go in reverse order, so
    // the port is gone before the collector is.
    Collector collector;
    auto input = ports.openInput (0, {}, &collector);
    auto output = ports.openOutput (0, {});

    if (input == nullptr || output == nullptr)
        return {};

    input->start();

    for (const auto& r : requests)
    {
        output->sendMessageNow (juce::MidiMessage (r.data(), (int)r.size()));
        // A short gap between requests. With the 136 requests of familyRequests the gaps add up to
        // 680 ms, before the longer wait below.
        juce::Thread::sleep (5);
    }

    // Answers arrive through the callback and not as a result of the send, so the last ones get
    // half a second before the input is stopped. Anything later is lost to the seeds.
    juce::Thread::sleep (500);
    input->stop();
    // Held until the return value has been copied from the collector.
    const std::lock_guard<std::mutex> lock (collector.mutex);
    return collector.received;
}

// Builds 136 requests: 2 identity requests, 128 bare commands and 2 longer requests for each of 3
// cells. The family byte makes the same list serve every pedal family.
std::vector<Bytes> familyRequests (uint8_t family)
{
    // The standard MIDI identity request, once to device 0 and once to 7F, which addresses all
    // devices.
    std::vector<Bytes> requests{ { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }, { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 } };

    // Bytes inside a system exclusive message must stay below 0x80, so this walks through every
    // command value there is. The counter stops at 128 and does not wrap.
    for (uint8_t command = 0; command < 0x80; ++command)
        requests.push_back ({ 0xF0, 0x52, 0x00, family, command, 0xF7 });

    // The bare commands above carry no arguments; these two forms also name a memory cell, here 0
    // to 2.
    for (uint8_t cell = 0; cell < 3; ++cell)
    {
        requests.push_back ({ 0xF0, 0x52, 0x00, family, 0x46, 0, 0, 0, 0, cell, 0, 0xF7 });
        requests.push_back ({ 0xF0, 0x52, 0x00, family, 0x09, 0x00, 0x00, cell, 0xF7 });
    }

    return requests;
}

// Looks the firmware text up in the model table and falls back to a fixed one when the table has
// no such row, so the caller always gets a text.
juce::String firmwareOf (int familyId, int subType)
{
    const auto* row = PlimModelRecord::findByIdentity (familyId, subType);
    return row != nullptr ? row->getLatestFirmware() : juce::String ("1.00");
}

// Writes two patch_xml and two patch_file seeds for a non-empty list: the first patch alone, then
// all of them in one document. The small document gives the fuzzer a short input to start from.
void writePatchFiles (const std::vector<Bytes>& images, int deviceId)
{
    juce::XmlElement patches ("Patches");
    patches.setAttribute ("ver", 1);

    for (size_t i = 0; i < images.size(); ++i)
    {
        PlimPresetInfo record;
        record.setDeviceId (deviceId);
        record.setCellIndex ((int)i);
        record.setName ("Patch " + juce::String ((int)i));
        record.setRawData (std::make_shared<PlimRawPresetData> (images[i].data(), (int)images[i].size()));
        record.toXml (*patches.createNewChildElement ("patch"));

        if (i == 0)
        {
            juce::XmlElement single ("Patches");
            single.setAttribute ("ver", 1);
            record.toXml (*single.createNewChildElement ("patch"));
            const auto text = single.toString();
            // The text stays in a named local because both pointers point into it. The byte count
            // leaves out the closing zero.
            write ("patch_xml", Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8()));

            juce::MemoryOutputStream out;
            // The entry name and the root tag "Patches" are the ones the patch_file target passes
            // to its reader.
            PlimPatchContainer::write (out, deviceId, single, "Kestrum.data", 4, juce::Time::getCurrentTime());
            write ("patch_file",
                   Bytes ((const uint8_t*)out.getData(), (const uint8_t*)out.getData() + out.getDataSize()));
        }
    }

    const auto text = patches.toString();
    write ("patch_xml", Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8()));

    juce::MemoryOutputStream out;
    PlimPatchContainer::write (out, deviceId, patches, "Kestrum.data", 4, juce::Time::getCurrentTime());
    write ("patch_file", Bytes ((const uint8_t*)out.getData(), (const uint8_t*)out.getData() + out.getDataSize()));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_seeds <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory; an absolute path is used as it is.
    root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    root.createDirectory();
    // The catalogues come from the source tree named at build time, so the tool can be started
    // from any folder.
    const auto catalogues = juce::File (KZ_SOURCE_DIR).getChildFile ("resources/catalogues");

    // ZxN pedals: their factory patches, their texts and packing, and their answers.
    uint8_t modelIndex = 0;
    // The running index goes in front of this model's seeds as the selector byte, so it must be
    // raised once per model, after the last seed that uses it.
    for (const auto& model : kz::emulator::ZxnModel::all())
    {
        const kz::emulator::ZxnPatchMemory memory (model, catalogues.getChildFile ("effects-zxn.xml"));
        const auto images = memory.factoryImages (4);

        for (const auto& image : images)
        {
            write ("ptcf_patch", prefixed (modelIndex, image));
            // The packed form is what the zxn_codec target unpacks first, so this seed leads
            // straight to real patch bytes.
            const auto packed = ZxNUtils::pack7Bit (image.data(), (int)image.size());
            write ("zxn_codec",
                   Bytes ((const uint8_t*)packed.getData(), (const uint8_t*)packed.getData() + packed.getSize()));
        }

        writePatchFiles (images, PlimModelRecord::zxnFamilyId);

        // The model's effect list, the copy of it the program keeps while writing it, and a module archive of
        // the emulator's own modules.
        using kz::emulator::ZxnFileStore;
        const auto categories = ZxnFileStore::listForModel (model, catalogues.getChildFile ("effects-zxn.xml"));
        const auto list = ZxnFileStore::writeList (categories);
        write ("effect_list", list);

        // The layout the list_journal target writes itself: four marker bytes, then twice a length
        // and a list. A list of n bytes gives 4 + 2 * (4 + n) bytes; here both copies are the same
        // list.
        Bytes journal{ 'K', 'Z', 'Z', 'L' };
        for (int copy = 0; copy < 2; ++copy)
        {
            // The length goes out lowest byte first: 300 is 0x12C and becomes 2C 01 00 00.
            for (int i = 0; i < 4; ++i)
                journal.push_back ((uint8_t)(list.size() >> (8 * i)));
            journal.insert (journal.end(), list.begin(), list.end());
        }
        write ("list_journal", journal);

        // Takes the first three modules over all categories; the counter runs on past three, so
        // later entries are passed over.
        juce::ZipFile::Builder archive;
        int modules = 0;
        for (const auto& category : categories)
            for (const auto& entry : category.entries)
                if (modules++ < 3)
                {
                    const auto bytes = ZxnFileStore::moduleBytes (entry.fileName, entry.version);
                    // The stream is told to keep its own copy, because the bytes end with this
                    // pass of the loop while the archive reads them only in writeToStream. The
                    // fixed time keeps the clock out of the entries.
                    archive.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 9, entry.fileName,
                                      juce::Time (2024, 0, 1, 0, 0));
                }
        juce::MemoryOutputStream zip;
        archive.writeToStream (zip, nullptr);
        write ("module_archive",
               Bytes ((const uint8_t*)zip.getData(), (const uint8_t*)zip.getData() + zip.getDataSize()));

        VirtualMidiPortSystem ports;
        // Nothing below uses the pedal by name, but it must stay alive to answer on the ports.
        // Each model gets its own ports, so no earlier pedal answers too.
        auto pedal = kz::emulator::makeZxnPedal (ports, model, catalogues.getChildFile ("effects-zxn.xml"));

        for (const auto& answer : ask (ports, familyRequests (0x6E)))
        {
            // The last byte, the F7 that ends a system exclusive message, is left off.
            write ("dispatch", prefixed (modelIndex, Bytes (answer.begin(), answer.end() - 1)));

            // Drops the F0 52 00 6E header, which the zxn_messages target puts back. With index 2,
            // F0 52 00 6E 46 05 F7 becomes 02 46 05. A size above 5 leaves at least one byte
            // between header and end.
            if (answer.size() > 5 && answer[1] == 0x52 && answer[3] == 0x6E)
                write ("zxn_messages", prefixed (modelIndex, Bytes (answer.begin() + 4, answer.end() - 1)));
            else if (answer.size() > 2 && answer[1] == 0x7E)
                write ("identity", Bytes (answer.begin() + 2, answer.end() - 1));
        }

        ++modelIndex;
    }

    // Texts as the pedal's name fields hold them: plain, UTF-8, with a byte-order mark, UTF-16 both ways.
    const std::string texts[] = { "Clean", "Caf\xc3\xa9",
                                  "\xef\xbb\xbf"
                                  "BOM",
                                  std::string ("\xff\xfeH\0i\0\0\0", 8), std::string ("\xfe\xff\0H\0i\0\0", 8) };
    // Copied by iterator, since the UTF-16 texts contain zero bytes that would end a C string
    // early; that is also why they were built with an explicit length of 8.
    for (const auto& t : texts)
        write ("zxn_codec", Bytes (t.begin(), t.end()));

    // Classic pedals: factory patches of every layout and their answers.
    const int families[] = { 0x58, 0x5F, 0x61, 0x63, 0x64, 0x65, 0x66, 0x71, 0x73 };
    // Runs parallel to the family list: entry f of both describes the same pedal, so the two must
    // keep the same order and length.
    const PlimModel models[] = { PlimModel::Ms50g, PlimModel::Ms60b,  PlimModel::Ms70cdr,
                                 PlimModel::G1on,  PlimModel::G1Xon,  PlimModel::B1on,
                                 PlimModel::B1Xon, PlimModel::G1onAK, PlimModel::G1XonK };

    for (size_t f = 0; f < std::size (families); ++f)
    {
        const kz::emu::ClassicFactoryPatches factory (
            families[f], firmwareOf (families[f], 0),
            kz::emu::ClassicFactoryPatches::catalogueFor (families[f], catalogues));
        std::vector<Bytes> images;

        for (int cell = 0; cell < 4; ++cell)
        {
            const auto image = factory.makeImage (cell);
            images.emplace_back ((const uint8_t*)image.getData(), (const uint8_t*)image.getData() + image.getSize());
            // The selector is the position in the family list, 0 to 8, and not the family id.
            write ("classic_patch", prefixed ((uint8_t)f, images.back()));
        }

        writePatchFiles (images, families[f]);

        VirtualMidiPortSystem ports;
        // The pedal answers through the protocol added on the next line, so that has to be in
        // place before the requests go out.
        kz::emu::PedalEmulator pedal (ports, kz::emu::PedalSetup::forModel (models[f]));
        pedal.addProtocol (std::make_unique<kz::emu::ClassicProtocol>());

        for (const auto& answer : ask (ports, familyRequests ((uint8_t)families[f])))
        {
            // Classic pedals use the selectors 8 to 16 in this target, while the ZxN loop above
            // counts from 0.
            write ("dispatch", prefixed ((uint8_t)(8 + f), Bytes (answer.begin(), answer.end() - 1)));

            if (answer.size() > 2 && answer[1] == 0x7E)
                write ("identity", Bytes (answer.begin() + 2, answer.end() - 1));
        }
    }

    // Short channel messages beside the system exclusive ones: program change, control change and
    // note on, each behind a selector byte.
    for (const Bytes& m : { Bytes{ 0, 0xC0, 0x05 }, Bytes{ 1, 0xB0, 0x07, 0x40 }, Bytes{ 2, 0x90, 0x40, 0x7F } })
        write ("dispatch", m);

    // The forum's answers as its service sends them: sign-in, user, thread and refusals.
    const auto text = [] (const std::string& t) { return Bytes (t.begin(), t.end()); };
    // The id comes once as text with spaces around it and once as a number, and the tokens once
    // filled and once empty or blank.
    for (const char* reply : { R"({"user_id":" 42 ","access_token":"a1","refresh_token":"r1","scope":"share"})",
                               R"({"user_id":7,"access_token":"","refresh_token":" "})" })
        write ("forum_auth_reply", text (reply));
    for (const char* reply :
         { R"({"user":{"user_id":"42","username":"Ann","links":{"avatar":"https://forum.example/a.png"}}})",
           R"({"user":{"user_id":"9","username":" Bé ","links":{}}})", R"({"errors":["Invalid token"]})" })
        write ("forum_user_info", text (reply));
    // The first attachment has the id 0 and the second a real one, so a reader has to look past
    // the first.
    write ("forum_thread_reply",
           text (R"({"thread":{"thread_title":"Night Drive","links":{"permalink":"https://forum.example/t/1"},)"
                 R"("first_post":{"attachments":[{"attachment_id":"0","filename":"skip.zg3n"},)"
                 R"({"attachment_id":"501","filename":"Night.zg3n","attachment_download_count":"12"}]}}})"));
    // Errors as a list, as an object, as a description beside a message, and a message that is a
    // number.
    for (const char* reply : { R"({"errors":["One","Two"]})", R"({"errors":{"name":"Taken"}})",
                               R"({"error_description":"Bad grant","message":"later"})", R"({"message":0})" })
        write ("forum_error_reply", text (reply));
    for (const char* format : { "png", "jpg" })
    {
        // The image starts cleared, so the one orange pixel is all that breaks the flat area.
        juce::Image picture (juce::Image::RGB, 8, 8, true);
        picture.setPixelAt (3, 3, juce::Colours::orange);
        juce::MemoryOutputStream encoded;
        if (juce::String (format) == "png")
            juce::PNGImageFormat().writeImageToStream (picture, encoded);
        else
            juce::JPEGImageFormat().writeImageToStream (picture, encoded);
        write ("forum_avatar",
               Bytes ((const uint8_t*)encoded.getData(), (const uint8_t*)encoded.getData() + encoded.getDataSize()));
    }

    // Addresses the online browser is shown: threads, boards, other sites and odd shapes.
    for (const char* address : { "https://www.kestrum.example/forums/threads/night-drive.42/",
                                 "https://www.kestrum.example/forums/forums/patches.3/",
                                 "https://m.www.kestrum.example/forums/threads/a.b.7/page-2?x=1#post",
                                 "file:///tmp/offline.html", "https://evil-www.kestrum.example/forums/threads/a.1/",
                                 "http://127.0.0.1:8080//forums/threads/.99999999999/" })
        write ("browser_address", text (address));

    // The map is ordered, so the targets are listed by name.
    for (const auto& [target, count] : counts)
        std::cout << target << ": " << count << " seeds\n";

    return 0;
}
