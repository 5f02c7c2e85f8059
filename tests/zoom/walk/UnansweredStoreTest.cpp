// Apply on an edited patch of a G3n, in the whole program, as the pedal answers the store, loses its answer (having
// kept the patch), refuses it or misses it: what the user is told, what the pedal's memory holds, and what the
// program's copy holds once the pedal is open again. The user is told only what is true: a store whose answer was lost
// is told saved or not once the pedal's memory has been read, and "may not have been saved" while it cannot be.

#include "InProcessProgram.h"
#include "WalkSupport.h"
#include "support/Bytes.h"

#include "emulated_app/EmulatedPedals.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "cmn/app/MessageBoxes.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** Keeps the text of every box the program shows and answers it with its first button. */
struct RecordingBoxes : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        texts.add (request.text);
        if (request.onResult)
            juce::MessageManager::callAsync ([done = request.onResult] { done (1); });
    }

    juce::StringArray texts;
};

/** How the pedal meets the store of Apply. */
enum class Store
{
    answered,
    /** Written into the pedal's memory; its answer is lost. */
    answerLost,
    /** Refused with a status: nothing written. */
    refused,
    /** Neither written nor answered. */
    missed
};

/** What the user is told in the end of the patch. */
enum class Told
{
    nothing,
    /** That it was saved after all: the pedal opened again holds it. */
    kept,
    notSaved,
    /** Why the store failed, the edit still on screen to be saved again. */
    whyRefused
};

struct StoreCase
{
    const char* name;
    Store store;
    /** The cable is pulled once the store has failed, before the program can open the pedal again. */
    bool unplugged;
    /** Told that the changes may not have been saved, as the pedal goes with the store unconfirmed. */
    bool mayNotHave;
    Told told;
    /** The pedal's memory holds the edit. */
    bool pedalKeeps;
};

void PrintTo (const StoreCase& storeCase, std::ostream* out) { *out << storeCase.name; }

class UnansweredStore : public ::testing::TestWithParam<StoreCase>, protected walk::InProcessProgram
{
protected:
    UnansweredStore()
        : walk::InProcessProgram ("zg3n")
    {
    }

    void SetUp() override
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier test quit this process's message loop: run one per process, as ctest does";
        cmn::MessageBoxPresenter::set (boxes);
        startProgram (false);
    }

    void TearDown() override
    {
        stopProgram();
        cmn::MessageBoxPresenter::set (nullptr);
    }

    /** Drags knobs of the shown patch, as the player's mouse does, until the program's copy of it changes. */
    bool editTheShownPatch (PlimEditorManager& view)
    {
        const auto cell = view.getShownCell();
        const auto before = kz::test::bytesOf (view.getDevice()->getCellData (cell));
        const auto changed = [&] { return kz::test::bytesOf (view.getDevice()->getCellData (cell)) != before; };
        const auto knobs = [&]
        {
            std::vector<PlimParamEditorNum*> found;
            for (auto& editor : view.getEffectsEditor()->getParamEditors())
                if (auto* k = dynamic_cast<PlimParamEditorNum*> (editor.get());
                    k != nullptr && walk::isReachable (k->getKnob()))
                    found.push_back (k);
            return found;
        };
        // The pedal's patch reaches the editors a moment after the window shows.
        kz::test::waitUntil ([&] { return ! knobs().empty(); }, 10000);
        for (auto* k : knobs())
        {
            auto& knob = k->getKnob();
            const auto from = knob.getScreenBounds().getCentre();
            const bool up = knob.getValue() < knob.getMaximum();
            kz::test::PointerInput::drag (window(), from, from + juce::Point<int> (0, up ? -30 : 30));
            if (kz::test::waitUntil (changed, 2000))
                return true;
        }
        return false;
    }

    bool told (const juce::String& text) const { return boxes->texts.contains (text); }

    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
};

