/*
 * Answers the description calls with fixed results: load and save report success, and texts passed
 * in are dropped.
 */
#include "zoom/zxn/ZxNDescManager.h"

ZxNDescManager::ZxNDescManager (PlimDevice* deviceToUse)
    : PlimDescManager (deviceToUse)
{
    // Inherited, so set in the body: an initialiser list cannot name a base class's member.
    writesFileWhenDestroyed = false;
}

void ZxNDescManager::importUidMap (const juce::String&) {}

void ZxNDescManager::applyStoredDescription (int) {}

bool ZxNDescManager::load() { return true; }

bool ZxNDescManager::save() { return true; }

juce::String ZxNDescManager::getDescription (int) { return {}; }

void ZxNDescManager::setDescription (int, const juce::String&) {}

void ZxNDescManager::timerCallback() { stopSaveTimer(); }
