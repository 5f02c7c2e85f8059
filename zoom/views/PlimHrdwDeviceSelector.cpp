/*
 * Shows the open pedal and lets the user pick another, with the selection tied to what the device
 * manager reports rather than to the click. A choice, or a rebuilt list, goes through
 * selectDeviceAsync, which may ask the client window first and then posts the open call; the
 * manager's notification later moves the selection. Being enabled decides the look: the device's
 * text when enabled, a waiting text with a spinner when disabled. Focus changes and device events
 * push back a deadline after which the spinner stops asking for further steps.
 */
#include "zoom/views/PlimHrdwDeviceSelector.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/DrawUtils.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/views/PlimClientWnd.h"

#include <cmath>

namespace
{
const juce::Colour waitingColour (0xFF45505C);
const juce::Colour waitingTextColour (0xFFE3E7EA);
const juce::Colour deviceTextColour (0xFF343B3D);

/** A downward chevron through (0.3, 0.45), (0.5, 0.65) and (0.7, 0.45) of the area. */
void drawDropMark (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    juce::Path chevron;
    chevron.startNewSubPath (r.getX() + r.getWidth() * 0.3f, r.getY() + r.getHeight() * 0.45f);
    chevron.lineTo (r.getX() + r.getWidth() * 0.5f, r.getY() + r.getHeight() * 0.65f);
    chevron.lineTo (r.getX() + r.getWidth() * 0.7f, r.getY() + r.getHeight() * 0.45f);

    g.setColour (colour.withMultipliedAlpha (0.55f));
    // The line grows with the area but is at least 1.5 thick: a height of 30 gives 2.4.
    g.strokePath (chevron, juce::PathStrokeType (juce::jmax (1.5f, r.getHeight() * 0.08f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}
} // namespace

PlimHrdwDeviceSelector::PlimHrdwDeviceSelector (PlimDeviceManager* deviceManager)
    : manager (deviceManager)
{
    setTextWhenNothingSelected (waitingText);
    setTextWhenNoChoicesAvailable ("No device chosen");
    // JUCE does not paint what lies behind an opaque component, so both paint paths have to fill
    // the whole area.
    setOpaque (true);

    // Arrow keys on a focused box would switch pedals, and Down is the "Next patch" key: the picker
    // never takes the keyboard focus, so keys always reach the commands.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    // The picker listens to itself, so a change of selection made by the box's own handling also
    // ends up as a request to open a device.
    addListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    if (manager != nullptr)
        manager->addListener (this);
}

PlimHrdwDeviceSelector::~PlimHrdwDeviceSelector()
{
    removeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (watchedWindow != nullptr)
        watchedWindow->removeMouseListener (&watcher);

    if (manager != nullptr)
        manager->removeListener (this);
}

//==============================================================================
void PlimHrdwDeviceSelector::selectDeviceAsync (int index)
{
    if (manager == nullptr)
        return;

    // Opening the pedal that is already open changes nothing, so the editor need not be asked
    // (asking could make the user discard edits for nothing).
    const auto names = manager->getDeviceNames();
    // The range test matters because a JUCE string array gives an empty string for an index
    // outside it, which could otherwise equal an empty device name.
    const bool alreadyOpen = manager->isDeviceConnected() && juce::isPositiveAndBelow (index, names.size()) &&
                             names[index] == manager->getDeviceName();

    // A refusal ends here with nothing posted, and the selection needs no repair since it has not
    // moved. Without a client window above the picker nobody is asked.
    if (! alreadyOpen)
        if (auto* client = findParentComponentOfClass<PlimClientWnd>())
            if (! client->canLeaveEditor())
                return;

    // The posted call keeps the manager alive until it has run.
    auto strong = manager->weak_from_this().lock();

    if (strong == nullptr)
        return;

    // Posted rather than called, because deviceListChanged gets here from inside the manager's own
    // notification, which can so finish before the device is opened.
    juce::MessageManager::callAsync ([strong, index] { strong->openDevice (index); });
}

void PlimHrdwDeviceSelector::comboBoxChanged (juce::ComboBox* box)
{
    if (box != this)
        return;

    const int chosen = getSelectedId();

    // ID 0 means nothing is selected, as after clearing the box.
    if (chosen <= 0)
        return;

    // The selection follows the device that is open, not the choice: put it back, and let the
    // manager's notification move it once the chosen device is open.
    int openId = 0;

    if (manager != nullptr && manager->isDeviceConnected())
    {
        const auto name = manager->getDeviceName();

        for (int i = 0; i < getNumItems(); ++i)
            if (getItemText (i) == name)
            {
                openId = getItemId (i);
                break;
            }
    }

    // Silent, or the change would call this method again. If item 2 is picked while item 1 is
    // open, the selection returns to 1 and device index 1 is requested.
    setSelectedId (openId, juce::dontSendNotification);

    if (chosen != openId)
        selectDeviceAsync (chosen - 1);
}

int PlimHrdwDeviceSelector::countChoices() const
{
    int n = 0;

    // The cast is there for getRootMenu, and the loop only reads. With true the iterator enters
    // submenus too, so nested items count.
    if (auto* menu = const_cast<PlimHrdwDeviceSelector*> (this)->getRootMenu())
        for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
            if (! it.getItem().isSeparator)
                ++n;

    return n;
}

void PlimHrdwDeviceSelector::showPopup()
{
    hover = false;
    repaint();

    // With a single device there is nothing to choose.
    if (! isEnabled() || countChoices() < 2)
    {
        // JUCE marks the box's menu as active before it calls showPopup, and hidePopup clears that
        // mark; without this the box would ignore later clicks.
        hidePopup();
        return;
    }

    // A copy, so the ticks and the look-and-feel set below do not stay in the box's own menu.
    auto menu = *getRootMenu();
    const int selected = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        // JUCE reports 0 for a dismissed menu, so an item with that ID is no choice and gets no
        // tick.
        if (item.itemID != 0)
            item.isTicked = item.itemID == selected;
    }

    auto* label = findTextLabel();
    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);

    auto options = label != nullptr ? lf.getOptionsForComboBoxPopupMenu (*this, *label)
                                    : juce::PopupMenu::Options().withTargetComponent (this);

    // The menu stays open after this method returns, and the picker may be deleted meanwhile; the
    // pointer then reads as null in the callback.
    juce::Component::SafePointer<PlimHrdwDeviceSelector> self (this);
    menu.showMenuAsync (options,
                        [self] (int result)
                        {
                            if (self == nullptr)
                                return;

                            self->hidePopup();

                            // The result is not selected here: the device is only requested, and
                            // currentDeviceChanged moves the selection once it is open.
                            if (result > 0 && result != self->getSelectedId())
                                self->selectDeviceAsync (result - 1);
                        });
}

//==============================================================================
void PlimHrdwDeviceSelector::deviceListChanged()
{
    // Read before clear, which wipes the text along with the items.
    const auto previous = getSelectedId() > 0 ? getText() : juce::String();

    clear (juce::dontSendNotification);
    // Disabled until currentDeviceChanged confirms an open device, so the waiting look covers the
    // time in between, and also an empty list.
    setEnabled (false);
    wakeSpinner();

    if (manager == nullptr)
        return;

    const auto names = manager->getDeviceNames();

    if (names.isEmpty())
        return;

    // Item IDs are the index plus 1, since JUCE keeps 0 for "nothing selected"; the callers of
    // selectDeviceAsync that start from an ID subtract the 1 again.
    for (int i = 0; i < names.size(); ++i)
        addItem (names[i], i + 1);

    // The device chosen before, when it is still connected; else the first.
    selectDeviceAsync (juce::jmax (0, names.indexOf (previous)));
}

void PlimHrdwDeviceSelector::currentDeviceChanged()
{
    if (manager == nullptr || ! manager->isDeviceConnected())
    {
        setEnabled (false);
        return;
    }

    const auto name = manager->getDeviceName();

    // A picker created after the pedal was opened, like the toolbar's, may have had no
    // deviceListChanged yet, so it fills its list here.
    if (getNumItems() == 0)
    {
        const auto names = manager->getDeviceNames();

        for (int i = 0; i < names.size(); ++i)
            addItem (names[i], i + 1);
    }

    for (int i = 0; i < getNumItems(); ++i)
    {
        if (getItemText (i) == name)
        {
            setEnabled (true);
            setSelectedId (getItemId (i), juce::dontSendNotification);
            repaint();
            return;
        }
    }

    // The open device's name is not among the items, so the waiting look stays.
    setEnabled (false);
}

void PlimHrdwDeviceSelector::globalFocusChanged (juce::Component*) { wakeSpinner(); }

void PlimHrdwDeviceSelector::wakeSpinner()
{
    // Has to be read before the deadline moves. A spinner that still turns gets its next step from
    // paintWaiting, so a repaint is needed just to restart one that stopped.
    const bool wasTurning = isSpinnerTurning();
    spinnerUntil = juce::Time::getMillisecondCounter() + (juce::uint32)spinnerRunMs;

    if (! wasTurning && ! isEnabled())
        repaint();
}

bool PlimHrdwDeviceSelector::isSpinnerTurning() const
{
    // The millisecond counter has 32 bits and wraps after about 49 days. The signed difference
    // holds across the wrap: a deadline of 5 seen at 0xFFFFFFFB gives 10, still turning.
    return (juce::int32) (spinnerUntil - juce::Time::getMillisecondCounter()) > 0;
}

void PlimHrdwDeviceSelector::parentHierarchyChanged()
{
    cmn::AppComboBox::parentHierarchyChanged();
    auto* window = getTopLevelComponent();

    // JUCE calls this for changes anywhere up the parent chain, many of which leave the window the
    // same.
    if (window == watchedWindow.getComponent())
        return;

    if (watchedWindow != nullptr)
        watchedWindow->removeMouseListener (&watcher);

    watchedWindow = window;

    // A picker without a parent is its own top-level component, so there is no window to watch.
    // With true the watcher also hears the mouse events of everything nested in the window.
    if (window != nullptr && window != this)
        window->addMouseListener (&watcher, true);
}

void PlimHrdwDeviceSelector::deviceClosed()
{
    setEnabled (false);
    wakeSpinner();
}

// The memory figure is fetched while painting, so a repaint is enough to renew it.
void PlimHrdwDeviceSelector::memoryUsageChanged() { repaint(); }

void PlimHrdwDeviceSelector::scanFinished()
{
    if (scanSeen)
        return;

    scanSeen = true;
    repaint();
}

//==============================================================================
juce::String PlimHrdwDeviceSelector::formatFreeMemory (double usedPercent)
{
    // Limiting first keeps the tenths between 0 and 1000, so the remainder is never negative.
    // 37.46 used leaves 62.54 free, which rounds to 625 tenths and reads "62.5%".
    const auto free = juce::jlimit (0.0, 100.0, 100.0 - usedPercent);
    const auto tenths = (int)std::lround (free * 10.0);
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10) + "%";
}

