/*
 * Shows a tempo value as a note symbol with a suffix, as "Sync" or as a plain number. The label's
 * text is read as an integer; values from firstValue on index the code list, and those outside it
 * are drawn as numbers by the base class. A code packs note division, triplet or dotted mark and
 * multiplier, and decode is the one place that unpacks it for the name, division and suffix
 * methods. The note shapes are built once in the constructor and reused for each drawing.
 */
#include "zoom/editors/PlimTempoSliderLabel.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/editors/PlimBaseEditor.h"

namespace
{
// The order is shared with noteShapes: shapeIndex returns a position in this table, and the
// constructor builds the shapes by the same positions.
constexpr int noteDivisions[] = { 1, 2, 4, 8, 16, 32, 64 };

int shapeIndex (int division)
{
    for (int i = 0; i < 7; ++i)
        if (noteDivisions[i] == division)
            return i;

    return -1;
}

juce::String divisionName (int division)
{
    switch (division)
    {
    case 1:
        return "Whole";
    case 2:
        return "Half";
    case 4:
        return "Quarter";
    case 8:
        return "Eighth";
    case 16:
        return "Sixteenth";
    case 32:
        return "ThirtySecond";
    case 64:
        return "SixtyFourth";
    default:
        return {};
    }
}

// The order matters: decode stores remainders and differences of 0, 1 and 2 directly as marks.
enum Mark
{
    noMark,
    triplet,
    dotted
};

/** Division, mark and multiplier (0: none) of a code; false for codes without a meaning. */
bool decode (int code, int& division, int& mark, int& multiplier)
{
    // Cleared first, so a decoded code carries a mark or a multiplier but not both.
    multiplier = 0;
    mark = noMark;

    if (code >= 2 && code <= 13)
    {
        // Each division takes three codes in a row: plain, triplet, dotted. Code 7 gives 5 / 3 = 1
        // and 5 % 3 = 2, a dotted sixteenth.
        static constexpr int divisions[] = { 32, 16, 8, 4 };
        division = divisions[(code - 2) / 3];
        mark = (code - 2) % 3;
        return true;
    }

    if (code >= 15 && code <= 113)
    {
        // Codes 15 to 113 are quarters times 1 to 99; code 16 is x2.
        division = 4;
        multiplier = code - 14;
        return true;
    }

    if (code >= 115 && code <= 117)
    {
        division = 2;
        mark = code - 115;
        return true;
    }

    if (code >= 119 && code <= 217)
    {
        // The same scheme for halves: 119 is x1 and 217 is x99.
        division = 2;
        multiplier = code - 118;
        return true;
    }

    // The gaps 14, 114 and 118 end here, and so does 1, which callers have to treat as "Sync"
    // before decoding.
    division = 0;
    return false;
}
} // namespace

PlimTempoSliderLabel::PlimTempoSliderLabel (int first, const juce::Array<int>& codeList)
    : firstValue (first),
      codes (codeList)
{
    const auto colour = cmn::getDefaultTheme().textColour;
    const auto size = (float)PlimLayout::rnd (1.7f * (float)PlimLayout::fontHeight()) / 20.0f;

    for (int i = 0; i < 7; ++i)
    {
        noteShapes[(size_t)i] = std::make_unique<juce::DrawablePath>();
        PlimDrawUtils::createNotePath (*noteShapes[(size_t)i], noteDivisions[i], colour, size);
    }
}

PlimTempoSliderLabel::~PlimTempoSliderLabel() = default;

// A code's position in the list decides which value shows it, so reordering a list changes the
// meaning of stored values. An unknown kind gives an empty list, which leaves all values as
// numbers.
juce::Array<int> PlimTempoSliderLabel::getCodesForTempoKind (int tempoKind)
{
    juce::Array<int> list;
    int lastMultiple = 0;

    switch (tempoKind)
    {
    case 2:
        list = { 2, 5, 12, 7, 8, 116, 10, 11, 13, 16 };
        return list;
    case 4:
        list = { 5, 12, 7, 8, 116, 10, 11, 13, 16, 17, 18 };
        return list;
    case 7:
        list = { 1 };
        return list;
    case 8:
        list = { 5, 12, 7, 8, 116, 10, 11, 13 };
        lastMultiple = 22;
        break;
    case 12:
        list = { 5, 12, 7, 8, 116, 10, 11, 13 };
        lastMultiple = 26;
        break;
    case 16:
        list = { 5, 12, 7, 8, 116, 10, 11, 13 };
        lastMultiple = 30;
        break;
    case 20:
        list = { 2, 5, 12, 7, 8, 116, 10, 11, 13 };
        lastMultiple = 34;
        break;
    case 81:
        list = { 2, 5, 12, 7, 8, 116, 10, 11, 13 };
        lastMultiple = 22;
        break;
    default:
        return {};
    }

    // Adds the quarter multiples from x2 up. A last code of 22 ends at x8, so kind 8 gets 8 + 7 =
    // 15 codes.
    for (int code = 16; code <= lastMultiple; ++code)
        list.add (code);

    return list;
}

