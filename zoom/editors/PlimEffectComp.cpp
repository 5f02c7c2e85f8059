/*
 * Draws one effect block and keeps its state for the chain, the palette and plain display. The
 * effect record answers whether the block is loaded, off or lit, and the paint methods turn those
 * answers into colours, mark and warnings. resized computes the content area first; painting then
 * goes from background to title, picture and status, and the status step also records where the
 * on/off mark can be clicked. Outside plain mode an overlay child lies on top. All blocks share
 * one counted set of pictures.
 */
#include "zoom/editors/PlimEffectComp.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimEffectOverlay.h"
#include "zoom/editors/PlimEffectsChain.h"
#include "zoom/editors/PlimEffectsHost.h"
#include "zoom/editors/PlimEffectsListEditor.h"

namespace
{
/** The pictures every block draws with, loaded with the first living block and freed with the last. */
struct SharedPictures
{
    int living = 0;
    juce::Image offMark, onMark;
    std::unique_ptr<juce::Drawable> warning;

    void acquire()
    {
        // The count rises on every call, but only the caller that finds it at 0 goes on to load.
        if (living++ > 0)
            return;

        cmn::BinResManager::getImage (offMark, 55);
        cmn::BinResManager::getImage (onMark, 56);
        warning = cmn::BinResManager::getDrawable (156, 1.0f);
    }

    void release()
    {
        // The last block frees the pictures here, while JUCE is still running, rather than leaving
        // them to the static's destruction at exit.
        if (--living > 0)
            return;

        offMark = {};
        onMark = {};
        warning.reset();
    }
};

SharedPictures& shared()
{
    static SharedPictures pictures;
    return pictures;
}

const char* const limitTitle = "PROCESSING LIMIT!";
const char* const limitHint = "Change or remove the effect";
const char* const notLoadedTitle = "EFFECT NOT LOADED!";
const char* const notLoadedHint = "Change or load the effect";
} // namespace

PlimEffectComp::PlimEffectComp (std::shared_ptr<PlimEffectInfo> effectToShow)
    : juce::Button (juce::String()),
      effect (std::move (effectToShow))
{
    shared().acquire();
    // A borrowed pointer. It stays valid because this block is counted from acquire until its own
    // destructor calls release.
    warningDrawable = shared().warning.get();
    setTooltip (effect != nullptr ? effect->getDescription() : juce::String());
    setWantsKeyboardFocus (false);
}

PlimEffectComp::~PlimEffectComp()
{
    // The overlay is a child of this block, so it goes while the block is still whole and before
    // the shared pictures may be freed.
    overlay.reset();
    shared().release();
}

int PlimEffectComp::getBlockLayoutOf (const PlimEffectFactory*) noexcept { return pictureAndName; }

int PlimEffectComp::getNumLivingBlocks() noexcept { return shared().living; }

// One picture answers for the set, as acquire and release handle them together.
bool PlimEffectComp::areSharedImagesLoaded() noexcept { return shared().offMark.isValid(); }

//==============================================================================
void PlimEffectComp::setEditingMode (int mode)
{
    if (mode == editingMode)
        return;

    editingMode = mode;
    repaint();

    if (mode == plainMode)
    {
        overlay.reset();
    }
    else if (overlay == nullptr)
    {
        // Made only when there is none: a change between chain and palette mode keeps the existing
        // overlay.
        overlay = std::make_unique<PlimEffectOverlay>();
        overlay->setTooltip (getTooltip());
        addAndMakeVisible (*overlay);
        overlay->toFront (false);
        // JUCE calls this when a parent changes size, not when a child is added, so the first
        // layout of the overlay is asked for by hand.
        overlay->parentSizeChanged();
    }

    resized();
}

void PlimEffectComp::setLayoutMode (int mode)
{
    if (mode == layoutMode)
        return;

    layoutMode = mode;
    repaint();
    resized();
}

bool PlimEffectComp::getLayoutSizes (int depth, bool vertical, int& minimum, int& maximum, int& preferred)
{
    // A two-slot effect at depth 100 is 200 wide in a horizontal chain; a vertical one gives 100
    // whatever the slot count.
    const int size = vertical ? depth : depth * getSlotWidth();
    minimum = maximum = preferred = size;
    return true;
}

int PlimEffectComp::getContentMargin() const { return juce::roundToInt (getHeight() * 0.08); }

int PlimEffectComp::getSlotWidth() const { return effect != nullptr ? effect->getDisplaySlots() : 1; }

bool PlimEffectComp::isEffectLoaded() const
{
    if (effect == nullptr)
        return false;

    // The slot flag is the pedal's mark of an effect over its processing limit.
    return ! effect->getSlotFlag() && effect->isInstalled();
}