juce::String PlimHrdwDeviceSelector::getDisplayText() const
{
    auto text = getText();

    if (manager == nullptr)
        return text;

    // Looked up before the replacement below shortens the text, so the manager gets the name as
    // listed.
    const auto firmware = manager->getDeviceFirmware (text);

    if (firmware.isNotEmpty())
        text << " v. " << firmware;

    text = text.replace ("Zoom", "");

    // A pedal whose memory figure could not be read shows no memory rather than a made-up one.
    if (manager->isDeviceConnected() && manager->hasEffectMemory())
    {
        const auto used = manager->getMemoryUsage();

        if (used >= 0.0)
            text << ",   Mem.: " << formatFreeMemory (used);
    }

    return text;
}

void PlimHrdwDeviceSelector::resized()
{
    // The picker draws its text itself.
    if (auto* label = findTextLabel())
        label->setBounds ({});
}

void PlimHrdwDeviceSelector::paint (juce::Graphics& g)
{
    if (isEnabled())
        paintDevice (g);
    else
        paintWaiting (g);
}

void PlimHrdwDeviceSelector::paintWaiting (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto& theme = cmn::getDefaultTheme();

    g.setGradientFill (juce::ColourGradient::vertical (waitingColour.brighter (0.2f), 0.0f, waitingColour, (float)h));
    g.fillRect (0, 0, w, h);

    // With w = 300 and h = 30, u is 6 and m is 12, so the spinner is an 18 by 18 square at (18, 6)
    // and ends at 36.
    const int u = h / 5;
    const int m = juce::jmin (w, 2 * u);
    const juce::Rectangle<int> spinner (m + u, u, juce::jmax (juce::jmin (w - m, h) - 2 * u, 0),
                                        juce::jmax (h - 2 * u, 0));

    const auto text = getTextWhenNothingSelected();

    if (text.isNotEmpty())
    {
        // Centred in the whole picker when it fits clear of the spinner, else in the room right of it.
        g.setColour (waitingTextColour);
        g.setFont (theme.baseFont);
        juce::Rectangle<int> area (2, 1, juce::jmax (w - 4, 0), juce::jmax (h - 2, 0));
        const auto textWidth = theme.baseFont.getStringWidth (text);
        // In that example the text must start at 39 or later. A width of 200 starts at 50 and
        // stays centred in the picker; a width of 240 would start at 30, so the area's left edge
        // moves to 39 while its right edge stays.
        if ((w - textWidth) / 2 < spinner.getRight() + u / 2)
            area.setLeft (juce::jmin (spinner.getRight() + u / 2, area.getRight()));
        g.drawFittedText (text, area, juce::Justification::centred, 1);
    }

    cmn::DrawUtils::drawBusySpinner (g, spinner, juce::Colours::transparentBlack);

    // The spinner turns while the picker waits and is painted, for a few seconds after the user
    // last did something in the window or a pedal went away: a program left waiting stays idle.
    if (! isSpinnerTurning())
        return;

    // Painting asks for the next step itself, so a picker that is no longer painted, or has become
    // enabled, stops on its own. The test keeps repaints from other causes from starting a step
    // twice.
    if (! nextSpinnerStep.isPending())
        nextSpinnerStep.start (50);
}

