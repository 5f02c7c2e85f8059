#include "emulated_app/EmulatedPedals.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPedalActions.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "support/FindChild.h"
#include "cmn/core/AppServices.h"
#include "zoom/app/PlimAppAdapter.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"
#include "cmn/app/AppBase.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kz::emulated
{
namespace
{
    juce::String environment (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); }

    /** Writes the pedal's cells to a file, one line "<cell> <hex>" each; replaced whole, so a reader never sees
        half of it. */
    void writePedalMemory (const kz::emu::PedalEmulator& pedal, const juce::File& file)
    {
        juce::String text;

        for (int cell = 0; cell < pedal.getNumCells(); ++cell)
        {
            const auto image = pedal.getCellImage (cell);
            text << cell << " " << juce::String::toHexString (image.getData(), (int)image.getSize(), 0) << "\n";
        }

        file.replaceWithText (text);
    }

    /** The open pedal's device, or none. */
    std::shared_ptr<PlimDevice> openDevice()
    {
        auto* adapter = PlimMain::getAdapterIfReady();
        auto manager = adapter != nullptr ? adapter->getDeviceManager() : nullptr;
        return manager != nullptr && manager->isDeviceConnected() ? manager->getDevice() : nullptr;
    }

    /** The first component of the type in the main window, searched depth first. */
    template <class ComponentType> ComponentType* findInMainWindow()
    {
        auto* app = cmn::AppBase::getInstanceIfReady();
        auto* window = app != nullptr ? app->getMainWindow() : nullptr;
        return window != nullptr ? kz::test::findChild<ComponentType> (*window) : nullptr;
    }
} // namespace

const PlimModelRecord* findModel (const juce::String& modelId)
{
    for (auto& row : PlimModelRecord::getAll())
        if (row.modelId.equalsIgnoreCase (modelId))
            return &row;

    return nullptr;
}

std::unique_ptr<kz::emu::PedalEmulator> makePedal (VirtualMidiPortSystem& ports, const PlimModelRecord& row,
                                                   kz::emulator::ZxnProtocol** zxnProtocol,
                                                   kz::emulator::ZxnPedalActions** zxnActions,
                                                   kz::emu::ClassicProtocol** classicProtocol)
{
    const juce::File catalogues (KZ_SHIPPED_CATALOGUES);

    if (zxnProtocol != nullptr)
        *zxnProtocol = nullptr;
    if (zxnActions != nullptr)
        *zxnActions = nullptr;
    if (classicProtocol != nullptr)
        *classicProtocol = nullptr;

    if (row.familyId == PlimModelRecord::zxnFamilyId)
    {
        // With the player's side in front of the protocol: like a real ZxN pedal it answers a selection with
        // its own bank select and program change, which is how the program learns that the pedal switched.
        const auto& model = kz::emulator::ZxnModel::byId (row.modelId.toStdString());
        const auto catalogue = catalogues.getChildFile ("effects-zxn.xml");
        kz::emulator::ZxnProtocol* protocol = nullptr;
        auto pedal = kz::emulator::makeZxnLivePedal (ports, model, catalogue, {}, zxnActions, &protocol);
        protocol->getFiles().fillForModel (model, catalogue);
        if (zxnProtocol != nullptr)
            *zxnProtocol = protocol;
        return pedal;
    }

    for (int m = 0; m <= (int)PlimModel::G5n; ++m)
    {
        if (&PlimModelRecord::get ((PlimModel)m) != &row)
            continue;

        const auto setup = kz::emu::PedalSetup::forModel ((PlimModel)m);
        auto pedal = std::make_unique<kz::emu::PedalEmulator> (ports, setup);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue = kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, catalogues);
        auto protocol = std::make_unique<kz::emu::ClassicProtocol> (options);
        if (classicProtocol != nullptr)
            *classicProtocol = protocol.get();
        pedal->addProtocol (std::move (protocol));
        return pedal;
    }

    return nullptr;
}

/** Opens the first pedal the scan finds and marks when its cells are read; with a timeline, also when the scan
    found it and when its editor view is shown. */
