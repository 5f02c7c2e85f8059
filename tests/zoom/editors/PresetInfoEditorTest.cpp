/*
 * Checks the two small editors of a patch's own data, one for its name, description and cell badge
 * and one for its volume. Text is fed straight into the label's text editor as key presses or as a
 * paste, and the message loop is then pumped so that the label commits it and the change message
 * arrives. A counter listening to the editor separates loading, which must stay silent, from
 * editing, which must not. The settings, the device and the patch menu are replaced by fakes or a
 * hook, so the tests can see what the editor asks of them.
 */
#include "cmn/ui/Canvas.h"
#include "EditorsTestSupport.h"
#include "EmulatedPedals.h"
#include "FakeAppServices.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetVolumeEditor.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
// Change messages arrive from the message loop, and several sent before it runs are merged into
// one callback. That is why the tests pump after each edit before comparing the count.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Types the text into the label's editor as key presses (opening the editor first), then presses Return
    when asked. The message loop is not run in between, so no focus change can close the editor midway. */
void typeInto (juce::Label& label, const juce::String& text, bool pressReturn = true)
{
    if (! label.isBeingEdited())
        label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    // A failed ASSERT returns from this helper only, so the calling test runs on and reports its
    // own failures as well.
    ASSERT_NE (editor, nullptr);
    // With everything selected, the first character typed replaces the old text. An empty text
    // types nothing, so the old content stays and the call merely opens the editor.
    editor->selectAll();
    for (auto c : text)
        editor->keyPressed (juce::KeyPress (0, {}, c));
    if (pressReturn)
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kz::test::pump (20); // the editor tells the label of Return through a posted message
}

/** Pastes the text into the label's editor (replacing what it holds) and presses Return. */
void pasteInto (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    // Hands over the whole text in one piece, while typeInto sends it a character at a time. The
    // length and character limits have to hold on both paths.
    editor->insertTextAtCaret (text);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kz::test::pump (20);
}

/** The info editor of a device in a window of its own, built as the editor view builds it. */
struct InfoScene
{
    explicit InfoScene (PlimDevice* device, int width = 560)
        : editor (nullptr, device)
    {
        editor.createContent();
        editor.addChangeListener (&changes);
        window.addAndMakeVisible (editor);
        editor.setBounds (0, 0, width, PlimPresetInfoEditor::getPreferredHeight());
    }

    // The counter is destroyed before the editor, being declared after it, so it has to be taken
    // off the listener list first.
    ~InfoScene() { editor.removeChangeListener (&changes); }

    // Declared before the editor, so the editor is destroyed first, while its parent window still
    // exists.
    kz::test::TestWindow window{ 600, 200 };
    PlimPresetInfoEditor editor;
    ChangeCounter changes;
};

struct PresetInfo : ::testing::Test
{
    // Tests create their editors as local objects, which are gone before the fixture's members, so
    // the services and the theme outlast them.
    FakeAppServices services;
    StandardTheme theme;
};

/** A device with a cell label of its own and an extra cell. */
class LabelledDevice : public QuietDevice
{
public:
    int getCurrentCell() const override
    {
        // Counts the queries so that a test can prove the editor did not ask. The counter is
        // mutable because the overridden method is const.
        ++cellQueries;
        return current;
    }
    bool isExtraCell (int cell) const override { return cell == 99; }
    juce::String getCellLabel (int cell) const override { return "B" + juce::String (cell); }
    int getMaxPresetNameLength() const override { return maxLength; }
    juce::String getPresetNameCharacters() const override { return characters; }
    int current = 4;
    int maxLength = 10;
    // The qualified call reaches the base class directly. An unqualified one would be dispatched
    // to the override above, which would copy this very string before it is constructed.
    juce::String characters = PlimDevice::getPresetNameCharacters();
    mutable int cellQueries = 0;
};
} // namespace

