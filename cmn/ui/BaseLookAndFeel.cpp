#include "cmn/ui/BaseLookAndFeel.h"

#include "cmn/ui/StandardLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
    enum class Source
    {
        highlightedText,
        accent,
        text,
        outline,
        editorBackground,
        panel,
        windowBackground,
        progress,
        shadow,
        face,
        border,
        highlight,
        selected,
        transparent, // transparent white
        magenta      // ids nothing in the program is meant to draw with
    };

    struct ColourRule
    {
        int id;
        Source source;
        bool background = false; // transparent for an asking component that is not opaque
        float alpha = 1.0f;      // alpha multiplier on the palette entry
    };

    // Every framework colour id the program's drawing, the framework's own widgets or the
    // framework drawing that still stands in for a family can reach is answered from the palette.
    // Magenta stays only where nothing in the program draws with the id.
    const ColourRule colourRules[] = {
        // Text buttons: the face and caption come from the palette, never from these.
        { 0x1000100, Source::magenta },
        { 0x1000101, Source::magenta },
        { 0x1000102, Source::magenta },
        { 0x1000103, Source::magenta },

        // Text editors
        { 0x1000200, Source::editorBackground, true },
        { 0x1000201, Source::text },
        { 0x1000202, Source::accent },
        { 0x1000203, Source::highlightedText },
        { 0x1000204, Source::text },
        { 0x1000205, Source::outline },
        { 0x1000206, Source::accent },
        { 0x1000207, Source::magenta },

        // Labels: no background or outline of their own; the text in the text colour.
        { 0x1000280, Source::transparent, true },
        { 0x1000281, Source::text },
        { 0x1000282, Source::transparent },

        // Scroll bars: the track is not drawn, the thumb comes from the palette.
        { 0x1000300, Source::transparent, true },
        { 0x1000400, Source::magenta },

        // Lasso: a faint accent fill with an accent frame.
        { 0x1000440, Source::accent, false, 0.2f },
        { 0x1000441, Source::accent },

        // Tree views
        { 0x1000500, Source::transparent, true },
        { 0x1000501, Source::outline },
        { 0x1000502, Source::accent },
        { 0x1000503, Source::highlight },
        { 0x1000504, Source::transparent },
        { 0x1000505, Source::transparent },

        // File lists: selected rows as every selected row, text in the text colour.
        { 0x1000540, Source::selected },
        { 0x1000541, Source::text },
        { 0x1000542, Source::text },

        // Popup menus: the same colours as the menu colours.
        { 0x1000600, Source::text },
        { 0x1000601, Source::text },
        { 0x1000700, Source::windowBackground, true },
        { 0x1000800, Source::text },
        { 0x1000900, Source::highlight },

        // File browser: the path box and the file-name box are an editable combo box and an editor.
        { 0x1000640, Source::editorBackground },
        { 0x1000641, Source::text },
        { 0x1000642, Source::text },
        { 0x1000643, Source::editorBackground },
        { 0x1000644, Source::text },

        { 0x1000850, Source::text }, // file chooser title

        // Combo boxes: the body's colours.
        { 0x1000A00, Source::text },
        { 0x1000B00, Source::face, true },
        { 0x1000C00, Source::border },
        { 0x1000D00, Source::face },
        { 0x1000E00, Source::text },
        { 0x1000F00, Source::accent },

        // Bubbles: as the bubble drawing.
        { 0x1000AF0, Source::windowBackground, true },
        { 0x1000AF1, Source::outline },

        // Sliders
        { 0x1001200, Source::transparent, true },
        { 0x1001300, Source::accent },
        { 0x1001310, Source::outline },
        { 0x1001311, Source::accent },
        { 0x1001312, Source::outline },
        { 0x1001400, Source::text },
        { 0x1001500, Source::transparent },
        { 0x1001600, Source::accent },
        { 0x1001700, Source::outline },

        // Alert windows
        { 0x1001800, Source::windowBackground, true },
        { 0x1001810, Source::text },
        { 0x1001820, Source::outline },

        // Progress bars
        { 0x1001900, Source::editorBackground, true },
        { 0x1001A00, Source::progress },

        // Tooltips
        { 0x1001B00, Source::panel, true },
        { 0x1001C00, Source::text },
        { 0x1001C10, Source::outline },

        { 0x1001F00, Source::accent }, // hyperlinks

        // List boxes
        { 0x1002800, Source::face, true },
        { 0x1002810, Source::outline },
        { 0x1002820, Source::text },

        // Toolbars
        { 0x1003200, Source::panel, true },
        { 0x1003210, Source::outline },
        { 0x1003220, Source::highlight },
        { 0x1003230, Source::selected },
        { 0x1003240, Source::text },
        { 0x1003250, Source::accent },

        // Table headers
        { 0x1003800, Source::text },
        { 0x1003810, Source::windowBackground },
        { 0x1003820, Source::outline },
        { 0x1003830, Source::highlight },

        // Drawable buttons
        { 0x1004010, Source::text },
        { 0x1004011, Source::transparent, true },
        { 0x1004012, Source::magenta },
        { 0x1004013, Source::accent },

        { 0x1004100, Source::face, true }, // search-path list

        // Code editors
        { 0x1004500, Source::editorBackground, true },
        { 0x1004502, Source::accent },
        { 0x1004503, Source::text },
        { 0x1004504, Source::editorBackground },
        { 0x1004505, Source::outline },

        // MIDI keyboards: none is shown.
        { 0x1005000, Source::magenta },
        { 0x1005001, Source::magenta },
        { 0x1005002, Source::magenta },
        { 0x1005003, Source::magenta },
        { 0x1005004, Source::magenta },
        { 0x1005005, Source::magenta },
        { 0x1005006, Source::magenta },
        { 0x1005007, Source::magenta },
        { 0x1005008, Source::magenta },

        // Group boxes
        { 0x1005400, Source::outline },
        { 0x1005410, Source::text },

        // Windows. The title text id stays unset in the framework's table so that the title
        // bar's text contrasts with its background.
        { 0x1005700, Source::windowBackground, true },
        { 0x1005701, Source::magenta },

        // Tabs
        { 0x1005800, Source::panel, true },
        { 0x1005801, Source::outline },
        { 0x1005812, Source::outline },
        { 0x1005813, Source::text },
        { 0x1005814, Source::outline },
        { 0x1005815, Source::text },

        // Toggle buttons: the tick box and caption come from the palette, never from these.
        { 0x1006501, Source::magenta },
        { 0x1006502, Source::magenta },
        { 0x1006503, Source::magenta },

        // Colour selectors: none is shown.
        { 0x1007000, Source::magenta, true },
        { 0x1007001, Source::magenta },

        // Property panels
        { 0x1008300, Source::editorBackground, true },
        { 0x1008301, Source::text },

        // Key-mapping editor
        { 0x100AD00, Source::magenta, true },
        { 0x100AD01, Source::text },

        { 0x100E401, Source::editorBackground, true },
        { 0x100E402, Source::text },
        { 0x100E403, Source::outline },
        { 0x100E801, Source::editorBackground, true },
        { 0x100E803, Source::outline },

        // Side panels
        { 0x100F001, Source::panel },
        { 0x100F002, Source::text },
        { 0x100F003, Source::shadow },
        { 0x100F004, Source::text },
        { 0x100F005, Source::accent },
        { 0x100F006, Source::accent },
    };

    // Framework ids whose widgets the program never shows; the lookup answers them red, and the
    // framework's table is told the same so that its own defaults do not show instead.
    const int unansweredFrameworkIds[] = { 0x1000401, 0x1004000, 0x1004001, 0x1006000,
                                           0x1006001, 0x1006002, 0x1006003, 0x1006004 };

    const juce::Colour transparentWhite (0x00FFFFFFu);
    const juce::Colour magenta (0xFFFF00FFu);
    const juce::Colour red (0xFFFF0000u);

    const ColourRule* findRule (int colourId)
    {
        static const auto sorted = []
        {
            std::vector<ColourRule> rules (std::begin (colourRules), std::end (colourRules));
            std::sort (rules.begin(), rules.end(),
                       [] (const ColourRule& a, const ColourRule& b) { return a.id < b.id; });
            return rules;
        }();

        auto it = std::lower_bound (sorted.begin(), sorted.end(), colourId,
                                    [] (const ColourRule& r, int id) { return r.id < id; });
        return it != sorted.end() && it->id == colourId ? &*it : nullptr;
    }

    juce::Font chooseBaseFont()
    {
        const juce::String preferredFace ("Segoe UI"), preferredStyle ("Regular");
        const float height = 18.0f;

        const auto face = juce::Font::findAllTypefaceNames().contains (preferredFace)
                              ? preferredFace
                              : juce::Font::getDefaultSansSerifFontName();
        const auto style =
            juce::Font::findAllTypefaceStyles (face).contains (preferredStyle) ? preferredStyle : juce::String();

        if (style.isNotEmpty())
            return juce::Font (face, style, height);

        return juce::Font (face, height, juce::Font::plain);
    }

    // Font heights round halves away from zero (22.5 becomes 23).
    float roundedHeight (float h) { return (float)std::round (h); }
} // namespace

