/*
 * Builds the tuner, tempo and rhythm popups and opens each in a modal call-out through the show()
 * helper. install() registers an instance as the launcher.
 */
#include "zoom/editors/ZxNPopupWindows.h"

#include "cmn/ui/CallOutDialog.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/ZxNRhythmPopup.h"
#include "zoom/editors/ZxNTapTempoPopup.h"
#include "zoom/editors/ZxNTunerPopup.h"
#include "zoom/zxn/ZxNDevice.h"

namespace
{
template <typename Popup>
ZxNPopup* show (const juce::String& title, std::unique_ptr<Popup> popup, juce::Component* anchor)
{
    // The raw pointer is taken before the move, as popup is empty afterwards. The call-out owns
    // the object, so the returned pointer is valid only until the call-out deletes it.
    auto* shown = popup.get();
    // Without an anchor the area is an empty rectangle at the origin.
    const auto area = anchor != nullptr ? anchor->getScreenBounds() : juce::Rectangle<int>();
    cmn::CallOutDialog::launchModal (title, std::move (popup), area);
    return shown;
}
} // namespace

ZxNPopup* ZxNPopupWindows::launchTuner (ZxNDevice& device, juce::Component* anchor)
{
    return show ("Tuner", std::make_unique<ZxNTunerPopup> (&device), anchor);
}

ZxNPopup* ZxNPopupWindows::launchTapTempo (ZxNDevice& device, juce::Component* anchor)
{
    return show ("Tempo", std::make_unique<ZxNTapTempoPopup> (&device), anchor);
}

ZxNPopup* ZxNPopupWindows::launchRhythm (ZxNDevice& device, std::shared_ptr<PlimEffectInfo> rhythmEffect,
                                         int unitPosition, bool openedByUser, juce::Component* anchor)
{
    return show ("Rhythm",
                 std::make_unique<ZxNRhythmPopup> (&device, std::move (rhythmEffect), unitPosition, openedByUser),
                 anchor);
}

void ZxNPopupWindows::install()
{
    PlimParamEditorBase::installEditorHooks();
    ZxNPopupLauncher::set (std::make_shared<ZxNPopupWindows>());
}
