#pragma once

#include "EditorsTestSupport.h"
#include "support/TestApplication.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectsChain.h"
#include "zoom/editors/PlimEffectsHost.h"

#include <functional>
#include <mutex>

namespace editors_test
{
/** A catalogue-like effect made from its attributes. */
inline std::shared_ptr<PlimEffectInfo> makeEffect (int id, const juce::String& name, int slots = 1, int on = 1)
{
    auto effect = std::make_shared<PlimEffectInfo> (nullptr);
    juce::XmlElement xml ("effect");
    xml.setAttribute ("id", juce::String::toHexString (id));
    xml.setAttribute ("name", name);
    xml.setAttribute ("slots", slots);
    xml.setAttribute ("desc", name + " effect");
    effect->fromXml (xml);
    effect->setOn (on);
    return effect;
}

/** A device with a chain of a given length that talks to nothing. */
class ChainDevice : public QuietDevice
{
public:
    explicit ChainDevice (int length)
        : chainLength (length)
    {
    }

    int getChainLength() const override { return chainLength; }
    bool isRhythmSupported() const override { return rhythm; }

    int chainLength;
    bool rhythm = false;
};

/** A chain listener that counts the notifications. */
struct ChainCounter : PlimEffectsChain::Listener
{
    void effectsChainChanged() override { ++changed; }
    void selectedEffectChanged() override { ++selections; }
    int changed = 0, selections = 0;
};

/** The application object of a test, recording the commands the code under test posts. */
class CommandRecordingApplication : public kz::test::TestApplication
{
public:
    bool invokeCommand (juce::CommandID id, bool) override
    {
        const std::lock_guard<std::mutex> l (mutex);
        commands.add ((int)id);
        return true;
    }

    juce::Array<int> takeCommands()
    {
        const std::lock_guard<std::mutex> l (mutex);
        auto out = commands;
        commands.clear();
        return out;
    }

private:
    std::mutex mutex;
    juce::Array<int> commands;
};

/** An editor-view stand-in: a top-level window that is an effects host and holds what a test adds. */
class HostWindow : public juce::Component, public PlimEffectsHost
{
public:
    HostWindow (int w, int h, PlimDevice* d = nullptr)
        : device (d)
    {
        setOpaque (true);
        setSize (w, h);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }

    PlimDevice* getEditedDevice() override { return device; }
    PlimEffectsChain* getEffectsChain() override { return chain; }
    void showEffectPropertiesFor (PlimEffectComp* block) override { propertiesShown.add (block); }
    void showEffectMenu (std::shared_ptr<PlimEffectInfo> effect) override { menusShown.push_back (effect); }
    void collapseAutoCollapsingPanels() override { ++collapses; }

    PlimDevice* device = nullptr;
    PlimEffectsChain* chain = nullptr;
    juce::Array<PlimEffectComp*> propertiesShown;
    std::vector<std::shared_ptr<PlimEffectInfo>> menusShown;
    int collapses = 0;
};
} // namespace editors_test