void PlimHrdwDeviceSelector::paintDevice (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The same threshold as in showPopup, so the drop mark and the hover and press shades appear
    // just when a click can open a menu.
    const bool choices = countChoices() >= 2;

    juce::Colour top, bottom;
    PlimDrawUtils::getIndicatorColours (top, bottom);

    if (choices && isMouseButtonDown())
    {
        top = top.darker (0.075f);
        bottom = bottom.darker (0.075f);
    }
    else if (choices && hover)
    {
        top = top.brighter (0.25f);
        bottom = bottom.brighter (0.25f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, bottom, (float)h));
    g.fillRect (0, 0, w, h);

    int textWidth = w;

    if (choices)
    {
        // The mark takes a square at the right end: w = 200 and h = 30 put it at x = 172, 26 by
        // 26, and leave the text 166 pixels from x = 2.
        const int s = juce::jmin (w, h);
        drawDropMark (g, deviceTextColour, { w - s + 2, 2, juce::jmax (s - 4, 0), juce::jmax (h - 4, 0) });
        textWidth = w - s;
    }

    g.setColour (deviceTextColour);
    g.setFont (cmn::getDefaultTheme().boldFont);
    g.drawFittedText (getDisplayText(), { 2, 1, juce::jmax (textWidth - 4, 0), juce::jmax (h - 2, 0) },
                      juce::Justification::centred, 1);
}