class EmulatedApplication::FirstPedalOpener : public PlimDeviceManager::Listener, private juce::ChangeListener
{
public:
    FirstPedalOpener (std::shared_ptr<PlimHrdwDeviceManager> managerToWatch, juce::File ready,
                      std::function<void()> whenReady, StartupTimeline* timelineToMark)
        : manager (std::move (managerToWatch)),
          readyFile (std::move (ready)),
          onReady (std::move (whenReady)),
          timeline (timelineToMark)
    {
        manager->addListener (this);

        auto* app = cmn::AppBase::getInstanceIfReady();
        client = dynamic_cast<PlimClientWnd*> (app != nullptr ? app->getMainComponent() : nullptr);
        if (timeline != nullptr && client != nullptr)
            client->getChangeBroadcaster().addChangeListener (this);
    }

    ~FirstPedalOpener() override
    {
        manager->removeListener (this);
        if (client != nullptr)
            client->getChangeBroadcaster().removeChangeListener (this);
    }

    void deviceListChanged() override
    {
        if (! manager->isDeviceConnected() && ! manager->getDeviceNames().isEmpty())
        {
            if (timeline != nullptr)
                timeline->mark ("pedal found");
            manager->openDevice (0);
        }
    }

    void currentDeviceChanged() override
    {
        if (! manager->isDeviceConnected())
            return;

        if (timeline != nullptr)
            timeline->mark ("pedal current");

        if (onReady)
            std::exchange (onReady, nullptr)();

        if (readyFile != juce::File())
            readyFile.create();
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (client != nullptr && client->getShownPedalEditor() != nullptr)
            timeline->mark ("editor view shown");
    }

    std::shared_ptr<PlimHrdwDeviceManager> manager;
    juce::File readyFile;
    std::function<void()> onReady;
    StartupTimeline* timeline;
    juce::Component::SafePointer<PlimClientWnd> client;
};

/** Runs an action with a file's text once the file appears, then deletes the file; an action that answers
    false is not ready yet and is tried again with the next look. */
class EmulatedApplication::FileTrigger : private juce::Timer
{
public:
    FileTrigger (juce::File watched, std::function<bool (const juce::String&)> actionToRun)
        : file (std::move (watched)),
          action (std::move (actionToRun))
    {
        startTimer (50);
    }

private:
    void timerCallback() override
    {
        if (file.existsAsFile() && action (file.loadFileAsString().trim()))
            file.deleteFile();
    }

    juce::File file;
    std::function<bool (const juce::String&)> action;
};

/** Notes each box the program shows modally (a question, a message, a progress window) in a log, and clicks a
    button of the box in front once an answer file names it, as a user at the screen would. */
class EmulatedApplication::BoxWatcher : private juce::Timer
{
public:
    BoxWatcher (juce::File logToWrite, juce::File answerToRead)
        : log (std::move (logToWrite)),
          answer (std::move (answerToRead))
    {
        startTimer (20);
    }

    ~BoxWatcher() override
    {
        // The program is ending: the boxes still noted as shown go with it.
        for (auto& box : shown)
            note ("closed|" + box.title);
    }

private:
    struct ShownBox
    {
        juce::Component::SafePointer<juce::AlertWindow> window;
        juce::String title;
    };

