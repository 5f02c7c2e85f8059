/*
 * Simulates MIDI port pairs in memory, so that ports can be opened, used and unplugged without
 * hardware. Messages sent through an output port travel over one delivery thread to the pair's
 * receiver; those given to sendToHost travel over another to the handlers of the open inputs. Each
 * plug-in and unplug raises a generation number that is checked at delivery, so messages queued
 * for an earlier connection are dropped. Mutexes are taken in the order system, pair, input, and
 * none of them is held while a handler or receiver runs.
 */
#include "zoom/device/VirtualMidiPortSystem.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
/** Counts the calls posted to a set of delivery threads and not yet run. A call that posts another
    counts until it has returned, so the count reaches zero only once nothing is on its way. */
struct InFlight
{
    void add()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++count;
    }

    // The delivery thread takes off one call after running it; a delivery thread being destroyed
    // takes off all the calls it discards, so that a waiter does not wait for calls that will not
    // run.
    void remove (int n = 1)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        count -= n;
        if (count <= 0)
            none.notify_all();
    }

    bool waitForNone (int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The condition is tested before the first wait, so an idle system returns true at once;
        // after a time-out the result is the state at that moment.
        return none.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return count <= 0; });
    }

    std::mutex mutex;
    std::condition_variable none;
    int count = 0;
};

/** Runs posted calls on its own thread, each when its delay has passed, in order of due time
    (calls due at the same time in order of posting). */
class DeliveryThread
{
public:
    /** The name (at most 15 characters) shows which direction's thread wakes in a profile. */
    DeliveryThread (std::shared_ptr<InFlight> inFlightToUse, const char* name)
        : core (std::make_shared<Core> (std::move (inFlightToUse))),
          thread (
              [c = core, name]
              {
                  pthread_setname_np (pthread_self(), name);
                  run (*c);
              })
    {
    }

    bool isDeliveryThread() const { return std::this_thread::get_id() == thread.get_id(); }

    ~DeliveryThread()
    {
        {
            // Quit is set and the queue emptied under one lock: a concurrent post either comes
            // before and is counted off here, or sees quit and adds nothing.
            const std::lock_guard<std::mutex> lock (core->mutex);
            core->quit = true;
            core->inFlight->remove ((int)core->queue.size());
            core->queue.clear();
        }
        core->wake.notify_all();

        // The last owner may let go of the port system from inside a delivered call; the thread
        // keeps its own reference to the queue and ends after that call.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

    void post (std::function<void()> call, int delayMs)
    {
        // A negative delay counts as 0. The steady clock keeps due times independent of changes to
        // the system time.
        const auto due = Clock::now() + std::chrono::milliseconds (juce::jmax (0, delayMs));
        {
            const std::lock_guard<std::mutex> lock (core->mutex);
            if (core->quit)
                return;
            // Counted under the queue's lock, so the delivery thread cannot run the call and count
            // it off before it has been added.
            core->inFlight->add();
            // The sequence number decides between equal due times: of the keys (t, 4) and (t, 5),
            // the first sorts in front and runs first.
            core->queue.emplace (Key{ due, core->nextSequence++ }, std::move (call));
        }
        core->wake.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<Clock::time_point, juce::uint64>;

    struct Core
    {
        explicit Core (std::shared_ptr<InFlight> inFlightToUse)
            : inFlight (std::move (inFlightToUse))
        {
        }

        // Shared: a thread left to end a call on its own still counts that call when it returns.
        std::shared_ptr<InFlight> inFlight;
        std::mutex mutex;
        std::condition_variable wake;
        std::multimap<Key, std::function<void()>> queue;
        juce::uint64 nextSequence = 0;
        bool quit = false;
    };

    static void run (Core& c)
    {
        std::unique_lock<std::mutex> lock (c.mutex);
        // After each wait the loop looks again at quit and at the front of the queue, so a
        // spurious wake-up does no harm and an earlier call can overtake. While the thread waits
        // for a call due in 100 ms, a post with delay 0 wakes it, sorts to the front and runs
        // first.
        while (! c.quit)
        {
            if (c.queue.empty())
            {
                c.wake.wait (lock);
                continue;
            }

            // A copy, because the queue may be cleared by the destructor while the wait below has
            // released the lock.
            const auto due = c.queue.begin()->first.first;
            if (Clock::now() < due)
            {
                c.wake.wait_until (lock, due);
                continue;
            }

            auto call = std::move (c.queue.begin()->second);
            c.queue.erase (c.queue.begin());
            // The call runs unlocked, since it may itself post to this thread, which takes the
            // same mutex.
            lock.unlock();
            call();
            // Destroys what the call captured before it is counted off, so a count of zero also
            // means that these references are gone.
            call = nullptr;
            c.inFlight->remove();
            lock.lock();
        }
    }

    std::shared_ptr<Core> core;
    // Declared after core, because members are built in this order and the thread's function
    // copies core when it is created.
    std::thread thread;
};

/** One open input port of the program. A callback runs with the running flag set, so that closing
    the port can wait for it. */
struct InputState
{
    std::mutex mutex;
    std::condition_variable idle;
    MidiInputHandler* handler = nullptr;
    MidiInputPort* port = nullptr;
    // The pair's generation when the port was opened; messages reach the handler only while the
    // pair still has it.
    int plugGeneration = 0;
    // Looked at on delivery, not on sending: a message that falls due while this is false is
    // dropped, not kept for a later start.
    bool started = false;
    bool closed = false;
    bool running = false;
    std::thread::id runningThread;
};
} // namespace

struct VirtualMidiPortSystem::State
{
    std::mutex mutex;
    // A pair's position here is its port index, for inputs and outputs alike.
    std::vector<std::shared_ptr<Pair>> pluggedPairs;
    int nextIdentifier = 1;
    std::shared_ptr<InFlight> inFlight = std::make_shared<InFlight>();
    // With one thread per direction, a handler that blocks holds up further messages to the
    // program but not those to the pedals.
    DeliveryThread towardsHost{ inFlight, "MIDI to program" };
    DeliveryThread towardsPedals{ inFlight, "MIDI to pedals" };
};

// The part of a pair that output ports and queued calls share, so that they can still check the
// connection after the Pair object is gone.
struct VirtualMidiPortSystem::Pair::Inner
{
    std::mutex mutex;
    std::condition_variable receiverIdle;
    bool pluggedIn = false;
    // Changes on every plug-in and unplug, so that ports and messages of an earlier connection are dead.
    int plugGeneration = 0;
    juce::String identifier;
    bool failInput = false;
    bool failOutput = false;
    // Weak, so that the list does not keep a closed input alive; expired entries stay until the
    // pair is unplugged.
    std::vector<std::weak_ptr<InputState>> inputs;
    Receiver receiver;
    bool receiverRunning = false;
    std::thread::id receiverThread;