bool PlimEffectComp::isEffectOff() const
{
    // No effect counts as off and, in isEffectLoaded, as not loaded; the warning texts still stay
    // empty for it.
    if (effect == nullptr)
        return true;

    // Where the device does the switching, its state decides alone; the record's own on value and
    // the always-on flag are not looked at.
    if (effect->isDeviceSwitched())
        return ! effect->isDeviceOn();

    // An effect with id 0 does not count as off here, and paintStatus gives it no mark.
    return ! (effect->isAlwaysOn() || effect->getId() == 0 || effect->getOn() != 0);
}

bool PlimEffectComp::isLit() const
{
    // A drag image is drawn lit even when its effect is off or not loaded.
    if (dragImage)
        return true;

    return effect != nullptr && isEffectLoaded() && ! isEffectOff();
}

// JUCE's isEnabled already takes the parents into account, so a disabled chain or palette dims its
// titles too.
bool PlimEffectComp::isEnabledWithParents() const { return isEnabled(); }

void PlimEffectComp::setEffectInfo (std::shared_ptr<PlimEffectInfo> newEffect)
{
    // Only the record and tooltip change. The picture stays until setPicture is called, and the
    // bounds stay until the owner lays the block out again.
    effect = std::move (newEffect);
    setTooltip (effect != nullptr ? effect->getDescription() : juce::String());

    // The overlay holds its own tooltip text, which would otherwise go on describing the previous
    // effect.
    if (overlay != nullptr)
        overlay->setTooltip (getTooltip());

    repaint();
}

int PlimEffectComp::getEffectId() const { return effect != nullptr ? effect->getId() : 0; }

bool PlimEffectComp::isFavourite() const { return effect != nullptr && effect->getRank() > 0; }

void PlimEffectComp::setPicture (const juce::Image& image)
{
    picture = image;
    repaint();
}

PlimEffectsHost* PlimEffectComp::findEditorManager() const
{
    // Climbs from the direct parent upwards, so the nearest host wins; a block without a parent
    // gets null.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* host = dynamic_cast<PlimEffectsHost*> (p))
            return host;

    return nullptr;
}

PlimEffectsChain* PlimEffectComp::findEffectsChain() const
{
    // Looks no further than the direct parent: a block nested deeper inside a chain gets null.
    return dynamic_cast<PlimEffectsChain*> (getParentComponent());
}

PlimEffectsListEditor* PlimEffectComp::findEffectsListEditor() const
{
    return findParentComponentOfClass<PlimEffectsListEditor>();
}

void PlimEffectComp::refreshOverlay()
{
    if (overlay == nullptr)
        return;

    overlay->parentSizeChanged();
    // Asks for the real mouse position, children included, instead of relying on enter and exit
    // events that a layout change may not have sent.
    overlay->setHovered (overlay->isMouseOver (true));
    overlay->repaint();
}

juce::String PlimEffectComp::getWarningTitle() const
{
    if (effect == nullptr || isEffectLoaded())
        return {};

    juce::String title;
    if (effect->getSlotFlag())
        title << limitTitle;
    if (! effect->isInstalled())
        title << notLoadedTitle;
    return title;
}

juce::String PlimEffectComp::getWarningHint() const
{
    if (effect == nullptr || isEffectLoaded())
        return {};

    juce::String hint;
    // Tests the same conditions in the same order as getWarningTitle, so that hint and title
    // match; change both together.
    if (effect->getSlotFlag())
        hint << limitHint;
    if (! effect->isInstalled())
        hint << notLoadedHint;
    return hint;
}

//==============================================================================
void PlimEffectComp::resized()
{
    if (layoutMode == nameOnly)
    {
        // An empty area makes paintButton skip the picture, and gives the title an indent of 0.
        contentArea = {};
    }
    else
    {
        const int m = getContentMargin();
        // At height 100 the margin is 8, and the picture area is 55 high with a name below it or
        // 84 on its own.
        const int h = layoutMode == pictureAndName ? juce::roundToInt (getHeight() * 0.55) : getHeight() - 2 * m;
        contentArea = { m, m, getWidth() - 2 * m, h };
    }

    contentAreaChanged (contentArea);
}

void PlimEffectComp::contentAreaChanged (juce::Rectangle<int>) {}

void PlimEffectComp::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (paintsBackground)
        paintBackground (g, getWidth(), getHeight(), over, down);

    if (layoutMode != pictureOnly && effect != nullptr)
    {
        const int indent = contentArea.getX();
        int y = indent;
        int h = getHeight() - 2 * indent;

        if (layoutMode == pictureAndName)
        {
            // At height 100 the picture area ends at 63, so the name starts at 67 and has 84 - 55
            // = 29 pixels.
            y = contentArea.getBottom() + indent / 2;
            h -= contentArea.getHeight();
        }

        paintTitle (g, indent, y, getWidth() - 2 * indent, h, effect->getName());
    }

    if (! contentArea.isEmpty())
    {
        // Restores the origin at the end of this block, because paintStatus works in block
        // coordinates.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (contentArea.getX(), 0);
        paintContent (g, contentArea.getWidth(), contentArea.getHeight(), over, down);
    }

    paintStatus (g, contentArea.getWidth(), contentArea.getHeight(), over, down);
}