TEST_F (PresetInfo, NameFieldTakesTheDevicesLengthAndCharactersAndReadsTrimmed)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    ASSERT_EQ (pedal->device->getMaxPresetNameLength(), 10);
    InfoScene scene (pedal->device.get());
    auto& name = scene.editor.getNameField();
    const auto allowed = pedal->device->getPresetNameCharacters();
    // These two checks back the cases below: if the device allowed the asterisk or the u with
    // umlaut, expecting them to vanish from the typed name would be wrong.
    ASSERT_FALSE (allowed.containsChar ('*'));
    ASSERT_FALSE (allowed.containsChar (juce::juce_wchar (0xFC)));

    struct Case
    {
        juce::String typed, field, read;
    };
    // The second column is what the field shows, the third what getPatchName returns. Spaces stay
    // in the field and are trimmed only on reading. "Crunch Rhythm 2" stops after ten characters,
    // at "Crunch Rhy".
    const Case cases[] = {
        { "Clean", "Clean", "Clean" },
        { "  Lead  ", "  Lead  ", "Lead" },
        { "Crunch Rhythm 2", "Crunch Rhy", "Crunch Rhy" },
        { juce::String::fromUTF8 ("Gr\xc3\xbcn*Solo!"), "GrnSolo!", "GrnSolo!" },
        { "   ", "   ", "" },
    };

    for (const auto& c : cases)
    {
        typeInto (name, c.typed);
        EXPECT_EQ (name.getText(), c.field) << c.typed;
        EXPECT_EQ (scene.editor.getPatchName(), c.read) << c.typed;
    }

    // A pasted name is cut and filtered the same way.
    pasteInto (name, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 * Overdrive Stack"));
    // Forbidden characters are dropped before the length is applied. Without both accented letters
    // and the asterisk, "t  Overdrive Stack" is left, and its first ten characters are "t
    // Overdri"; cutting first would have left only "t  Over".
    EXPECT_EQ (name.getText(), "t  Overdri");

    // The limits are the device's own: another device's length and characters hold in its field.
    LabelledDevice narrow;
    narrow.maxLength = 6;
    narrow.characters = "ABC -";
    InfoScene other (&narrow);
    // The character set is case sensitive, so "abc" is dropped and "CAB--ABBA" remains, which is
    // then cut to six characters.
    typeInto (other.editor.getNameField(), "CAB-abc-ABBA");
    EXPECT_EQ (other.editor.getPatchName(), "CAB--A");
}

TEST_F (PresetInfo, DescriptionTakesAnyCharactersUpTo120OnSeveralLines)
{
    LabelledDevice device;
    InfoScene scene (&device);
    auto& description = scene.editor.getDescriptionField();

    const auto text =
        juce::String::fromUTF8 ("Caf\xc3\xa9 *crunch* \xe2\x80\x94 ") + juce::String::repeatedString ("x", 200);
    pasteInto (description, text);
    // The text is 16 characters plus 200 times x, so the cut keeps 104 of them. The accent,
    // asterisks and dash at its start survive, although the name field would refuse such
    // characters.
    EXPECT_EQ (description.getText(), text.substring (0, 120));
    EXPECT_EQ (scene.editor.getDescription().length(), 120);

    // The editor wraps words over several lines.
    description.showEditor();
    auto* editor = description.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isMultiLine());
    // Five characters times 24 is exactly the limit of 120, so the sample is as long as a
    // description can be.
    editor->setText (juce::String::repeatedString ("word ", 24));
    EXPECT_GT (editor->getTextHeight(), 2 * (int)description.getFont().getHeight()) << "long text wraps";
    // Escape abandons the sample text, where Return would commit it as the description.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    scene.editor.setDescription ("  Warm tone \n");
    EXPECT_EQ (scene.editor.getDescription(), "Warm tone");
    // The tooltip keeps the text as it was given, spaces and line break included; trimming is done
    // by getDescription when it reads.
    EXPECT_EQ (description.getTooltip(), "  Warm tone \n");
}