    // Call with the mutex held. The first plug-in gives generation 1, the unplug 2 and the next
    // plug-in 3, so a port opened in generation 1 stays dead although the pair is plugged in
    // again.
    bool isLive (int generation) const { return pluggedIn && plugGeneration == generation; }
};

namespace
{
class VirtualInputPort : public MidiInputPort
{
public:
    VirtualInputPort (std::shared_ptr<InputState> stateToUse, MidiPortInfo infoToUse)
        : state (std::move (stateToUse)),
          info (std::move (infoToUse))
    {
        // Needs no lock: deliverToInput reads this pointer only after seeing started, which start
        // sets later under the mutex.
        state->port = this;
    }

    ~VirtualInputPort() override
    {
        std::unique_lock<std::mutex> lock (state->mutex);
        // Closing first turns away new deliveries, then the wait lets a running one end. After a
        // close from another thread the handler is no longer in use and may be destroyed.
        state->closed = true;
        state->handler = nullptr;
        state->port = nullptr;
        // A callback that closes its own port cannot wait for itself.
        state->idle.wait (lock,
                          [this] { return ! state->running || state->runningThread == std::this_thread::get_id(); });
    }

    void start() override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->started = true;
    }

    // Does not wait for a callback already running; only destroying the port does that.
    void stop() override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->started = false;
    }

    MidiPortInfo getInfo() const override { return info; }

private:
    std::shared_ptr<InputState> state;
    MidiPortInfo info;
};

class VirtualOutputPort : public MidiOutputPort
{
public:
    VirtualOutputPort (std::function<void (const juce::MidiMessage&)> senderToUse, MidiPortInfo infoToUse)
        : sender (std::move (senderToUse)),
          info (std::move (infoToUse))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override { sender (message); }
    MidiPortInfo getInfo() const override { return info; }

private:
    std::function<void (const juce::MidiMessage&)> sender;
    MidiPortInfo info;
};

void deliverToInput (const std::shared_ptr<InputState>& input, const juce::MidiMessage& message)
{
    std::unique_lock<std::mutex> lock (input->mutex);
    if (input->closed || ! input->started || input->handler == nullptr)
        return;

    auto* handler = input->handler;
    auto* port = input->port;
    // Set before the lock is released, so that a close from another thread waits and the handler
    // and port pointers taken above stay valid during the callback.
    input->running = true;
    input->runningThread = std::this_thread::get_id();
    lock.unlock();

    handler->handleIncomingMidiMessage (port, message);

    // The state still exists even if the callback has closed its own port, because the queued call
    // holds a reference to it.
    lock.lock();
    input->running = false;
    input->runningThread = {};
    input->idle.notify_all();
}
} // namespace

