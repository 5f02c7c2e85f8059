/*
 * Checks how a document's modified flag relates to the change callbacks its listeners get. Setters
 * change the flag at once, while callbacks arrive later on the message thread, so a test has to
 * pump messages before it counts them. Several changes made before a delivery merge into one
 * callback. The remaining tests cover late listeners, setters called from several threads and
 * shared ownership.
 */
#include <gtest/gtest.h>

#include "cmn/app/DocBase.h"
#include "support/TestSupport.h"

namespace
{
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

struct Step
{
    char op; // 'c' setChanged, 't' setModified(true), 'f' setModified(false), 'p' let the message thread run
};

// A script of steps with the callback total and the flag expected once it has run. The test pumps
// once more after the last step, so a script need not end in 'p'.
struct DocCase
{
    const char* steps;
    int callbacks;
    bool modified;
};

class DocBaseChanges : public ::testing::TestWithParam<DocCase>
{
};

TEST_P (DocBaseChanges, CallbacksFollowTheRules)
{
    auto doc = std::make_shared<cmn::DocBase>();
    CountingListener listener;
    doc->addChangeListener (&listener);

    for (auto* p = GetParam().steps; *p != 0; ++p)
    {
        switch (*p)
        {
        case 'c':
            doc->setChanged();
            break;
        case 't':
            doc->setModified (true);
            break;
        case 'f':
            doc->setModified (false);
            break;
        case 'p':
            kz::test::pump (30);
            break;
        default:
            FAIL();
        }
    }

    // Delivers what the last steps left pending. "ctcft" has no 'p' at all, so without this its
    // single callback would not be counted.
    kz::test::pump (30);
    EXPECT_EQ (listener.calls, GetParam().callbacks) << GetParam().steps;
    EXPECT_EQ (doc->isModified(), GetParam().modified) << GetParam().steps;
    doc->removeChangeListener (&listener);
}

INSTANTIATE_TEST_SUITE_P (Sequences, DocBaseChanges,
                          ::testing::Values (DocCase{ "tp", 1, true },
                                             DocCase{ "tptp", 1, true }, // the second true changes nothing
                                             DocCase{ "tpcp", 2, true }, // changed also when already modified
                                             DocCase{ "fp", 0, false },  // false on an unmodified document
                                             DocCase{ "tpfp", 2, false },
                                             DocCase{ "ctcft", 1, true }, // several before delivery: one callback
                                             DocCase{ "cpcpcp", 3, true }),
                          [] (const auto& info) { return kz::test::testName (info.param.steps); });

TEST (DocBase, WithoutListenersTheFlagStillChanges)
{
    auto doc = std::make_shared<cmn::DocBase>();
    doc->setModified (true);
    EXPECT_TRUE (doc->isModified());

    // A listener added afterwards hears nothing of the earlier change.
    CountingListener late;
    doc->addChangeListener (&late);
    kz::test::pump (30);
    EXPECT_EQ (late.calls, 0);
    doc->removeChangeListener (&late);
}

TEST (DocBase, SettersFromManyThreadsAreDeliveredOnTheMessageThread)
{
    auto doc = std::make_shared<cmn::DocBase>();
    struct ThreadCheck : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++calls;
            allOnMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
        std::atomic<int> calls{ 0 };
        bool allOnMessageThread = true;
    } listener;
    doc->addChangeListener (&listener);

    std::vector<std::thread> threads;
    // Neighbouring threads start on opposite values: at i = 0 thread 0 sets false and thread 1
    // sets true. The flag therefore keeps flipping while they overlap. Each lambda holds its own
    // shared pointer to the document.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [doc, t]
            {
                for (int i = 0; i < 500; ++i)
                    doc->setModified (((i + t) & 1) != 0);
            });
    for (auto& t : threads)
        t.join();

    // The order in which the threads finish is not fixed, so only a last call from here makes the
    // final flag predictable. The number of merged callbacks varies too, hence the lower bound of
    // one below.
    doc->setModified (true);
    kz::test::pump (50);
    EXPECT_TRUE (doc->isModified());
    EXPECT_GE (listener.calls.load(), 1);
    EXPECT_TRUE (listener.allOnMessageThread);
    doc->removeChangeListener (&listener);
}

TEST (DocBase, SharedSelfReference)
{
    auto doc = std::make_shared<cmn::DocBase>();
    EXPECT_EQ (doc->shared_from_this(), doc);

    // An object on the stack has no shared owner, so shared_from_this has nothing to share and
    // throws.
    cmn::DocBase unowned;
    EXPECT_THROW (unowned.shared_from_this(), std::bad_weak_ptr);
}
} // namespace