TEST_F (PresetInfo, LoadingSendsNoChangeAndTypingDoes)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    InfoScene scene (pedal->device.get());
    // Ten characters with a trailing space, as for a name padded to the device's full length. It
    // shows that the trimming done on reading does not count as an edit.
    const juce::String pedalName ("Clean Amp ");

    // As the editor view loads the current patch.
    scene.editor.setCellLabel (pedal->device->getCellLabel (0));
    scene.editor.setPatchName (pedalName, juce::dontSendNotification);
    scene.editor.setDescription ("From the pedal");
    kz::test::pump (50);
    EXPECT_EQ (scene.changes.count, 0);
    EXPECT_FALSE (scene.editor.isChanged());
    EXPECT_EQ (scene.editor.getPatchName(), pedalName.trim());

    // Opening a field and leaving it untouched with Return is no edit either.
    typeInto (scene.editor.getNameField(), {}, false);
    // Puts back exactly the text the label already holds, untrimmed, so that Return commits no
    // difference and must send nothing.
    scene.editor.getNameField().getCurrentTextEditor()->setText (pedalName);
    scene.editor.getNameField().getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kz::test::pump (50);
    EXPECT_EQ (scene.changes.count, 0);

    typeInto (scene.editor.getNameField(), "Typed");
    kz::test::pump (50);
    EXPECT_EQ (scene.changes.count, 1);
    EXPECT_TRUE (scene.editor.isChanged());

    typeInto (scene.editor.getDescriptionField(), "New words");
    kz::test::pump (50);
    EXPECT_EQ (scene.changes.count, 2);

    // The patch list renaming the current patch counts as an edit.
    scene.editor.setChanged (false);
    // The flag was cleared just above, so finding it set afterwards is the work of this call. The
    // counter was not reset and goes on from 2 to 3.
    scene.editor.setPatchName ("Renamed", juce::sendNotificationSync);
    kz::test::pump (50);
    EXPECT_EQ (scene.changes.count, 3);
    EXPECT_TRUE (scene.editor.isChanged());
}

TEST_F (PresetInfo, BadgeShowsTheLabelOrTheSaveButton)
{
    LabelledDevice device;
    InfoScene scene (&device);

    scene.editor.setCellLabel ("A1");
    EXPECT_TRUE (scene.editor.getHeader().isVisible());
    EXPECT_FALSE (scene.editor.getPresetButton().isVisible());
    EXPECT_EQ (scene.editor.getHeader().getText(), "Patch:");

    // The label is drawn large in the badge.
    auto inkIn = [&scene] (juce::Rectangle<int> r)
    {
        const auto image = scene.editor.createComponentSnapshot (scene.editor.getLocalBounds());
        const auto background = cmn::getDefaultTheme().windowBackgroundColour;
        int n = 0;
        // Counts the pixels that differ from the window background, so the soft edges of the
        // glyphs count as ink too.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y) != background ? 1 : 0;
        return n;
    };
    // One row height is cut off the top of the badge, so that text in its first row cannot make up
    // the count expected of the large label.
    const auto badge = scene.editor.getBadgeArea().withTrimmedTop (PlimLayout::rowHeight());
    EXPECT_GT (inkIn (badge), 50);

    scene.editor.setCellLabel ({});
    EXPECT_FALSE (scene.editor.getHeader().isVisible());
    EXPECT_TRUE (scene.editor.getPresetButton().isVisible());
    EXPECT_EQ (scene.editor.getPresetButton().getTooltip(), "Save a current effects set as a preset");

    scene.editor.buttonClicked (&scene.editor.getPresetButton());
    kz::test::pump (30);
    // The expected array holds a single command, so a second one would fail the check just as a
    // wrong one would.
    EXPECT_EQ (services.commands, juce::Array<int> (PlimPresetInfoEditor::savePresetCommand));
}

