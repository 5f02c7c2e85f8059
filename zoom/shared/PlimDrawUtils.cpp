/*
 * Builds note symbols as vector paths, fits pictures into areas and picks panel and indicator
 * colours. createNotePath assembles a head, a stem and flags in one fixed frame and hands the
 * result to the caller's drawable. Both fitted drawing functions take their target from
 * getFittedArea and draw nothing when it is empty. The indicator colours depend on one
 * process-wide atomic flag.
 */
#include "zoom/shared/PlimDrawUtils.h"

#include "cmn/ui/BaseLookAndFeel.h"

#include <atomic>

namespace
{
// The head spans x 0 to 9.31 (1.33 * 7) and y 29 to 36, so a stem drawn down to y 31 runs into it.
void addNoteHead (juce::Path& path)
{
    const float x0 = 0.0f, y0 = 29.0f, s = 7.0f;
    path.startNewSubPath (x0, y0 + 0.66f * s);
    path.cubicTo (x0, y0 + 0.83f * s, x0 + 0.166f * s, y0 + s, x0 + 0.33f * s, y0 + s);
    path.cubicTo (x0 + 0.83f * s, y0 + s, x0 + 1.33f * s, y0 + 0.66f * s, x0 + 1.33f * s, y0 + 0.33f * s);
    path.cubicTo (x0 + 1.33f * s, y0 + 0.166f * s, x0 + 1.16f * s, y0, x0 + s, y0);
    path.cubicTo (x0 + 0.5f * s, y0, x0, y0 + 0.33f * s, x0, y0 + 0.66f * s);
    path.closeSubPath();
}

/** One flag hanging from the stem: it starts at its lower tip and rises about 2.27 sizes above the anchor. */
void addFlag (juce::Path& path, float x, float y, float s)
{
    path.startNewSubPath (x + 0.64375f * s, y - 0.00625f * s);
    path.cubicTo (x + 0.6f * s, y - 0.6f * s, x + 0.4f * s, y - 1.1f * s, x + 0.06f * s, y - 1.45f * s);
    path.lineTo (x + 0.06f * s, y - 2.27f * s);
    path.lineTo (x + 0.2f * s, y - 2.27f * s);
    path.cubicTo (x + 0.3f * s, y - 1.7f * s, x + 0.78f * s, y - 1.2f * s, x + 0.64375f * s, y - 0.00625f * s);
    path.closeSubPath();
}
} // namespace

void PlimDrawUtils::createNotePath (juce::DrawablePath& drawable, int noteDivision, juce::Colour colour,
                                    float thickness)
{
    juce::Path path;

    // Quarter notes and shorter: the stem is a filled rectangle, since this branch has no outline
    // that could make a bare line visible.
    if (noteDivision > 2)
    {
        path.addRectangle (8.5f, 0.0f, 1.0f, 31.0f);

        const float anchors[] = { 16.0f, 22.0f, 28.0f, 34.0f };
        const int limits[] = { 7, 15, 31, 63 };

        // Each limit passed adds one flag: 4 passes none, 16 passes 7 and 15 and gets two, 64
        // passes all and gets four.
        for (int i = 0; i < 4; ++i)
            if (noteDivision > limits[i])
                addFlag (path, 9.0f, anchors[i], 8.0f);

        addNoteHead (path);
        drawable.setPath (path);
        drawable.setFill (colour);
        // Clears an outline left by an earlier call for a half or whole note.
        drawable.setStrokeFill (juce::Colours::transparentBlack);
        drawable.setStrokeThickness (0.0f);
        return;
    }

    // A half note's stem can be a bare line because it is stroked; a whole note skips it and keeps
    // only the head.
    if (noteDivision == 2)
    {
        path.startNewSubPath (9.0f, 0.0f);
        path.lineTo (9.0f, 31.0f);
        path.closeSubPath();
    }

    addNoteHead (path);
    drawable.setPath (path);
    drawable.setFill (juce::Colours::transparentBlack);
    drawable.setStrokeFill (colour);
    drawable.setStrokeThickness (thickness);
}

juce::Rectangle<float> PlimDrawUtils::getFittedArea (float sourceWidth, float sourceHeight, juce::Rectangle<int> area)
{
    // The negated comparisons also reject a NaN size.
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || ! (sourceWidth > 0.0f) || ! (sourceHeight > 0.0f))
        return {};

    const auto areaWidth = (float)area.getWidth();
    const auto areaHeight = (float)area.getHeight();
    // Fits the height first, then falls back to the width: a 200 x 100 source in a 100 x 100 area
    // starts 200 wide, is cut to 100 x 50 and lies 25 below the top.
    auto w = sourceWidth * areaHeight / sourceHeight;
    auto h = areaHeight;

    if (areaWidth < w)
    {
        w = areaWidth;
        h = sourceHeight * areaWidth / sourceWidth;
    }

    return { (float)area.getX() + (areaWidth - w) / 2.0f, (float)area.getY() + (areaHeight - h) / 2.0f, w, h };
}

void PlimDrawUtils::drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid())
        return;

    const auto target = getFittedArea ((float)image.getWidth(), (float)image.getHeight(), area);

    if (target.isEmpty())
        return;

    g.drawImage (image, juce::roundToInt (target.getX()), juce::roundToInt (target.getY()),
                 juce::roundToInt (target.getWidth()), juce::roundToInt (target.getHeight()), 0, 0, image.getWidth(),
                 image.getHeight());
}

void PlimDrawUtils::drawDrawableFitted (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<int> area,
                                        float opacity)
{
    if (drawable == nullptr)
        return;

    const auto target = getFittedArea ((float)drawable->getWidth(), (float)drawable->getHeight(), area);

    if (target.isEmpty())
        return;

    // The target already has the source's proportions, so stretching to it does not distort.
    drawable->drawWithin (g, target, juce::RectanglePlacement::stretchToFit, opacity);
}

juce::Colour PlimDrawUtils::getPanelColour (juce::LookAndFeel& lookAndFeel)
{
    if (auto* theme = dynamic_cast<cmn::BaseLookAndFeel*> (&lookAndFeel))
        return theme->isDarkScheme() ? juce::Colour (0xFF7D848C) : theme->windowBackgroundColour;

    // A look-and-feel that is not one of our themes: the light theme's window background.
    return juce::Colour (0xFFF2F2F2);
}

juce::Colour PlimDrawUtils::getDarkPanelColour() { return juce::Colour (0xFF121519); }

namespace
{
// Until the application reads the setting, its default (warm) applies.
std::atomic<bool> warmIndicators{ true };
} // namespace

void PlimDrawUtils::setWarmIndicators (bool warm) noexcept { warmIndicators.store (warm); }

void PlimDrawUtils::getIndicatorColours (juce::Colour& bright, juce::Colour& dim)
{
    // Read once, so that a change from another thread cannot mix a warm colour with a cool one.
    const auto warm = warmIndicators.load();

    bright = juce::Colour (warm ? 0xFFEEE8AAu : 0xFFE5F9FFu);
    dim = juce::Colour (warm ? 0xFFBDB76Bu : 0xFFB4CDD4u);
}
