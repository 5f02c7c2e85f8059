#pragma once

#include "zoom/device/MidiPortSystem.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** The program's side of a port pair in tests: opens the input and output of a pair by name and
    records what arrives, with the thread it arrived on. */
class HostRecorder : public MidiInputHandler
{
public:
    ~HostRecorder() override
    {
        // Close the input first: its callbacks use the recorder's members.
        input.reset();
    }

    /** Opens the input and output named portName on the port system (both must succeed). */
    bool open (MidiPortSystem& ports, const juce::String& portName)
    {
        const auto index = ports.getInputNames().indexOf (portName);
        input = ports.openInput (index, portName, this);
        output = ports.openOutput (ports.getOutputNames().indexOf (portName), portName);
        if (input == nullptr || output == nullptr)
            return false;
        input->start();
        return true;
    }

    void send (std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        output->sendMessageNow (juce::MidiMessage (data.data(), (int)data.size()));
    }

    void send (const juce::MidiMessage& message) { output->sendMessageNow (message); }

    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.push_back (message);
        threads.push_back (std::this_thread::get_id());
    }

    /** Waits in real time until at least n messages have arrived. */
    bool waitFor (size_t n, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (count() < n)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    size_t count()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages.size();
    }

    juce::MidiMessage at (size_t i)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages.at (i);
    }

    std::thread::id threadOf (size_t i)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return threads.at (i);
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.clear();
        threads.clear();
    }

    /** The bytes of a message as a vector, for comparisons. */
    static std::vector<juce::uint8> bytesOf (const juce::MidiMessage& message)
    {
        return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
    }

    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;

private:
    std::mutex mutex;
    std::vector<juce::MidiMessage> messages;
    std::vector<std::thread::id> threads;
};

/** Waits in real time (without pumping the message loop) until the condition holds. */
inline bool waitForCondition (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