VirtualMidiPortSystem::Pair::Pair (std::weak_ptr<State> systemToUse, const juce::String& nameToUse)
    : system (std::move (systemToUse)),
      name (nameToUse),
      inner (std::make_shared<Inner>())
{
}

juce::String VirtualMidiPortSystem::Pair::getIdentifier() const
{
    const std::lock_guard<std::mutex> lock (inner->mutex);
    return inner->identifier;
}

bool VirtualMidiPortSystem::Pair::isPluggedIn() const
{
    const std::lock_guard<std::mutex> lock (inner->mutex);
    return inner->pluggedIn;
}

// Counts ports of the present connection only: unplugging clears the list, so the result is then 0
// even while the program still holds its port objects.
int VirtualMidiPortSystem::Pair::getNumOpenInputs() const
{
    const std::lock_guard<std::mutex> lock (inner->mutex);
    int count = 0;
    for (auto& weakInput : inner->inputs)
    {
        if (auto input = weakInput.lock())
        {
            const std::lock_guard<std::mutex> inputLock (input->mutex);
            // A queued call can keep the state of a closed port alive, so a live weak pointer
            // alone does not prove an open port.
            if (! input->closed)
                ++count;
        }
    }
    return count;
}

void VirtualMidiPortSystem::Pair::setReceiver (Receiver newReceiver)
{
    std::unique_lock<std::mutex> lock (inner->mutex);
    // Once this returns on another thread, the old receiver is no longer running and what it
    // refers to may go. A receiver that replaces itself does not wait and runs on from the copy
    // made for its delivery.
    inner->receiverIdle.wait (
        lock, [this] { return ! inner->receiverRunning || inner->receiverThread == std::this_thread::get_id(); });
    inner->receiver = std::move (newReceiver);
}

void VirtualMidiPortSystem::Pair::sendToHost (const juce::MidiMessage& message, int delayMs)
{
    // A pair may outlive its system; messages are then dropped. The reference held here keeps the
    // delivery thread in existence while posting.
    auto state = system.lock();
    if (state == nullptr)
        return;

    // The targets are fixed at the time of sending: an input opened during the delay does not get
    // the message.
    std::vector<std::shared_ptr<InputState>> targets;
    {
        const std::lock_guard<std::mutex> lock (inner->mutex);
        if (! inner->pluggedIn)
            return;

        for (auto& weakInput : inner->inputs)
            if (auto input = weakInput.lock())
                targets.push_back (input);
    }

    for (auto& input : targets)
    {
        state->towardsHost.post (
            [pairInner = inner, input, message]
            {
                {
                    // The pair may have been unplugged during the delay. The lock ends before the
                    // delivery, because a handler may call functions of the pair that take the
                    // same mutex.
                    const std::lock_guard<std::mutex> lock (pairInner->mutex);
                    if (! pairInner->isLive (input->plugGeneration))
                        return;
                }
                deliverToInput (input, message);
            },
            delayMs);
    }
}

void VirtualMidiPortSystem::Pair::setOpenFailure (bool failInput, bool failOutput)
{
    const std::lock_guard<std::mutex> lock (inner->mutex);
    // The flags are read only when a port is opened; ports already open go on working.
    inner->failInput = failInput;
    inner->failOutput = failOutput;
}

VirtualMidiPortSystem::VirtualMidiPortSystem()
    : state (std::make_shared<State>())
{
}

VirtualMidiPortSystem::~VirtualMidiPortSystem()
{
    // A copy is needed because removePair takes the same non-recursive mutex and erases from the
    // original list. Unplugging also turns pairs that outlive the system into unplugged ones.
    std::vector<std::shared_ptr<Pair>> pairs;
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        pairs = state->pluggedPairs;
    }
    for (auto& pair : pairs)
        removePair (pair);
}

std::shared_ptr<VirtualMidiPortSystem::Pair> VirtualMidiPortSystem::addPair (const juce::String& name)
{
    auto pair = std::make_shared<Pair> (state, name);
    plugIn (pair);
    return pair;
}