void PlimEffectComp::paintBackground (juce::Graphics& g, int width, int height, bool, bool)
{
    auto& theme = cmn::getDefaultTheme();
    // Asked again with children included: the overlay covers the block and takes the mouse, so the
    // button's own hover flag is no guide.
    const bool mouseOver = isMouseOver (true);

    if (inChainLook())
    {
        // In the chain the toggle state means selected. The tint is about 45 % opaque and lets the
        // chain's background through.
        if (getToggleState())
            g.fillAll (theme.accentColour.withAlpha ((juce::uint8)0x73));

        if (mouseOver)
        {
            g.setColour (theme.accentColour);
            g.drawRect (0, 0, width, height, 1);
        }

        return;
    }

    const auto u = (float)theme.fontHeightUnit;
    // The inset and corner radius follow the theme's font unit; a unit of 20 insets the tile by 6
    // pixels.
    const int k = juce::roundToInt (u * 0.3f);
    juce::Path tile;
    tile.addRoundedRectangle ((float)k, (float)k, (float)juce::jmax (0, width - 2 * k),
                              (float)juce::jmax (0, height - 2 * k), u * 0.3f);
    g.setColour (PlimDrawUtils::getPanelColour (theme).brighter (2.0f));
    g.fillPath (tile);
    g.setColour (PlimDrawUtils::getDarkPanelColour().darker (0.4f));
    g.strokePath (tile, juce::PathStrokeType (2.0f));

    if (mouseOver)
    {
        g.setColour (theme.accentColour);
        g.drawRect (1, 1, width - 2, height - 2, 1);
    }
}

void PlimEffectComp::paintContent (juce::Graphics& g, int w, int h, bool, bool)
{
    auto& theme = cmn::getDefaultTheme();
    // An eighth of the content height, rounded down, borders the picture: a height of 55 gives 6.
    const int q = h / 8;
    juce::Rectangle<int> area;

    if (inChainLook())
    {
        const auto corner = (float)theme.fontHeightUnit * 0.2f;
        juce::Path outer;
        outer.addRoundedRectangle (0.0f, 0.0f, (float)w, (float)h, corner);

        if (isLit())
        {
            juce::Colour bright, dim;
            PlimDrawUtils::getIndicatorColours (bright, dim);
            g.setGradientFill (juce::ColourGradient (bright, 0.0f, 0.0f, dim, 0.0f, (float)h, false));
        }
        else
        {
            g.setColour (PlimDrawUtils::getPanelColour (theme));
        }

        g.fillPath (outer);

        const juce::Colour frame (theme.isDarkScheme() ? 0xFF1A1E24 : 0xFF5B5E62);
        g.setColour (frame);
        g.drawRoundedRectangle (1.0f, 1.0f, (float)juce::jmax (0, w - 2), (float)juce::jmax (0, h - 2), corner, 3.0f);
        g.setColour (frame.brighter (0.4f));
        g.drawRoundedRectangle (2.0f, 2.0f, (float)juce::jmax (0, w - 4), (float)juce::jmax (0, h - 4), corner, 1.0f);

        area = { q, q, juce::jmax (0, w - 2 * q), juce::jmax (0, h - 2 * q) };
    }
    else
    {
        // Same size as in the chain look, moved 1 pixel left and 6 down.
        area = { q - 1, q + 6, juce::jmax (0, w - 2 * q), juce::jmax (0, h - 2 * q) };
    }

    // Also keeps the scale below from dividing by the zero width of an invalid image.
    if (! picture.isValid() || area.isEmpty())
        return;

    const auto iw = (double)picture.getWidth(), ih = (double)picture.getHeight();
    // Fits the width first, then the height if that is too tall. A 200 x 100 picture in 88 x 43
    // would be 44 high at scale 0.44, so it takes 0.43 and is drawn 86 x 43, centred.
    auto scale = area.getWidth() / iw;
    if (ih * scale > area.getHeight())
        scale = area.getHeight() / ih;

    const int dw = juce::roundToInt (iw * scale), dh = juce::roundToInt (ih * scale);
    g.drawImage (picture, area.getX() + (area.getWidth() - dw) / 2, area.getY() + (area.getHeight() - dh) / 2, dw, dh,
                 0, 0, picture.getWidth(), picture.getHeight());
}

