/*
 * Checks the label that shows a parameter's number, or a note length when the value falls in the
 * tempo range at the top of the scale. A list of codes is chosen by tempo kind, the first tempo
 * value is worked out from the displayed maximum and the list's size, and a value's distance from
 * it selects the code. The tests cover the tables, the arithmetic and the lookup, then compare
 * rendered pixels to see that notes replace digits until the label is edited.
 */
#include "EditorsTestSupport.h"
#include "zoom/editors/PlimTempoSliderLabel.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** The label of a delay time of tempo kind 2: raw maximum 2019, step 1, display offset 1. */
struct DelayLabel : StandardTheme
{
    DelayLabel()
    {
        label.setSize (60, 30);
        label.setJustificationType (juce::Justification::centred);
    }

    // The order of these three members matters: first needs the number of codes, and the label is
    // built from both.
    const juce::Array<int> codes = PlimTempoSliderLabel::getCodesForTempoKind (2);
    // The displayed maximum is 2019 x 1 + 1 = 2020. With ten codes the last ten values are tempo
    // values, so the first is 2020 - 10 + 1 = 2011.
    const int first = PlimTempoSliderLabel::getFirstTempoValue (2019, 1.0, 1.0, codes.size());
    PlimTempoSliderLabel label{ first, codes };

    // Leaves the label showing the given text, so a later step that depends on the text has to set
    // it again.
    juce::Image render (const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        return label.createComponentSnapshot (label.getLocalBounds());
    }
};

// Counts the pixels of the area that differ from the background at all, so faint smoothed edges
// count as ink too.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += image.getPixelAt (x, y) != background ? 1 : 0;
    return ink;
}
} // namespace

TEST (TempoSliderLabel, DelayTimeValuesAboveTheFirstTempoValueAreNoteNames)
{
    DelayLabel d;
    ASSERT_EQ (d.first, 2011);

    struct Case
    {
        const char* text;
        int code;
        const char* name;
    };

    // The distance from 2011 is the index into the codes: 2013 is index 2 and gives code 12, 2020
    // is index 9 and gives code 16. The list is not in code order, as 116 at index 5 comes before
    // 13 at index 8. 2010 and 2021 lie just outside the range on either side and stay numbers.
    for (const auto& c :
         { Case{ "2010", 0, "2010" }, Case{ "2011", 2, "ThirtySecond" }, Case{ "2013", 12, "Quarter-tri" },
           Case{ "2016", 116, "Half-tri" }, Case{ "2019", 13, "Quarter-point" }, Case{ "2020", 16, "Quarter x2" },
           Case{ "2021", 0, "2021" }, Case{ "12", 0, "12" } })
    {
        d.label.setText (c.text, juce::dontSendNotification);
        EXPECT_EQ (d.label.getShownCode(), c.code) << c.text;
        EXPECT_EQ (d.label.getTempoText(), juce::String (c.name)) << c.text;
    }
}

TEST (TempoSliderLabel, CodeTextsMarksAndMultipliers)
{
    struct Case
    {
        int code;
        const char* name;
        const char* suffix;
        int division;
    };

    // Multipliers are offsets into two runs: a quarter's is the code less 14, so 113 is x99, and a
    // half's is the code less 118, so 217 is x99. The codes 14, 114, 118 and 218 border these runs
    // and have no name, suffix or division.
    for (const auto& c :
         { Case{ 1, "Sync", "", 0 }, Case{ 3, "ThirtySecond-tri", " 3", 32 }, Case{ 4, "ThirtySecond-point", ".", 32 },
           Case{ 9, "Eighth-tri", " 3", 8 }, Case{ 11, "Quarter", "", 4 }, Case{ 15, "Quarter x1", " x1", 4 },
           Case{ 113, "Quarter x99", " x99", 4 }, Case{ 115, "Half", "", 2 }, Case{ 117, "Half-point", ".", 2 },
           Case{ 119, "Half x1", " x1", 2 }, Case{ 217, "Half x99", " x99", 2 }, Case{ 14, "", "", 0 },
           Case{ 114, "", "", 0 }, Case{ 118, "", "", 0 }, Case{ 218, "", "", 0 }, Case{ 0, "", "", 0 } })
    {
        EXPECT_EQ (PlimTempoSliderLabel::getCodeName (c.code), juce::String (c.name)) << c.code;
        EXPECT_EQ (PlimTempoSliderLabel::getCodeSuffix (c.code), juce::String (c.suffix)) << c.code;
        EXPECT_EQ (PlimTempoSliderLabel::getCodeDivision (c.code), c.division) << c.code;
    }
}

