#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
BaseLookAndFeel::BaseLookAndFeel (const Palette& p)
    : palette (p)
{
}

void BaseLookAndFeel::applyColourScheme()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette.windowBackground);
    setColour (juce::DocumentWindow::textColourId, palette.text);
    setColour (juce::Label::textColourId, palette.text);
    setColour (juce::TextEditor::backgroundColourId, palette.panel);
    setColour (juce::TextEditor::textColourId, palette.text);
    setColour (juce::TextEditor::highlightColourId, palette.accent.withAlpha (0.4f));
    setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    setColour (juce::TextEditor::outlineColourId, palette.outline);
    setColour (juce::TextButton::buttonColourId, palette.panel);
    setColour (juce::TextButton::textColourOffId, palette.text);
    setColour (juce::TextButton::textColourOnId, palette.text);
    setColour (juce::AlertWindow::backgroundColourId, palette.dialogBackground);
    setColour (juce::AlertWindow::textColourId, palette.text);
    setColour (juce::AlertWindow::outlineColourId, palette.outline);
    setColour (juce::PopupMenu::backgroundColourId, palette.panel);
    setColour (juce::PopupMenu::textColourId, palette.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.selection);
    setColour (juce::ListBox::backgroundColourId, palette.panel);
    setColour (juce::ListBox::textColourId, palette.text);
    setColour (juce::TooltipWindow::backgroundColourId, palette.dialogBackground);
    setColour (juce::TooltipWindow::textColourId, palette.text);
}
} // namespace cmn