void PlimEffectComp::paintTitle (juce::Graphics& g, int x, int y, int w, int h, const juce::String& name)
{
    if (w < 1 || h < 1)
        return;

    auto& theme = cmn::getDefaultTheme();
    // The DSP line belongs to the palette; a block being rendered as a drag image leaves it out.
    const bool showDsp = editingMode == paletteMode && effect != nullptr && effect->getDsp() > 0.0 && ! dragImage;

    auto colour = (dragImage || editingMode == chainMode) ? theme.textColour : PlimDrawUtils::getDarkPanelColour();
    // Disabled or not loaded effects get a title at about a quarter of full opacity.
    colour = colour.withAlpha ((juce::uint8) (isEnabledWithParents() && isEffectLoaded() ? 255 : 63));
    g.setColour (colour);

    const auto font = theme.boldFont.withHeight (juce::jmin (32.0f, (float)h * (showDsp ? 0.5f : 0.6f)));
    g.setFont (font);

    // The name is centred in a box of height h, so moving the top moves the text. With y 67 and h
    // 29 the top is 72 in the chain, 61 in the palette, and 58 there with a DSP line below.
    int top = y + h / 5;
    if (showDsp)
        top = y - h / 3;
    else if (editingMode == paletteMode)
        top = y - 6;

    g.drawFittedText (name, x, top, w, h, juce::Justification::centred, 1, 0.5f);

    if (! showDsp)
        return;

    const auto f2 = ((float)h - font.getHeight()) * 0.75f;
    if (f2 <= 0.0f)
        return;

    g.setFont (font.withHeight (f2));
    g.drawFittedText ("DSP: " + juce::String (juce::roundToInt (effect->getDsp())) + "%", x, y + 7 * h / 8 - (int)f2, w,
                      (int)f2, juce::Justification::centred, 1);
}

void PlimEffectComp::paintStatus (juce::Graphics& g, int w, int h, bool, bool)
{
    // Cleared first, so that each early return below leaves no clickable area from an earlier
    // paint.
    markArea = {};

    if (effect == nullptr)
        return;

    auto& theme = cmn::getDefaultTheme();

    if (isEffectLoaded())
    {
        // Of the loaded effects, only those in the chain with a non-zero id get a mark; drag
        // images do not.
        if (editingMode != chainMode || dragImage || effect->getId() == 0)
            return;

        const auto& image = isEffectOff() ? shared().offMark : shared().onMark;
        const int m = contentArea.getX();
        // The mark grows with the margin: 8 gives (96 - 12) / 5 = 16. Margins of 0 and 1 give 0,
        // hence no mark and an empty click area.
        const int s = juce::jmax (0, (12 * m - 12) / 5);
        const int x = m + w / 2 - s / 2;
        const int y = contentArea.getY() + contentArea.getHeight() - s / 4;

        if (image.isValid())
            g.drawImage (image, x, y, s, s, 0, 0, image.getWidth(), image.getHeight());

        // The click area is larger than the mark, by half its size left and right and a quarter
        // above and below: a mark of 16 gets 32 x 24.
        markArea = { juce::jmax (0, x - s / 2), juce::jmax (0, y - s / 4), s + 2 * (s / 2), s + 2 * (s / 4) };
        return;
    }

    // Outside the chain an effect that is not loaded shows only by its dimmed title.
    if (editingMode != chainMode)
        return;

    if (warningDrawable != nullptr)
    {
        // The warning picture sits in the top right corner: at height 100 it is 16 pixels square,
        // 5 from both edges.
        const int side = getHeight() / 6;
        const int gap = juce::jmax (getHeight() / 20, 2);
        warningDrawable->drawWithin (g, juce::Rectangle<int> (getWidth() - gap - side, gap, side, side).toFloat(),
                                     juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    // A quarter of the content height, but not smaller than the theme's bold font, so the title
    // stays readable on low blocks.
    const auto f = juce::jmax (0.25f * (float)h, theme.boldFont.getHeight());
    g.setColour (juce::Colour (0xFFFF0000));
    g.setFont (theme.boldFont.withHeight (f));
    g.drawFittedText (getWarningTitle(), contentArea.getX(), contentArea.getBottom(), contentArea.getWidth(),
                      juce::roundToInt (f * 1.15f), juce::Justification::centredTop,
                      juce::jmax (1, (int)((float)h / f)));

    const auto hintHeight = 0.15f * (float)h;
    // The hint lies along the bottom edge over the full block width. A content height of 55 gives
    // text 8.25 high in a strip of 11.
    const int r = juce::jmin (getHeight(), juce::roundToInt (hintHeight * 1.35f));
    g.setColour (theme.textColour);
    g.setFont (theme.baseFont.withHeight (hintHeight));
    g.drawFittedText (getWarningHint(), 0, getHeight() - r, getWidth(), r, juce::Justification::centredTop, 1);
}