    void timerCallback() override
    {
        // Every modal box counts, not only the one in front: a box posted while another is shown (an error on
        // top of an error) stays under it until the one in front goes.
        for (auto it = shown.begin(); it != shown.end();)
        {
            if (it->window == nullptr || ! it->window->isCurrentlyModal (false))
            {
                note ("closed|" + it->title);
                it = shown.erase (it);
            }
            else
            {
                ++it;
            }
        }

        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = modal.getNumModalComponents(); --i >= 0;) // the oldest first
            if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                if (std::none_of (shown.begin(), shown.end(), [box] (const ShownBox& s) { return s.window == box; }))
                    noteShown (*box);

        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());

        if (box == nullptr || answer == juce::File() || ! answer.existsAsFile())
            return;

        const auto wanted = answer.loadFileAsString().trim();
        for (auto* child : box->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == wanted)
            {
                answer.deleteFile();
                button->triggerClick();
                return;
            }
        }
    }

    void noteShown (juce::AlertWindow& box)
    {
        // The title, then the text of every button and toggle, in order.
        const auto title = box.getName();
        shown.push_back ({ &box, title });
        juce::StringArray texts;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                texts.add (button->getButtonText());
        note ("shown|" + title + "|" + texts.joinIntoString ("|"));

        // Where each button is inside the box's window, for a click at it through the window system.
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                const auto b = button->getBoundsInParent();
                note ("button|" + title + "|" + button->getButtonText() + "|" + juce::String (b.getX()) + " " +
                      juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " " + juce::String (b.getHeight()));
            }

        // The box describes itself as its title, ". " and its message.
        const auto description = box.getDescription();
        const auto message =
            description.startsWith (title + ". ") ? description.substring (title.length() + 2) : description;
        note ("text|" + title + "|" + message.replaceCharacters ("\r\n", "  "));
    }

    void note (const juce::String& line)
    {
        if (log != juce::File())
            log.appendText (line + "\n");
    }

    juce::File log, answer;
    std::vector<ShownBox> shown;
};

EmulatedApplication::EmulatedApplication()
    : ports (std::make_shared<VirtualMidiPortSystem>())
{
}

EmulatedApplication::~EmulatedApplication() = default;

