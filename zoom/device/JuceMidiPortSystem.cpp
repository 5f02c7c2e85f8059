/*
 * Lists and opens MIDI ports through JUCE, wrapping each opened device in a small port object.
 * Listing and opening both begin with the sequencer check and give up with an empty result when it
 * fails. An open then lists the devices afresh, matches index and name, and opens by identifier.
 * Incoming messages reach the handler through the input port, which shares a lock between delivery
 * and destruction.
 */
#include "zoom/device/JuceMidiPortSystem.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <unistd.h>

namespace
{
juce::Array<MidiPortInfo> toPortInfos (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::Array<MidiPortInfo> ports;
    for (auto& device : devices)
        ports.add ({ device.name, device.identifier });
    return ports;
}

/** Picks the device listed at index, or none when the list no longer shows the expected name there. */
const juce::MidiDeviceInfo* pickDevice (const juce::Array<juce::MidiDeviceInfo>& devices, int index,
                                        const juce::String& expectedName)
{
    // The list may have shrunk since the caller chose its index, so an index past the end is an
    // ordinary failure.
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    auto& device = devices.getReference (index);
    // An empty expected name accepts whatever device is at the index.
    if (expectedName.isNotEmpty() && device.name != expectedName)
        return nullptr;

    // The pointer refers into the caller's array, so it is valid only while that array lives
    // unchanged.
    return &device;
}

/** Forwards JUCE's input callbacks to the port's handler. The lock is held while a callback runs,
    so that closing the port can wait for a running callback to end. */
class JuceInputPort : public MidiInputPort, private juce::MidiInputCallback
{
public:
    JuceInputPort (const juce::MidiDeviceInfo& device, MidiInputHandler* handlerToUse)
        : info{ device.name, device.identifier },
          handler (handlerToUse)
    {
    }

    // Input is stopped first. Taking the lock then waits for a running callback, and clearing the
    // handler makes any later one do nothing. Only after that is the device closed, outside the
    // lock, so that closing it cannot block against a callback waiting for the same lock.
    ~JuceInputPort() override
    {
        if (input != nullptr)
            input->stop();

        {
            const juce::ScopedLock sl (callbackLock);
            handler = nullptr;
        }

        input.reset();
    }

    // Must succeed before start or stop is called, since both use input without a null check.
    bool open() { return (input = juce::MidiInput::openDevice (info.identifier, this)) != nullptr; }

    void start() override
    {
        // Set before the device starts, because a message arriving at once would otherwise be
        // dropped by the callback.
        started = true;
        input->start();
    }

    void stop() override
    {
        // Cleared first, so messages that still arrive while the device is stopping are dropped.
        started = false;
        input->stop();
    }

    MidiPortInfo getInfo() const override { return info; }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (callbackLock);
        if (handler != nullptr && started)
            handler->handleIncomingMidiMessage (this, message);
    }

    MidiPortInfo info;
    juce::CriticalSection callbackLock;
    MidiInputHandler* handler;
    std::atomic<bool> started{ false };
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort : public MidiOutputPort
{
public:
    JuceOutputPort (const juce::MidiDeviceInfo& device, std::unique_ptr<juce::MidiOutput> outputToUse)
        : info{ device.name, device.identifier },
          output (std::move (outputToUse))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    MidiPortInfo getInfo() const override { return info; }

private:
    MidiPortInfo info;
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

const char* const JuceMidiPortSystem::noSequencerText =
    "MIDI: the ALSA sequencer (/dev/snd/seq) cannot be opened; no MIDI ports are listed until it can";
const char* const JuceMidiPortSystem::sequencerBackText = "MIDI: the ALSA sequencer can be opened again";

// An empty check falls back to the device test, so sequencerCheck can be called without testing
// it.
JuceMidiPortSystem::JuceMidiPortSystem (SequencerCheck check)
    : sequencerCheck (check != nullptr ? std::move (check) : SequencerCheck (&sequencerDeviceIsUsable))
{
}

bool JuceMidiPortSystem::sequencerDeviceIsUsable()
{
#if JUCE_LINUX
    // JUCE opens the "default" sequencer, which is this device; without it ALSA prints an error line
    // to the terminal on every attempt.
    return ::access ("/dev/snd/seq", R_OK | W_OK) == 0;
#else
    // There is no sequencer device file to test here, so listing and opening go ahead.
    return true;
#endif
}

bool JuceMidiPortSystem::sequencerPresent()
{
    const bool present = sequencerCheck();

    // exchange returns the previous missing state, and it equals present only when the state has
    // changed. Starting from false, a first failed check gives false == false and logs the loss; a
    // second gives true == false and stays silent; the next success gives true == true and logs
    // the return. Being atomic, it reports a change once even if two threads check together.
    if (missing.exchange (! present) == present)
        juce::Logger::writeToLog (present ? sequencerBackText : noSequencerText);

    return present;
}

juce::Array<MidiPortInfo> JuceMidiPortSystem::getInputs()
{
    if (! sequencerPresent())
        return {};

    return toPortInfos (juce::MidiInput::getAvailableDevices());
}

juce::Array<MidiPortInfo> JuceMidiPortSystem::getOutputs()
{
    if (! sequencerPresent())
        return {};

    return toPortInfos (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiInputPort> JuceMidiPortSystem::openInput (int index, const juce::String& expectedName,
                                                              MidiInputHandler* handler)
{
    if (! sequencerPresent())
        return nullptr;

    const auto devices = juce::MidiInput::getAvailableDevices();
    auto* device = pickDevice (devices, index, expectedName);
    if (device == nullptr || handler == nullptr)
        return nullptr;

    // The port has to exist before the device is opened, because open registers the port itself as
    // JUCE's callback. If opening fails, the port is destroyed with a null input, which its
    // destructor allows for.
    auto port = std::make_unique<JuceInputPort> (*device, handler);
    if (! port->open())
        return nullptr;

    return port;
}

std::unique_ptr<MidiOutputPort> JuceMidiPortSystem::openOutput (int index, const juce::String& expectedName)
{
    if (! sequencerPresent())
        return nullptr;

    const auto devices = juce::MidiOutput::getAvailableDevices();
    auto* device = pickDevice (devices, index, expectedName);
    if (device == nullptr)
        return nullptr;

    auto output = juce::MidiOutput::openDevice (device->identifier);
    if (output == nullptr)
        return nullptr;

    return std::make_unique<JuceOutputPort> (*device, std::move (output));
}
