#pragma once

#include "ZxnDeviceFixture.h"

#include "cmn/app/MessageBoxes.h"
#include "support/TestApplication.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/zxn/ZxNEffectFactory.h"
#include "zoom/zxn/ZxNZdl.h"

#include <map>
#include <mutex>
#include <optional>

namespace zxn_device_test
{
using kz::emulator::ZxnFileStore;

/** Captures the message boxes the program shows. */
struct ShownBoxes : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        const std::lock_guard<std::mutex> l (mutex);
        texts.add (request.text);
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> l (mutex);
        return texts;
    }

    std::mutex mutex;
    juce::StringArray texts;
};

/** A module archive of our own, made in memory: a few hundred bytes per module, never a real module. */
class SyntheticModules
{
public:
    /** Adds a module of the given length, its bytes a pattern of the name. */
    void add (const juce::String& fileName, int length)
    {
        juce::MemoryBlock bytes ((size_t)length);
        auto seed = (juce::uint32)fileName.hashCode();
        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = (char)(seed >> 24);
        }
        modules[fileName] = bytes;
    }

    const juce::MemoryBlock& bytesOf (const juce::String& fileName) const { return modules.at (fileName); }

    /** The archive's bytes. */
    juce::MemoryBlock archive() const
    {
        juce::ZipFile::Builder builder;
        for (const auto& [name, bytes] : modules)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, name, juce::Time (2024, 0, 1, 0, 0));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    /** Makes the factories read modules from this archive. */
    void install() const
    {
        const auto bytes = archive();
        ZxNEffectFactory::setModuleArchiveSource (
            [bytes] { return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (bytes, true), true); });
    }

private:
    std::map<juce::String, juce::MemoryBlock> modules;
};

/** A connected ZxN device with an application (for message boxes and the user data folder), a headless
    progress runner and a synthetic module archive. */
class ZxnModuleFixture : public ZxnFixture
{
protected:
    void SetUp() override
    {
        ZxnFixture::SetUp();
        application = std::make_unique<kz::test::TestApplication>();
        application->initialise();
        cmn::MessageBoxPresenter::set (boxes);
    }

    void TearDown() override
    {
        for (size_t n = 1; n <= runner->runs.size(); ++n)
            waitForJob (n);
        ZxnFixture::TearDown();
        ZxNEffectFactory::setModuleArchiveSource (nullptr);
        cmn::MessageBoxPresenter::set (nullptr);
        application.reset();
    }

    ZxnFileStore& files() { return protocol->getFiles(); }

    std::shared_ptr<ZxNEffectFactory> factory()
    {
        return std::dynamic_pointer_cast<ZxNEffectFactory> (device->getEffectFactory());
    }

    /** The pedal's list as the emulator reads its file. */
    std::vector<ZxnFileStore::ListCategory> pedalList()
    {
        return ZxnFileStore::readList (files().getFile (ZxnFileStore::effectListName));
    }

    /** The pedal's entry of an effect id; none when not listed. */
    std::optional<ZxnFileStore::ListEntry> pedalEntry (int id)
    {
        for (const auto& c : pedalList())
            for (const auto& e : c.entries)
                if (e.effectId == id)
                    return e;
        return std::nullopt;
    }

    /** Changes the pedal's entry of an effect id (the entry must exist). */
    void editPedalEntry (int id, const std::function<void (ZxnFileStore::ListEntry&)>& edit)
    {
        auto list = pedalList();
        for (auto& c : list)
            for (auto& e : c.entries)
                if (e.effectId == id)
                    edit (e);
        files().putFile (ZxnFileStore::effectListName, ZxnFileStore::writeList (list));
    }

    /** Takes an effect id off the pedal's list and deletes its module. */
    void removeFromPedal (int id)
    {
        auto list = pedalList();
        for (auto& c : list)
            for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
                if (it->effectId == id)
                {
                    files().removeFile (it->fileName);
                    c.entries.erase (it);
                    break;
                }
        files().putFile (ZxnFileStore::effectListName, ZxnFileStore::writeList (list));
    }

    /** Catalogue effects with a module file of their own, in id order. */
    std::vector<std::shared_ptr<PlimEffectInfo>> moduleEffects()
    {
        std::vector<std::shared_ptr<PlimEffectInfo>> out;
        for (const auto& [id, effect] : factory()->getEffects())
            if (effect->getFileName().isNotEmpty() && factory()->isEffectInstallable (id))
                out.push_back (effect);
        return out;
    }

    /** Every entry the pedal lists as installed has its module on the pedal; empty when so, else what is
        wrong. */
    std::string pedalInconsistencies()
    {
        if (! files().hasFile (ZxnFileStore::effectListName))
            return "no list";
        std::string problems;
        for (const auto& c : pedalList())
            for (const auto& e : c.entries)
                if (e.installed != 0 && ! files().hasFile (e.fileName))
                    problems += e.fileName + " listed as installed but missing; ";
        return problems;
    }

    /** The program's installed flags agree with the pedal's list for every module effect listed there. */
    std::string programDisagreements()
    {
        std::string problems;
        for (const auto& c : pedalList())
            for (const auto& e : c.entries)
                if (const auto& effect = factory()->getEffectInfo (e.effectId))
                    if (effect->isInstalled() != (e.installed != 0))
                        problems +=
                            e.fileName + " shown " + (effect->isInstalled() ? "installed" : "not installed") + "; ";
        return problems;
    }

    /** The order of file writes: the file name of each open for writing. */
    std::vector<std::string> filesOpenedForWriting()
    {
        std::vector<std::string> out;
        for (auto& b : sent())
            if (b.size() == 30 && b[4] == 0x60 && b[5] == 0x20 && b[6] == 0x01)
            {
                std::string name;
                for (size_t i = 16; i < 29 && b[i] != 0; ++i)
                    name.push_back ((char)b[i]);
                out.push_back (name);
            }
        return out;
    }

    /** Waits until the n-th module job (from 1; 0: the newest) has completed (its outcome taken over). */
    bool waitForJob (size_t n = 0, int timeoutMs = 20000)
    {
        return kz::test::waitUntil (
            [this, n]
            {
                const auto& runs = runner->runs;
                const auto index = n == 0 ? runs.size() : n;
                return index > 0 && index <= runs.size() && runs[index - 1]->completed.load();
            },
            timeoutMs);
    }

    juce::StringArray shownTexts()
    {
        kz::test::pump (30);
        return boxes->get();
    }

    kz::test::ScopedConfigHome config;
    std::unique_ptr<kz::test::TestApplication> application;
    std::shared_ptr<ShownBoxes> boxes = std::make_shared<ShownBoxes>();
    SyntheticModules modules;
};
} // namespace zxn_device_test