TEST_P (UnansweredStore, TheUserIsToldOnlyWhatThePedalsMemoryBearsOut)
{
    const auto& storeCase = GetParam();
    auto* view = openEditor ([] (int cell) { return cell >= 0; });
    ASSERT_NE (view, nullptr) << "the editor opened on the pedal";
    const int cell = view->getShownCell();
    const auto stored = kz::test::bytesOf (pedal().getCellImage (cell));
    const auto label = view->getDevice()->getCellLabel (cell);
    auto* zxn = application->getZxnProtocol (0);

    ASSERT_NE (zxn, nullptr);
    ASSERT_TRUE (editTheShownPatch (*view));
    kz::test::pump (600); // the edit's load reaches the pedal
    const auto edited = kz::test::bytesOf (view->getDevice()->getCellData (cell));
    ASSERT_NE (edited, stored);

    switch (storeCase.store)
    {
    case Store::answered:
        break;
    case Store::answerLost:
        zxn->replaceReplies (0x45, {}, 1);
        break;
    case Store::refused:
    case Store::missed:
        zxn->failNextStore (storeCase.store == Store::missed);
        break;
    }

    EXPECT_EQ (view->applyChanges(), storeCase.store == Store::answered);

    const auto kept = "The pedal did not answer when the changes to patch \"" + label +
                      "\" were saved: its memory was read as it was opened again, and it holds them.";
    const auto notSaved = "The changes to patch \"" + label + "\" were not saved.";
    const auto mayNotHave = "The changes to patch \"" + label + "\" may not have been saved: the pedal did not answer.";

    if (storeCase.unplugged)
    {
        pedal().unplug();
        EXPECT_TRUE (kz::test::waitUntil ([&] { return told (mayNotHave); }, 20000))
            << boxes->texts.joinIntoString ("\n");
    }
    else if (storeCase.store == Store::answerLost)
    {
        // The pedal is counted as lost and opened again; its memory tells what became of the store.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return told (kept); }, 30000)) << boxes->texts.joinIntoString ("\n");
    }
    else if (storeCase.store == Store::missed)
    {
        EXPECT_TRUE (kz::test::waitUntil ([&] { return told (notSaved); }, 30000))
            << boxes->texts.joinIntoString ("\n");
    }
    // A scan that finds the pedal gone follows within a few seconds: it must not say the same again.
    kz::test::pump (storeCase.unplugged ? 4000 : 1500);

    // Each case is told its texts, each once, and none of the others.
    const std::vector<std::pair<bool, juce::String>> texts{
        { storeCase.told == Told::kept, kept },
        { storeCase.told == Told::notSaved, notSaved },
        { storeCase.mayNotHave, mayNotHave },
        { storeCase.told == Told::whyRefused, "Device response error: Flash Write Error Defect" },
    };
    for (const auto& [expected, text] : texts)
    {
        const auto times = std::count (boxes->texts.begin(), boxes->texts.end(), text);
        EXPECT_EQ (times, expected ? 1 : 0) << text << "\n\ntold:\n" << boxes->texts.joinIntoString ("\n");
    }
    // A store the pedal left unanswered is told as such, whatever became of it.
    EXPECT_EQ (told ("Device response timeout"),
               storeCase.store == Store::answerLost || storeCase.store == Store::missed)
        << boxes->texts.joinIntoString ("\n");

    EXPECT_EQ (kz::test::bytesOf (pedal().getCellImage (cell)), storeCase.pedalKeeps ? edited : stored)
        << "the pedal's memory";

    if (storeCase.unplugged)
        return;

    // The program's copy follows the pedal, opened again or not; a refused edit stays on screen to be saved again.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager()->isDeviceConnected(); }, 20000));
    const auto device = manager()->getDevice();
    EXPECT_EQ (kz::test::bytesOf (device->getCellData (cell)),
               storeCase.store == Store::refused ? edited : kz::test::bytesOf (pedal().getCellImage (cell)))
        << "the program's copy of the patch";
}

INSTANTIATE_TEST_SUITE_P (
    Apply, UnansweredStore,
    ::testing::Values (StoreCase{ "answeredOnAG3n", Store::answered, false, false, Told::nothing, true },
                       StoreCase{ "answerLostOnAG3n", Store::answerLost, false, true, Told::kept, true },
                       StoreCase{ "answerLostOnAG3nThenUnplugged", Store::answerLost, true, true, Told::nothing, true },
                       StoreCase{ "refusedOnAG3n", Store::refused, false, false, Told::whyRefused, false },
                       StoreCase{ "missedOnAG3n", Store::missed, false, true, Told::notSaved, false },
                       StoreCase{ "missedOnAG3nThenUnplugged", Store::missed, true, true, Told::nothing, false }),
    [] (const ::testing::TestParamInfo<StoreCase>& info) { return std::string (info.param.name); });
} // namespace