TEST_F (PresetInfo, SettingsChangeRefreshesTheCellLabelUnlessARestoreRuns)
{
    LabelledDevice device;
    InfoScene scene (&device);
    scene.editor.setCellLabel ("old");

    // While the device is restoring, a settings change must leave the label alone. The label "old"
    // is one this device never returns, so any refresh would show.
    device.setRestoring (true);
    services.settings.setValue ("some.key", 1);
    kz::test::pump (50);
    EXPECT_EQ (scene.editor.getCellLabel(), "old");

    device.setRestoring (false);
    services.settings.setValue ("some.key", 2);
    // Waiting for the condition ends as soon as the label arrives and allows a slow machine up to
    // a second. The check above, that nothing happens, has no such condition and needs a fixed
    // pump.
    kz::test::waitUntil ([&] { return scene.editor.getCellLabel() == "B4"; }, 1000);
    EXPECT_EQ (scene.editor.getCellLabel(), "B4");

    // Cell 99 is the one isExtraCell accepts. Its label has to become empty, not "B99", and an
    // empty label brings the save button back.
    device.current = 99;
    services.settings.setValue ("some.key", 3);
    kz::test::waitUntil ([&] { return scene.editor.getCellLabel().isEmpty(); }, 1000);
    EXPECT_TRUE (scene.editor.getCellLabel().isEmpty());
    EXPECT_TRUE (scene.editor.getPresetButton().isVisible());
}

TEST_F (PresetInfo, RefreshPostedBeforeTheEditorWentIsDropped)
{
    LabelledDevice device;
    {
        InfoScene scene (&device);
        // Any setting will do, since the editor refreshes on a change of the settings as a whole.
        services.settings.setValue ("some.key", 4);
        // The editor hears of the change now and posts its refresh, which runs only after it has gone.
        services.settings.dispatchPendingMessages();
    }
    // Reset after the editor has gone, because building it or delivering the change may already
    // have asked for the cell. Only queries made by the leftover message are counted from here on.
    device.cellQueries = 0;
    kz::test::pump (50);
    EXPECT_EQ (device.cellQueries, 0) << "the posted refresh found no editor and asked the device nothing";
}

TEST_F (PresetInfo, MenuButtonAndRightClickOpenThePatchMenuOfTheDevice)
{
    LabelledDevice device;
    device.pedal = true;
    InfoScene scene (&device);
    std::vector<std::pair<bool, bool>> menus;
    // The hook is static and captures a local vector by reference, so it must be taken out before
    // the vector goes.
    PlimBaseEditor::patchMenuHook = [&menus] (bool pedal, bool bufferOnly) { menus.emplace_back (pedal, bufferOnly); };

    scene.editor.buttonClicked (&scene.editor.getMenuButton());
    scene.editor.mouseDown (mouseAt (scene.editor, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier, {}));
    scene.editor.mouseDown (mouseAt (scene.editor, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, {}));
    // Comes before the ASSERT below, which leaves the test on failure and would otherwise keep the
    // hook pointing at a dead vector.
    PlimBaseEditor::patchMenuHook = nullptr;

    // Three events went in and two menus came out: the left click must open none.
    ASSERT_EQ (menus.size(), 2u);
    EXPECT_EQ (menus[0], std::make_pair (true, false));
    EXPECT_EQ (menus[1], std::make_pair (true, false));
}