// The codes take the top codeCount displayed values: a displayed maximum of 100 with 10 codes
// gives 91, so 91 to 100 show codes.
int PlimTempoSliderLabel::getFirstTempoValue (int maxRaw, double step, double displayOffset, int codeCount)
{
    const auto displayedMax = PlimLayout::rnd ((float)((double)maxRaw * step + displayOffset));
    return displayedMax - codeCount + 1;
}

juce::String PlimTempoSliderLabel::getCodeName (int code)
{
    if (code == 1)
        return "Sync";

    int division, mark, multiplier;

    if (! decode (code, division, mark, multiplier))
        return {};

    auto name = divisionName (division);

    if (multiplier > 0)
        return name + " x" + juce::String (multiplier);

    // Code 116 becomes "Half-tri" and code 7 "Sixteenth-point".
    return name + (mark == dotted ? "-point" : mark == triplet ? "-tri" : "");
}

int PlimTempoSliderLabel::getCodeDivision (int code)
{
    int division, mark, multiplier;
    return decode (code, division, mark, multiplier) ? division : 0;
}

juce::String PlimTempoSliderLabel::getCodeSuffix (int code)
{
    int division, mark, multiplier;

    if (! decode (code, division, mark, multiplier))
        return {};

    juce::String text = mark == dotted ? "." : mark == triplet ? " 3" : "";

    if (multiplier > 0)
        text << " x" << multiplier;

    return text;
}

int PlimTempoSliderLabel::getShownCode() const
{
    // With firstValue 91 and ten codes, the text "93" picks codes[2]. The result 0 has no name,
    // which makes getTempoText fall back to the number.
    const int index = getText().getIntValue();

    if (index >= firstValue && index < firstValue + codes.size())
        return codes[index - firstValue];

    return 0;
}

juce::String PlimTempoSliderLabel::getTempoText() const
{
    const auto name = getCodeName (getShownCode());
    return name.isNotEmpty() ? name : juce::String (getText().getIntValue());
}

void PlimTempoSliderLabel::drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maxLines)
{
    const int index = getText().getIntValue();

    if (index < firstValue || index >= firstValue + codes.size())
    {
        SPPlimParamNumControlLabel::drawLabelText (g, area, maxLines);
        return;
    }

    const int code = codes[index - firstValue];

    if (code == 1)
    {
        g.drawFittedText ("Sync", area, getJustificationType(), 1, getMinimumHorizontalScale());
        return;
    }

    const int shape = shapeIndex (getCodeDivision (code));

    // A listed code without a meaning has division 0 and so no shape; leaving here also keeps -1
    // from being used as an index.
    if (shape < 0)
        return;

    auto x = (float)area.getX(), y = (float)area.getY(), w = (float)area.getWidth(), h = (float)area.getHeight();
    // The left gap is a quarter of the height, limited to the width so that w cannot drop below
    // zero in a narrow area.
    auto s = juce::jmin (w, h / 4.0f);
    x += s;
    w -= s;

    auto& note = *noteShapes[(size_t)shape];
    const auto shapeBounds = note.getDrawableBounds();
    const auto boxHeight = juce::jmax (0.0f, 0.6f * h);
    // The width follows the shape's own proportions: at h = 20, a 6 x 20 shape gets a box 3.6 wide
    // and 12 high. The height test avoids a division by zero, and stretching distorts the note
    // only when w cuts the box short.
    const auto boxWidth =
        shapeBounds.getHeight() > 0.0f
            ? juce::jmax (0.0f, juce::jmin (w, 0.6f * h * shapeBounds.getWidth() / shapeBounds.getHeight()))
            : 0.0f;
    note.drawWithin (g, { x, y + h / 5.0f, boxWidth, boxHeight }, juce::RectanglePlacement::stretchToFit, 1.0f);

    s = juce::jmin (w, h / 4.0f);
    x += s;
    w -= s;

    const auto text = getCodeSuffix (code);

    if (text.isNotEmpty())
        g.drawFittedText (text, juce::Rectangle<float> (x, y, w, h).toNearestInt(), getJustificationType(), 1,
                          getMinimumHorizontalScale());
}