void EmulatedApplication::initialise (const juce::String& commandLine)
{
    const auto storeFault = environment ("KZ_EMULATED_STORE_FAULT");

    for (auto& id : juce::StringArray::fromTokens (environment ("KZ_EMULATED_PEDALS"), ",", {}))
    {
        if (auto* row = findModel (id.trim()))
        {
            kz::emulator::ZxnProtocol* zxn = nullptr;
            kz::emulator::ZxnPedalActions* actions = nullptr;
            kz::emu::ClassicProtocol* classic = nullptr;

            if (auto pedal = makePedal (*ports, *row, &zxn, &actions, &classic))
            {
                zxnProtocols.push_back (zxn);
                zxnActions.push_back (actions);
                classicProtocols.push_back (classic);
                if (zxn != nullptr && storeFault == "refuse")
                    zxn->setStatusCode (0x45, 3);
                else if (zxn != nullptr && storeFault == "silent")
                    pedal->setMuteOnCommand (0x45);

                pedals.push_back (std::move (pedal));
            }
        }
        else
        {
            std::fprintf (stderr, "KZ_EMULATED_PEDALS: no model \"%s\"\n", id.toRawUTF8());
        }
    }

    if (const auto memoryFile = environment ("KZ_EMULATED_MEMORY_FILE"); memoryFile.isNotEmpty() && ! pedals.empty())
    {
        auto& first = *pedals.front();
        const juce::File file (memoryFile);
        writePedalMemory (first, file);
        first.setCellWrittenCallback ([&first, file] (int) { writePedalMemory (first, file); });
    }

    if (const auto timelineFile = environment ("KZ_EMULATED_TIMELINE_FILE");
        timelineFile.isNotEmpty() && ! pedals.empty())
        timeline = std::make_unique<StartupTimeline> (juce::File (timelineFile), *pedals.front());

    PlimAppAdapter::setPortSystem (ports);
    PlimApplication::initialise (commandLine);

    if (environment ("KZ_EMULATED_OPEN") == "first")
        if (auto* adapter = PlimMain::getAdapterIfReady())
            if (auto manager = adapter->getDeviceManager())
                opener = std::make_unique<FirstPedalOpener> (
                    manager, juce::File (environment ("KZ_EMULATED_READY_FILE")),
                    [this]
                    {
                        // Slowed only once the cells are read, so that a slow pedal does not make a slow start.
                        if (const auto latency = environment ("KZ_EMULATED_LATENCY_MS").getIntValue(); latency > 0)
                            for (auto& pedal : pedals)
                                pedal->setLatency (latency);
                    },
                    timeline.get());

    if (const auto settingFile = environment ("KZ_EMULATED_SETTING_FILE"); settingFile.isNotEmpty())
        triggers.push_back (std::make_unique<FileTrigger> (
            juce::File (settingFile),
            [] (const juce::String& line)
            {
                auto* services = cmn::AppServices::get();
                if (services == nullptr || services->getSettings() == nullptr)
                    return false;
                services->getSettings()->setValue (line.upToFirstOccurrenceOf ("=", false, false),
                                                   line.fromFirstOccurrenceOf ("=", false, false));
                return true;
            }));

    if (const auto moveFile = environment ("KZ_EMULATED_MOVE_FILE"); moveFile.isNotEmpty())
        triggers.push_back (std::make_unique<FileTrigger> (juce::File (moveFile),
                                                           [] (const juce::String& target)
                                                           {
                                                               auto device = openDevice();
                                                               if (device == nullptr)
                                                                   return false;
                                                               device->insertCellToCurrentCellPos (
                                                                   target.getIntValue());
                                                               return true;
                                                           }));

    if (const auto renameFile = environment ("KZ_EMULATED_RENAME_FILE"); renameFile.isNotEmpty())
        triggers.push_back (
            std::make_unique<FileTrigger> (juce::File (renameFile),
                                           [] (const juce::String& name)
                                           {
                                               auto* editor = findInMainWindow<PlimPresetInfoEditor>();
                                               auto* view = findInMainWindow<PlimEditorManager>();
                                               const auto device = openDevice();
                                               if (editor == nullptr || view == nullptr || device == nullptr)
                                                   return false;
                                               // Typed only into a view that shows its patch: the view fills its
                                               // fields from the patch when it first shows one, over what was
                                               // typed before.
                                               const int cell = view->getSnapshotCell();
                                               if (! juce::isPositiveAndBelow (cell, device->getNumCells()))
                                                   return false;
                                               // Taken once the patch holds the name and the view shows it as
                                               // changed (Revert and Apply). A modified view alone proves
                                               // nothing: the change it took may have been the field refilled.
                                               if (device->getPresetName (cell).trim() == name && view->getModified())
                                                   return true;
                                               // As typed into the name field and confirmed; again when a refill
                                               // of the view took the typed name away before it was taken.
                                               if (editor->getNameField().getText() != name)
                                                   editor->getNameField().setText (name, juce::sendNotification);
                                               return false;
                                           }));

    if (const auto selectFile = environment ("KZ_EMULATED_SELECT_FILE"); selectFile.isNotEmpty())
        triggers.push_back (std::make_unique<FileTrigger> (juce::File (selectFile),
                                                           [] (const juce::String& row)
                                                           {
                                                               auto* list = findInMainWindow<PlimPresetListEditor>();
                                                               if (list == nullptr || openDevice() == nullptr)
                                                                   return false;
                                                               // As a click on the row selects it.
                                                               list->selectRow (row.getIntValue(), true);
                                                               return true;
                                                           }));

    if (const auto boxLog = environment ("KZ_EMULATED_BOX_LOG"); boxLog.isNotEmpty())
        boxWatcher =
            std::make_unique<BoxWatcher> (juce::File (boxLog), juce::File (environment ("KZ_EMULATED_ANSWER_FILE")));
}

void EmulatedApplication::shutdown()
{
    opener.reset();
    timeline.reset();
    triggers.clear();
    boxWatcher.reset();
    PlimApplication::shutdown();
    // The pedals stay plugged in until the application object goes, so that a test can look at what the
    // program left them in.
    writeExitReport (juce::File (environment ("KZ_EMULATED_EXIT_REPORT")));
}

void EmulatedApplication::writeExitReport (const juce::File& file) const
{
    if (file == juce::File())
        return;

    juce::String report;

    for (size_t i = 0; i < pedals.size(); ++i)
    {
        report << "pedal " << (int)i << " edit-mode " << (pedals[i]->isEditMode() ? "on" : "off") << "\n";

        for (auto& message : pedals[i]->getTraffic().getMessages (kz::emu::TrafficLog::Direction::toPedal))
            report << "sent " << kz::emu::TrafficLog::toHex (message) << "\n";
    }

    file.replaceWithText (report);
}
} // namespace kz::emulated
