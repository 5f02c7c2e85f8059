#include "zoom/zxn/ZxNPatchHost.h"

#include "zoom/app/PlimAppAdapter.h"
#include "zoom/app/PlimMain.h"

void ZxNPatchHost::showPatchWarning (const juce::String& text)
{
    if (auto* adapter = PlimMain::getAdapterIfReady())
        adapter->showWarningMessage (text);
}
