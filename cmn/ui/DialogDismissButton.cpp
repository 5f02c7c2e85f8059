/*
 * Builds the small cross button that closes a dialog. The factory returns it as a plain
 * juce::Button, so callers only add a listener and set its bounds; the images follow the theme by
 * themselves.
 */
#include "cmn/ui/DialogDismissButton.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    constexpr int crossIcon = 8;
    constexpr float marginRatio = 0.3f;

    /** The cross icon, fitted inside a margin of 0.3 of the button's height and rebuilt from the
        theme on every look-and-feel change. */
    class CrossButton : public juce::DrawableButton
    {
    public:
        CrossButton()
            : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
        {
            updateImages();
        }

        void lookAndFeelChanged() override
        {
            updateImages();
            juce::DrawableButton::lookAndFeelChanged();
        }

        // The horizontal margin is capped by the one taken from the height, so a wide button keeps
        // a large cross: at 40 x 20 both margins are 6, which leaves 28 x 8 for the image.
        juce::Rectangle<float> getImageBounds() const override
        {
            const int w = getWidth(), h = getHeight();
            const int indent = juce::roundToInt ((float)h * marginRatio);
            const int indentX = juce::jmin (juce::roundToInt (0.3f * (float)w), indent);
            const int indentY = juce::jmin (juce::roundToInt (0.3f * (float)h), indent);
            return juce::Rectangle<int> (0, 0, w, h).reduced (indentX, indentY).toFloat();
        }

    private:
        void updateImages()
        {
            std::unique_ptr<juce::Drawable> normal, over, down, disabled, normalOn, overOn, downOn, disabledOn;
            const auto& theme = getDefaultTheme();
            BinResManager::getButtonDrawables (crossIcon, theme.textColour, theme.accentColour, normal, over, down,
                                               disabled, normalOn, overOn, downOn, disabledOn, 1.0f, false);
            // setImages takes its own copies, so the local drawables may be deleted on return.
            setImages (normal.get(), over.get(), down.get(), disabled.get(), normalOn.get(), overOn.get(), downOn.get(),
                       disabledOn.get());
        }
    };
} // namespace

std::unique_ptr<juce::Button> createDialogDismissButton()
{
    auto button = std::make_unique<CrossButton>();
    button->setTooltip ("Dismiss");
    // A click on the cross must not take the keyboard focus away from the dialog's content.
    button->setWantsKeyboardFocus (false);
    return button;
}
} // namespace cmn
