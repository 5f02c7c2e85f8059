/*
 * Draws each id from svgResourceIds() off and on, once per theme, and checks the result by
 * counting loaded drawables and changed pixels. The gallery loads its drawables in the
 * constructor, while the matching theme is the default look and feel; paint only draws what was
 * stored. The test repeats the grid arithmetic of paint to find each cell in the snapshot, so a
 * change of layout has to be made in both places. The themes are held by plain pointer and must
 * outlive the gallery.
 */
#include "cmn/core/BinResManager.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "ResourceTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Every SVG icon as a button shows it, off and on, in one theme per band. */
class IconGallery : public juce::Component
{
public:
    static constexpr int columns = 10, cell = 76, icon = 28, label = 14;

    IconGallery (cmn::BaseLookAndFeel& lightTheme, cmn::BaseLookAndFeel& darkTheme)
    {
        for (auto* theme : { &lightTheme, &darkTheme })
        {
            Band band;
            band.theme = theme;
            // The colours below are read through getDefaultTheme(), so the theme becomes the
            // default before its band loads an icon.
            juce::LookAndFeel::setDefaultLookAndFeel (theme);

            for (int id : kz::test::svgResourceIds())
            {
                std::unique_ptr<juce::Drawable> d[8];
                cmn::BinResManager::getButtonDrawables (id, cmn::getDefaultTheme().textColour,
                                                        cmn::getDefaultTheme().accentColour, d[0], d[1], d[2], d[3],
                                                        d[4], d[5], d[6], d[7], 1.0f, false);
                // Only slots 0 and 4 are kept, as the off and on pictures; the other six are
                // destroyed with the array each round.
                band.icons.push_back ({ id, std::move (d[0]), std::move (d[4]) });
            }

            bands.push_back (std::move (band));
        }

        // Null returns JUCE to its own default, so the last theme does not stay in force after
        // construction.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Rounds up to whole rows: 97 ids give (97 + 9) / 10 = 10 rows, so the component is 760 by
        // 1520.
        const auto rows = ((int)bands[0].icons.size() + columns - 1) / columns;
        setSize (columns * cell, 2 * rows * cell);
    }

    int countDrawn() const
    {
        int n = 0;
        // An entry counts only when both its states loaded, so a complete gallery gives 2 * 97 =
        // 194.
        for (const auto& band : bands)
            for (const auto& entry : band.icons)
                n += entry.normal != nullptr && entry.on != nullptr ? 1 : 0;
        return n;
    }

    void paint (juce::Graphics& g) override
    {
        const auto bandHeight = getHeight() / 2;

        for (size_t b = 0; b < bands.size(); ++b)
        {
            const auto& band = bands[b];
            const auto top = (int)b * bandHeight;
            g.setColour (band.theme->windowBackgroundColour);
            g.fillRect (0, top, getWidth(), bandHeight);

            for (size_t i = 0; i < band.icons.size(); ++i)
            {
                const auto& entry = band.icons[i];
                // Index 13, for example, lands in column 3 of row 1, at x 228 and 76 below the
                // band's top.
                const juce::Rectangle<int> area ((int)(i % columns) * cell, top + (int)(i / columns) * cell, cell,
                                                 cell);
                g.setColour (band.theme->textColour.withAlpha (0.6f));
                g.setFont (11.0f);
                g.drawText (juce::String (entry.id), area.withHeight (label), juce::Justification::centred);

                // Below the label 70 by 56 pixels remain. Each state gets a strip 32 wide, at the
                // left or right end, which shrinks to 28 by 52 for the icon.
                const auto row = area.withTrimmedTop (label).reduced (3);
                if (entry.normal != nullptr)
                    entry.normal->drawWithin (g, row.withWidth (icon + 4).toFloat().reduced (2.0f),
                                              juce::RectanglePlacement::centred, 1.0f);
                if (entry.on != nullptr)
                    entry.on->drawWithin (g, row.withTrimmedLeft (row.getWidth() - icon - 4).toFloat().reduced (2.0f),
                                          juce::RectanglePlacement::centred, 1.0f);
            }
        }
    }

private:
    struct Entry
    {
        int id;
        std::unique_ptr<juce::Drawable> normal, on;
    };

    struct Band
    {
        cmn::BaseLookAndFeel* theme = nullptr;
        std::vector<Entry> icons;
    };

    std::vector<Band> bands;
};
} // namespace

TEST (IconGallery, EverySvgIconRecolouredInBothThemes)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;
    IconGallery gallery (light, dark);

    EXPECT_EQ (gallery.countDrawn(), 2 * (int)kz::test::svgResourceIds().size());

    const auto file = kz::test::saveSnapshot (gallery, "icon-gallery");
    EXPECT_TRUE (file.existsAsFile());

    // Each icon except the blank ones leaves ink in its cell.
    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds());
    const auto ids = kz::test::svgResourceIds();
    // The loop looks only at the upper half of the image, which is the light band, so one
    // background colour is enough.
    const auto background = light.windowBackgroundColour;

    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Starts below the label, since the id's text would otherwise count as ink even for a
        // blank icon.
        const juce::Rectangle<int> iconArea ((int)(i % IconGallery::columns) * IconGallery::cell,
                                             (int)(i / IconGallery::columns) * IconGallery::cell + IconGallery::label,
                                             IconGallery::cell, IconGallery::cell - IconGallery::label);
        int ink = 0;
        for (int y = iconArea.getY(); y < iconArea.getBottom(); ++y)
            for (int x = iconArea.getX(); x < iconArea.getRight(); ++x)
                ink += image.getPixelAt (x, y) != background ? 1 : 0;

        // Ids 1 and 9 must leave all 76 * 62 = 4712 pixels untouched; the others must change more
        // than 40, counting both states together.
        if (ids[i] == 1 || ids[i] == 9)
            EXPECT_EQ (ink, 0) << "blank icon " << ids[i];
        else
            EXPECT_GT (ink, 40) << "icon " << ids[i];
    }
}