TEST_F (PresetInfo, LayoutPlacesTheRowsRightOfTheBadge)
{
    LabelledDevice device;
    InfoScene scene (&device, 560);
    const auto m = PlimBaseEditor::getPanelMargin();
    const auto r = PlimLayout::rowHeight();
    // The description is 1.6 rows high. With a row of 20 and a margin of 4, for example, s would
    // be 32 and the whole editor 20 + 32 + 8 = 60 high.
    const auto s = PlimLayout::rnd (1.6f * (float)r);
    auto& e = scene.editor;

    EXPECT_EQ (e.getHeight(), r + s + 2 * m);
    EXPECT_EQ (e.getBadgeArea(), juce::Rectangle<int> (2 * m, m, 3 * r + 2 * m, r + s));
    // The right edge of the badge: its left margin of 2 * m plus its width of 3 * r + 2 * m. Both
    // text fields must start at or beyond it.
    const auto x1 = 2 * m + 3 * r + 2 * m;
    EXPECT_EQ (e.getNameField().getY(), m);
    EXPECT_EQ (e.getNameField().getHeight(), r);
    EXPECT_EQ (e.getDescriptionField().getY(), m + r);
    EXPECT_EQ (e.getDescriptionField().getHeight(), s);
    EXPECT_GE (e.getNameField().getX(), x1);
    EXPECT_EQ (e.getNameField().getX(), e.getDescriptionField().getX());
    // The menu button closes the name row at the right, inside the inner area.
    EXPECT_EQ (e.getMenuButton().getRight(), 560 - 2 * m);
    EXPECT_EQ (e.getMenuButton().getWidth(), r);
    EXPECT_LE (e.getNameField().getRight() + m, e.getMenuButton().getX());

    // Squeezed to nothing, nothing gets a negative size.
    e.setSize (10, 10);
    // At 10 by 10 the margins and the badge use up more than there is, so a plain subtraction
    // would give negative widths.
    for (auto* c : e.getChildren())
    {
        EXPECT_GE (c->getWidth(), 0);
        EXPECT_GE (c->getHeight(), 0);
    }
}

//==============================================================================
TEST_F (PresetInfo, VolumeTypedAsAFractionReadsAsTheNearestStep)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    ASSERT_TRUE (pedal->device->hasPresetVolume());
    kz::test::TestWindow window (200, 300);
    PlimPresetVolumeEditor editor (nullptr, pedal->device.get());
    editor.createContent();
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 120, 280);
    ChangeCounter changes;
    editor.addChangeListener (&changes);

    EXPECT_EQ (editor.getSlider().getMinimum(), 0.0);
    EXPECT_EQ (editor.getSlider().getMaximum(), 120.0);
    EXPECT_EQ (editor.getSlider().getInterval(), 1.0);
    EXPECT_EQ (editor.getCaption().getText(), "Patch volume:");

    editor.setVolume (80);
    kz::test::pump (50);
    EXPECT_EQ (editor.getVolume(), 80);
    EXPECT_EQ (changes.count, 0) << "loading sends nothing";

    juce::Label* box = nullptr;
    // The slider does not hand out its value box, but the box is a juce::Label among its children,
    // so it is looked up by type.
    for (auto* c : editor.getSlider().getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            box = l;
    ASSERT_NE (box, nullptr);

    struct Case
    {
        const char* typed;
        int volume;
    };
    // Fractions go to the nearest whole step, and values outside the range are moved to its ends:
    // 130 becomes 120 and -5 becomes 0.
    const Case cases[] = { { "99.6", 100 }, { "99.4", 99 }, { "130", 120 }, { "-5", 0 }, { "7", 7 } };
    int expectedChanges = 0;
    for (const auto& c : cases)
    {
        const auto before = editor.getVolume();
        typeInto (*box, c.typed);
        kz::test::pump (30);
        EXPECT_EQ (editor.getVolume(), c.volume) << c.typed;
        // A change message is expected only when the volume really moves. Starting from 80, the
        // cases give 100, 99, 120, 0 and 7, so each of them adds one.
        expectedChanges += before != c.volume ? 1 : 0;
        EXPECT_EQ (changes.count, expectedChanges) << c.typed;
    }
    // The changed flag stays down even after several edits, so code that needs to know of a volume
    // edit has to listen for the message instead of testing isChanged.
    EXPECT_FALSE (editor.isChanged()) << "the editor view reads the volume from the message alone";

    // A drag of the slider sends a change message too.
    editor.getSlider().setValue (33.0, juce::sendNotificationSync);
    kz::test::pump (30);
    EXPECT_EQ (changes.count, expectedChanges + 1);
    editor.removeChangeListener (&changes);
}