TEST (TempoSliderLabel, CodeListsPerTempoKind)
{
    struct Case
    {
        int kind, count, firstCode, lastCode;
    };

    // Kinds with no list, such as 0, 3 and -1, give an empty array, and their zero codes here are
    // not compared. For kinds like 8 or 20 the last code is that quarter multiple: 22 - 14 = 8 and
    // 34 - 14 = 20.
    for (const auto& c : { Case{ 2, 10, 2, 16 }, Case{ 4, 11, 5, 18 }, Case{ 7, 1, 1, 1 }, Case{ 8, 15, 5, 22 },
                           Case{ 12, 19, 5, 26 }, Case{ 16, 23, 5, 30 }, Case{ 20, 28, 2, 34 }, Case{ 81, 16, 2, 22 },
                           Case{ 0, 0, 0, 0 }, Case{ 3, 0, 0, 0 }, Case{ -1, 0, 0, 0 } })
    {
        const auto codes = PlimTempoSliderLabel::getCodesForTempoKind (c.kind);
        EXPECT_EQ (codes.size(), c.count) << c.kind;

        if (! codes.isEmpty())
        {
            EXPECT_EQ (codes.getFirst(), c.firstCode) << c.kind;
            EXPECT_EQ (codes.getLast(), c.lastCode) << c.kind;
        }
    }
}

TEST (TempoSliderLabel, SyncOnlyAtTheMaximumOfItsKind)
{
    StandardTheme theme;
    const auto codes = PlimTempoSliderLabel::getCodesForTempoKind (7);
    // With a single code the range is one value wide: 99 - 1 + 1 = 99, so 98 is already a plain
    // number.
    const int first = PlimTempoSliderLabel::getFirstTempoValue (99, 1.0, 0.0, codes.size());
    EXPECT_EQ (first, 99);
    PlimTempoSliderLabel label (first, codes);
    label.setText ("99", juce::dontSendNotification);
    EXPECT_EQ (label.getTempoText(), "Sync");
    label.setText ("98", juce::dontSendNotification);
    EXPECT_EQ (label.getTempoText(), "98");
}

TEST (TempoSliderLabel, FirstTempoValueUsesTheDisplayedMaximum)
{
    // Displayed maximum rnd(max x step + offset): 2 x 0.5 + 0 = 1.0; 5 x 0.5 + 0 = 2.5 rounds to 2 (halves to even).
    EXPECT_EQ (PlimTempoSliderLabel::getFirstTempoValue (2, 0.5, 0.0, 1), 1);
    EXPECT_EQ (PlimTempoSliderLabel::getFirstTempoValue (5, 0.5, 0.0, 1), 2);
    // 3.5 rounds up to 4 because 4 is the even neighbour; together with 2.5 giving 2 this tells
    // rounding to even from rounding halves up or down.
    EXPECT_EQ (PlimTempoSliderLabel::getFirstTempoValue (7, 0.5, 0.0, 1), 4);
}

TEST (TempoSliderLabel, TextThatIsNotANumberReadsZero)
{
    DelayLabel d;
    d.label.setText ("fast", juce::dontSendNotification);
    EXPECT_EQ (d.label.getTempoText(), "0");
    EXPECT_EQ (d.label.getShownCode(), 0);

    // Drawn as a note when 0 lies in the tempo range.
    StandardTheme theme;
    // The range is the single value 0. Unreadable text counts as 0, has distance 0 from the start
    // and so picks code 1.
    PlimTempoSliderLabel syncAtZero (0, { 1 });
    syncAtZero.setText ("fast", juce::dontSendNotification);
    EXPECT_EQ (syncAtZero.getTempoText(), "Sync");
}

TEST (TempoSliderLabel, NotesAreDrawnInPlaceOfTheNumberAndTheNumberComesBackWhileEditing)
{
    DelayLabel d;
    // An empty label gives the plain background colour against which ink is counted.
    const auto background = d.render ("").getPixelAt (30, 15);
    const auto number = d.render ("2010");
    const auto note = d.render ("2011");
    const auto withMultiplier = d.render ("2020");

    // The text area is the label less its border (5 pixels each side): 50 x 28 at x = 5. A note symbol
    // starts a quarter of the height (7 pixels) in, at x = 12, 0.6 of the height high, 0.2 of it down;
    // its mark or multiplier follows a further 7 pixels on.
    const juce::Rectangle<int> symbol (12, 7, 5, 16), after (22, 2, 32, 26);
    EXPECT_GT (inkIn (note, symbol, background), 10);
    EXPECT_EQ (inkIn (note, after, background), 0) << "a plain thirty-second note has no text";
    EXPECT_GT (inkIn (withMultiplier, after, background), 10) << "\" x2\" follows the quarter note";
    // The centred digits reach into the area that a plain note leaves empty, which shows that area
    // can tell the two apart.
    EXPECT_GT (inkIn (number, after, background), 10);

    // A plain label draws the same text as a number, exactly as the tempo label draws a value below
    // the tempo range.
    SPPlimParamNumControlLabel plain;
    plain.setSize (60, 30);
    plain.setJustificationType (juce::Justification::centred);
    plain.setText ("2010", juce::dontSendNotification);
    const auto plainImage = plain.createComponentSnapshot (plain.getLocalBounds());
    // Size, justification and text match those of the tempo label, so a single differing pixel
    // means the number takes another drawing path.
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            differing += plainImage.getPixelAt (x, y) != number.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // While being edited only the outline is painted; the editor shows the number.
    d.label.setText ("2011", juce::dontSendNotification);
    d.label.setEditable (true);
    d.label.showEditor();
    ASSERT_NE (d.label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (d.label.getCurrentTextEditor()->getText(), "2011");
    // True discards what the editor holds, so closing it does not change the label's text.
    d.label.hideEditor (true);
}
