#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A tool window that floats beside the main window. Every floating window is listed in one
    process-wide registry, so that all of them hide while the program is in the background and
    come back when it returns. */
class FloatingWindow : public juce::ComponentListener, public juce::DocumentWindow
{
public:
    FloatingWindow (const juce::String& name, juce::Colour background, int buttons);
    ~FloatingWindow() override;

    /** The program went to the background: dismisses open call-out dialogs and hides every
        floating window (a hidden one counts one more hide request). */
    static void hideAll();

    /** The program returned: each window loses one hide request and shows again at zero; the
        open modal components come to the front again. */
    static void showAll();

    /** Hides the floating windows for as long as it exists. */
    class ScopedHider
    {
    public:
        ScopedHider() { hideAll(); }
        ~ScopedHider() { showAll(); }
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedHider)
    };

    /** Outstanding hide requests while hidden; 0 while visible. */
    int getHideCount() const;

    /** The x position of the title text in the title bar. */
    virtual int getTitleTextIndent (juce::Graphics&, juce::Rectangle<int>) { return 6; }

    int getDesktopWindowStyleFlags() const override;
    void paint (juce::Graphics& g) override;
    void componentVisibilityChanged (juce::Component& component) override;

private:
    int hideCount = 0;
};
} // namespace cmn