//==============================================================================
BaseLookAndFeel::BaseLookAndFeel()
{
    baseFont = chooseBaseFont();
    const auto h = baseFont.getHeight();

    boldFont = baseFont.withStyle (baseFont.getStyleFlags() | juce::Font::bold);
    plainFont = baseFont;
    underlinedFont = baseFont;
    underlinedFont.setUnderline (true);
    smallFont = baseFont.withHeight (roundedHeight (2.0f * h / 3.0f + 1.0f));
    largeFont = baseFont.withHeight (roundedHeight (1.5f * h + 2.0f));
    headingFont = baseFont.withHeight (roundedHeight (1.25f * h));
    boldHeadingFont = headingFont.boldened();

    // juce::roundToInt rounds halves to even: 18 + 0.5 gives 18.
    fontHeightUnit = juce::roundToInt (h + 0.5f);
    letterWidthUnit = juce::roundToInt (baseFont.getStringWidthFloat ("W") + 0.5f);

    fillFrameworkColourTable();
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

//==============================================================================
juce::Colour BaseLookAndFeel::findColour (int colourId, const juce::Component* askingComponent) const
{
    const auto* rule = findRule (colourId);

    if (rule == nullptr)
        return red;

    if (rule->background && askingComponent != nullptr && ! askingComponent->isOpaque())
        return transparentWhite;

    juce::Colour colour;

    switch (rule->source)
    {
    case Source::highlightedText:
        colour = highlightedTextColour;
        break;
    case Source::accent:
        colour = accentColour;
        break;
    case Source::text:
        colour = textColour;
        break;
    case Source::outline:
        colour = outlineColour;
        break;
    case Source::editorBackground:
        colour = editorBackgroundColour;
        break;
    case Source::panel:
        colour = panelColour;
        break;
    case Source::windowBackground:
        colour = windowBackgroundColour;
        break;
    case Source::progress:
        colour = progressColour;
        break;
    case Source::shadow:
        colour = shadowColour;
        break;
    case Source::face:
        colour = faceColour;
        break;
    case Source::border:
        colour = borderColour;
        break;
    case Source::highlight:
        colour = highlightColour;
        break;
    case Source::selected:
        colour = selectedColour;
        break;
    case Source::transparent:
        return transparentWhite;
    case Source::magenta:
        return magenta;
    }

    return rule->alpha != 1.0f ? colour.withMultipliedAlpha (rule->alpha) : colour;
}

juce::Array<int> BaseLookAndFeel::getKnownColourIds()
{
    juce::Array<int> ids;

    for (auto& rule : colourRules)
        ids.add (rule.id);

    return ids;
}

bool BaseLookAndFeel::isBackgroundColourId (int colourId)
{
    const auto* rule = findRule (colourId);
    return rule != nullptr && rule->background;
}

void BaseLookAndFeel::fillFrameworkColourTable()
{
    for (auto& rule : colourRules)
        if (rule.id != juce::DocumentWindow::textColourId)
            setColour (rule.id, findColour (rule.id, nullptr));

    for (auto id : unansweredFrameworkIds)
        setColour (id, red);
}

void BaseLookAndFeel::applyColourScheme()
{
    menuColours.menuBackgroundColour = windowBackgroundColour;
    menuColours.menuHighlightColour = highlightColour;
    menuColours.menuOutlineColour = outlineColour;
    menuColours.menuSeparatorColour = outlineColour;
    menuColours.menuTextColour = textColour;
    menuColours.menuHighlightedTextColour = textColour;
    menuColours.menuHeaderTextColour = textColour;
}

//==============================================================================
void BaseLookAndFeel::drawSpinningWaitAnimation (juce::Graphics& g, const juce::Colour& colour, int x, int y, int w,
                                                 int h)
{
    drawSpinningWaitAnimation (g, colour, x, y, w, h, juce::Time::getMillisecondCounter());
}

void BaseLookAndFeel::drawSpinningWaitAnimation (juce::Graphics& g, juce::Colour colour, int x, int y, int w, int h,
                                                 juce::uint32 timeMs)
{
    const float radius = (float)juce::jmin (w, h) * 0.4f;
    const float thickness = radius * 0.15f;

    juce::Path bar;
    bar.addRoundedRectangle (radius * 0.4f, thickness * -0.5f, radius * 0.6f, thickness, thickness * 0.5f);

    const int step = 12 - (int)((timeMs / 100) % 12);
    const float cx = (float)x + (float)w * 0.5f;
    const float cy = (float)y + (float)h * 0.5f;

    for (int i = 0; i < 12; ++i)
    {
        g.setColour (colour.withMultipliedAlpha ((float)(((i + step) % 12) + 1) / 12.0f));
        g.fillPath (
            bar,
            juce::AffineTransform::rotation ((float)i * juce::MathConstants<float>::pi / 6.0f).translated (cx, cy));
    }
}

juce::Path BaseLookAndFeel::getTickShape (float) { return {}; }
juce::Path BaseLookAndFeel::getCrossShape (float) { return {}; }

std::unique_ptr<juce::DropShadower> BaseLookAndFeel::createDropShadowerForComponent (juce::Component&)
{
    return std::make_unique<juce::DropShadower> (juce::DropShadow (shadowColour, 10, { 0, 2 }));
}

//==============================================================================
BaseLookAndFeel& getDefaultTheme()
{
    if (auto* theme = dynamic_cast<BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return *theme;

    jassertfalse;
    static StandardLookAndFeel fallback;
    return fallback;
}
} // namespace cmn
