/*
 * Holds one text per cell in memory and mirrors the list in an XML file: load fills it,
 * setDescription changes it and marks it dirty, and a timer on the message thread writes it until
 * the flag is clear. A second map, from keys made of patch content to texts, replaces a cell's
 * text when its patch matches. Once the manager is built, the list and the flag are used under the
 * device's lock, and writeFile lets go of its hold on that lock before it writes to disk.
 */
#include "zoom/device/PlimDescManager.h"
#include "cmn/core/PrivateFiles.h"

#include "cmn/core/AppServices.h"
#include "zoom/shared/PlimHashUtils.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"

#include <sys/stat.h>

namespace
{
const char* const rootTag = "desc_list";
const char* const entryTag = "desc";
} // namespace

PlimDescManager::PlimDescManager (PlimDevice* deviceToUse)
    : device (deviceToUse)
{
    // The list gets its size here, and later index checks go by that size, so the device must know
    // its cell count by now.
    const auto numCells = device != nullptr ? juce::jmax (0, device->getNumCells()) : 0;
    for (int i = 0; i < numCells; ++i)
        descriptions.add ({});

    // Weak references may be taken on the message thread; make the master on this thread.
    masterReference.getSharedPointer (this);
}

PlimDescManager::~PlimDescManager()
{
    stopTimer();

    if (writesFileWhenDestroyed)
        writeFile();

    // From here on a call posted by startSaveTimer finds no manager and does nothing.
    masterReference.clear();
}

void PlimDescManager::timerCallback()
{
    if (isDirty())
        save();

    // Saved (or nothing to save): sleep until the next change. A failed save tries again later.
    if (! isDirty())
        stopTimer();
}

void PlimDescManager::startSaveTimer()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Restarting a running timer would push the save back with each edit; left alone, it keeps
        // the time set by the first change.
        if (! isTimerRunning())
            startTimer (saveIntervalMs);
        return;
    }

    // The manager may be gone before the message thread gets to the call, so the call holds only a
    // weak reference.
    juce::WeakReference<PlimDescManager> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis]
        {
            if (auto* manager = weakThis.get())
                manager->startSaveTimer();
        });
}

void PlimDescManager::importUidMap (const juce::String& xmlText)
{
    auto root = juce::parseXML (xmlText);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return;

    for (auto* entry : root->getChildWithTagNameIterator (entryTag))
    {
        const auto key = (juce::uint64)entry->getStringAttribute ("uid").getHexValue64();
        const auto text = entry->getStringAttribute ("name").trim();

        // Text that is not hex reads as 0, which is also what makeUid returns for a cell without
        // bytes, so key 0 must stay out of the map.
        if (key != 0 && text.isNotEmpty())
            uidMap[key] = text;
    }
}

juce::uint64 PlimDescManager::makeUid (int cell) const
{
    if (device == nullptr)
        return 0;

    // The lock can be entered again by the thread that holds it, as happens when
    // applyStoredDescription calls this.
    const juce::ScopedLock sl (device->getLock());
    const auto data = device->getCellData (cell);

    if (data == nullptr || data->getSize() == 0)
        return 0;

    const auto nameHash = (juce::uint64)PlimPresetInfo::hashText (device->getPresetName (cell));
    const auto crc = (juce::uint64)PlimHashUtils::crc32 (data->getData(), data->getSize());
    // A name hash of 0x12 and a CRC of 0x34 give the key 0x0000001200000034.
    return (nameHash << 32) | crc;
}

void PlimDescManager::applyStoredDescription (int cell)
{
    if (device == nullptr)
        return;

    const juce::ScopedLock sl (device->getLock());
    const auto key = makeUid (cell);
    const auto found = uidMap.find (key);

    if (key != 0 && found != uidMap.end() && juce::isPositiveAndBelow (cell, descriptions.size()))
        descriptions.set (cell, found->second);
}

juce::File PlimDescManager::getFileName() const
{
    auto* services = cmn::AppServices::get();

    if (services == nullptr || device == nullptr)
        return {};

    // The device name becomes part of a path: characters that are not legal in a file name go.
    return services->getUserDataFile (juce::File::createLegalFileName (device->getName()), ".descr");
}

bool PlimDescManager::load()
{
    const auto file = getFileName();
    if (! file.existsAsFile())
        return false;

    juce::XmlDocument document (file);

    // Reads only the outermost element, so a file of another kind is turned away before the full
    // parse below.
    if (auto outer = document.getDocumentElement (true);
        outer == nullptr || ! outer->getTagName().equalsIgnoreCase (rootTag))
        return false;

    auto root = document.getDocumentElement();
    if (root == nullptr)
        return false;

    // The lock is held by pointer because it is optional: without a device there is none to take,
    // and the list is empty anyway.
    std::unique_ptr<juce::ScopedLock> lock;
    if (device != nullptr)
        lock = std::make_unique<juce::ScopedLock> (device->getLock());

    for (auto* entry : root->getChildWithTagNameIterator (entryTag))
    {
        // Cells are in hex, as writeFile writes them: "1f" is cell 31.
        const auto cell = entry->getStringAttribute ("cell").getHexValue32();
        if (juce::isPositiveAndBelow (cell, descriptions.size()))
            descriptions.set (cell, entry->getStringAttribute ("name").trim());
    }

    return true;
}

bool PlimDescManager::save() { return writeFile(); }

bool PlimDescManager::writeFile()
{
    if (device == nullptr)
        return false;

    juce::XmlElement root (rootTag);
    juce::StringArray written;
    {
        // The block ends this lock before the file is written; the XML and the copy in written are
        // all that is needed from here on.
        const juce::ScopedLock sl (device->getLock());

        // With no cells nothing is written, so a file already there keeps its content.
        if (descriptions.isEmpty())
            return false;

        written = descriptions;

        for (int cell = 0; cell < descriptions.size(); ++cell)
        {
            auto* entry = root.createNewChildElement (entryTag);
            entry->setAttribute ("cell", juce::String::toHexString (cell));
            entry->setAttribute ("name", descriptions[cell]);
        }
    }

    const auto file = getFileName();
    if (file == juce::File())
        return false;

    if (! cmn::PrivateFiles::writeXml (root, file))
        return false;

    // A change made while the file was being written still waits for the next save.
    const juce::ScopedLock sl (device->getLock());
    if (descriptions == written)
        dirty = false;
    return true;
}

juce::String PlimDescManager::getDescription (int cell)
{
    if (device == nullptr)
        return {};

    const juce::ScopedLock sl (device->getLock());
    return juce::isPositiveAndBelow (cell, descriptions.size()) ? descriptions[cell] : juce::String();
}

void PlimDescManager::setDescription (int cell, const juce::String& text)
{
    if (device == nullptr)
        return;

    const juce::ScopedLock sl (device->getLock());

    if (! juce::isPositiveAndBelow (cell, descriptions.size()))
        return;

    // An unchanged text must not clear a change still waiting to be saved.
    const bool changed = descriptions[cell] != text;
    if (changed)
        dirty = true;

    descriptions.set (cell, text);

    // On another thread this only posts a call, so holding the device lock here does not mean
    // waiting for the message thread.
    if (changed)
        startSaveTimer();
}

bool PlimDescManager::isDirty() const
{
    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());
    return dirty;
}

int PlimDescManager::getNumDescriptions() const
{
    if (device == nullptr)
        return 0;

    const juce::ScopedLock sl (device->getLock());
    return descriptions.size();
}