void VirtualMidiPortSystem::plugIn (const std::shared_ptr<Pair>& pair)
{
    if (pair == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (state->mutex);
    const std::lock_guard<std::mutex> pairLock (pair->inner->mutex);
    // A second plug-in of a connected pair changes nothing, so its identifier and open ports stay
    // valid.
    if (pair->inner->pluggedIn)
        return;

    pair->inner->pluggedIn = true;
    ++pair->inner->plugGeneration;
    // Every plug-in gets a fresh identifier: a lone pair that was "virtual-1" comes back as
    // "virtual-2" under the same name.
    pair->inner->identifier = "virtual-" + juce::String (state->nextIdentifier++);
    state->pluggedPairs.push_back (pair);
}

void VirtualMidiPortSystem::removePair (const std::shared_ptr<Pair>& pair)
{
    if (pair == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (state->mutex);
    auto& pairs = state->pluggedPairs;
    pairs.erase (std::remove (pairs.begin(), pairs.end(), pair), pairs.end());

    const std::lock_guard<std::mutex> pairLock (pair->inner->mutex);
    pair->inner->pluggedIn = false;
    // Makes open ports and queued messages dead at once, without waiting for a callback that has
    // already passed its check.
    ++pair->inner->plugGeneration;
    pair->inner->inputs.clear();
}

bool VirtualMidiPortSystem::waitUntilDelivered (int timeoutMs)
{
    // A delivered call that waited here would wait for itself.
    if (state->towardsHost.isDeliveryThread() || state->towardsPedals.isDeliveryThread())
        return false;

    // Delayed calls count from the moment they are posted, so the time-out has to cover the
    // longest delay still outstanding.
    return state->inFlight->waitForNone (timeoutMs);
}

juce::Array<MidiPortInfo> VirtualMidiPortSystem::getInputs()
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    juce::Array<MidiPortInfo> ports;
    for (auto& pair : state->pluggedPairs)
        ports.add ({ pair->getName(), pair->getIdentifier() });
    return ports;
}

// Each pair offers one input and one output with the same index, name and identifier.
juce::Array<MidiPortInfo> VirtualMidiPortSystem::getOutputs() { return getInputs(); }

std::unique_ptr<MidiInputPort> VirtualMidiPortSystem::openInput (int index, const juce::String& expectedName,
                                                                 MidiInputHandler* handler)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    if (handler == nullptr || ! juce::isPositiveAndBelow (index, (int)state->pluggedPairs.size()))
        return nullptr;

    auto& pair = state->pluggedPairs[(size_t)index];
    // Indices shift when a pair is unplugged after listing. With A, B and C listed, removing A
    // puts C at index 1, and a request for index 1 named B is refused. An empty name skips the
    // test.
    if (expectedName.isNotEmpty() && pair->getName() != expectedName)
        return nullptr;

    const std::lock_guard<std::mutex> pairLock (pair->inner->mutex);
    if (pair->inner->failInput)
        return nullptr;

    auto input = std::make_shared<InputState>();
    input->handler = handler;
    input->plugGeneration = pair->inner->plugGeneration;
    pair->inner->inputs.push_back (input);
    // Reads the identifier directly, since getIdentifier would lock the pair's mutex, which is
    // already held here.
    return std::make_unique<VirtualInputPort> (input, MidiPortInfo{ pair->getName(), pair->inner->identifier });
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortSystem::openOutput (int index, const juce::String& expectedName)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    if (! juce::isPositiveAndBelow (index, (int)state->pluggedPairs.size()))
        return nullptr;

    auto& pair = state->pluggedPairs[(size_t)index];
    if (expectedName.isNotEmpty() && pair->getName() != expectedName)
        return nullptr;

    const std::lock_guard<std::mutex> pairLock (pair->inner->mutex);
    if (pair->inner->failOutput)
        return nullptr;

    // The port holds the system only weakly, so an output left open does not keep it alive;
    // sending then does nothing.
    auto sender = [weakSystem = std::weak_ptr<State> (state), pairInner = pair->inner,
                   generation = pair->inner->plugGeneration] (const juce::MidiMessage& message)
    {
        auto system = weakSystem.lock();
        if (system == nullptr)
            return;

        {
            const std::lock_guard<std::mutex> lock (pairInner->mutex);
            if (! pairInner->isLive (generation))
                return;
        }

        system->towardsPedals.post (
            [pairInner, generation, message]
            {
                std::unique_lock<std::mutex> lock (pairInner->mutex);
                // Checked again because the pair may have been unplugged since posting. The
                // receiver is looked up only now, so one set after the send still gets the
                // message.
                if (! pairInner->isLive (generation) || ! pairInner->receiver)
                    return;

                // A copy, so that a receiver calling setReceiver does not destroy the function it
                // is running in.
                auto receiver = pairInner->receiver;
                pairInner->receiverRunning = true;
                pairInner->receiverThread = std::this_thread::get_id();
                lock.unlock();

                receiver (message);

                lock.lock();
                pairInner->receiverRunning = false;
                pairInner->receiverThread = {};
                pairInner->receiverIdle.notify_all();
            },
            0);
    };

    return std::make_unique<VirtualOutputPort> (std::move (sender),
                                                MidiPortInfo{ pair->getName(), pair->inner->identifier });
}