TEST_F (PresetInfo, VolumeSliderTakesTheMiddleThirdBelowTheCaption)
{
    QuietDevice device;
    kz::test::TestWindow window (200, 300);
    PlimPresetVolumeEditor editor (nullptr, &device);
    editor.createContent();
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 90, 260);
    const auto m = PlimBaseEditor::getPanelMargin();
    const auto r = PlimLayout::rowHeight();
    const auto iw = 90 - 4 * m;

    EXPECT_EQ (editor.getCaption().getBounds(), juce::Rectangle<int> (2 * m, m, iw, r));
    // The outer thirds are rounded down and the slider takes the remainder. With an inner width of
    // 74, for example, the sides get 24 each and the slider 26. Its lower edge lies 2 * m above
    // the bottom of the editor.
    EXPECT_EQ (editor.getSlider().getBounds(),
               juce::Rectangle<int> (2 * m + iw / 3, m + r, iw - 2 * (iw / 3), 260 - m - 2 * m - r));

    editor.setSize (4, 3);
    EXPECT_GE (editor.getSlider().getWidth(), 0);
    EXPECT_GE (editor.getSlider().getHeight(), 0);
}

TEST_F (PresetInfo, SnapshotsOfTheNameAndVolumeEditorsInBothThemes)
{
    for (const bool dark : { false, true })
    {
        kz::test::ScopedTheme themeInUse (dark);
        const juce::String suffix = dark ? "dark" : "standard";
        auto pedal = EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);
        kz::test::TestWindow window (760, 320);
        PlimPresetInfoEditor info (nullptr, pedal->device.get());
        info.createContent();
        window.addAndMakeVisible (info);
        info.setBounds (10, 10, 560, PlimPresetInfoEditor::getPreferredHeight());
        info.setCellLabel (pedal->device->getCellLabel (4));
        info.setPatchName ("CrunchLead", juce::dontSendNotification);
        info.setDescription ("Warm crunch for the verses; step on the second switch for the solo boost.");

        // Gets no cell label, unlike the editor above, so that the save button is pictured in
        // place of the badge label.
        PlimPresetInfoEditor extra (nullptr, pedal->device.get());
        extra.createContent();
        window.addAndMakeVisible (extra);
        // Placed ten pixels below the first editor, so that the two do not overlap in the picture
        // of the whole window.
        extra.setBounds (10, 20 + info.getHeight(), 560, PlimPresetInfoEditor::getPreferredHeight());
        extra.setPatchName ("Empty", juce::dontSendNotification);

        PlimPresetVolumeEditor volume (nullptr, pedal->device.get());
        volume.createContent();
        window.addAndMakeVisible (volume);
        volume.setBounds (600, 10, 138, 280);
        volume.setVolume (100);
        kz::test::pump (100);

        // The theme's name is part of the file name, so the second pass does not overwrite the
        // pictures of the first. Only the existence of the files is checked; they are not compared
        // with earlier ones.
        EXPECT_TRUE (kz::test::saveSnapshot (info, "preset-info-" + suffix).existsAsFile());
        EXPECT_TRUE (kz::test::saveSnapshot (extra, "preset-info-extra-cell-" + suffix).existsAsFile());
        EXPECT_TRUE (kz::test::saveSnapshot (volume, "preset-volume-" + suffix).existsAsFile());

        // The panel is painted in the theme's colours, never the magenta of an unknown colour.
        const auto image = window.createComponentSnapshot (window.getLocalBounds());
        EXPECT_EQ (kz::test::countMagenta (image), 0) << suffix;
    }
}
