#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The one look-and-feel of the program. It holds the theme palette, the popup-menu colours
    derived from it, eight fonts and two integer layout units, all public: layout and painting
    code read them directly from the default look-and-feel, which is always one of these.

    Every colour the toolkit draws comes either from a palette entry or from findColour (id,
    asking component), which answers every framework colour id from the palette. The same answers
    are written into the framework's colour table, so that the framework's own widgets (file
    chooser, popup menus, list boxes) draw in the theme too.

    The two themes (StandardLookAndFeel, DarkGrayLookAndFeel) change palette entries only.
    Method families without a drawing of their own yet (and those that draw exactly as it does:
    image buttons, carets, corner resizers, resizable frames, title bars) use LookAndFeel_V2's
    bodies, which read their colours from the theme's colour table. */
class BaseLookAndFeel : public juce::LookAndFeel_V2
{
public:
    BaseLookAndFeel();
    ~BaseLookAndFeel() override;

    //==============================================================================
    /** The colour lookup: the colour for a framework colour id as asked by a component (or by no
        component). Background ids answer transparent white for a component that is not opaque.
        Colours stored on the component take no part. Ids the theme does not know answer opaque
        red, ids that nothing is meant to draw with answer magenta, so that they show plainly. */
    virtual juce::Colour findColour (int colourId, const juce::Component* askingComponent) const;
    using juce::LookAndFeel::findColour;

    /** Copies the palette into menuColours. Called once on each theme at start-up. */
    virtual void applyColourScheme();
    /** True for the dark theme: the places where it draws differently ask this. */
    virtual bool isDarkScheme() const { return false; }
    virtual bool getDarkFlag() const { return false; }
    /** Shades panels the dark way even in a light theme; no theme does. */
    virtual bool useDarkPanelShading() const { return false; }

    //==============================================================================
    void drawSpinningWaitAnimation (juce::Graphics&, const juce::Colour& colour, int x, int y, int w, int h) override;
    /** One frame of the spinning wait animation at the given millisecond-counter time. */
    void drawSpinningWaitAnimation (juce::Graphics&, juce::Colour colour, int x, int y, int w, int h,
                                    juce::uint32 timeMs);
    juce::Path getTickShape (float height) override;
    juce::Path getCrossShape (float height) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    //==============================================================================
    // Drawing shared by several method families and toolkit widgets.

    /** Selected rows get selectedColour, rows under the mouse highlightColour, others nothing. */
    void drawListRowBackground (juce::Graphics&, int x, int y, int w, int h, bool selected, bool highlighted);
    /** Face and border colours of a button in the given state. */
    void getButtonColours (bool enabled, bool toggled, bool focused, bool down, bool over, juce::Colour& fill,
                           juce::Colour& border);
    /** Fills (0, 0, width, height), shaded from a lighter top when asked. */
    void fillFace (juce::Graphics&, juce::Colour colour, int width, int height, bool shaded);
    /** A button's face: square corners when stand-alone, rounded free corners when connected.
        A toggled button with a custom colour (non-zero alpha) is filled flat with it. */
    void drawButtonFace (juce::Graphics&, juce::Button&, bool drawBorder, bool highlighted, bool down,
                         juce::Colour custom);
    /** A button's text fitted inside indents that leave room for its corners. */
    void drawButtonCaption (juce::Graphics&, juce::Button&, int width, int justificationFlags);
    /** The open chevron of drop-down controls. */
    void drawDropDownArrow (juce::Graphics&, juce::Colour colour, bool enabled, int x, int y, int w, int h);
    /** Two chevrons one above the other. */
    void drawDoubleDropDownArrow (juce::Graphics&, juce::Colour colour, bool enabled, int x, int y, int w, int h);
    void drawComboBoxBody (juce::Graphics&, int width, int height, bool buttonDown, bool hover, int arrowX, int arrowY,
                           int arrowW, int arrowH, juce::ComboBox&);
    /** The frame, in the focused border colour of buttons and combo boxes, that marks a control holding
        the keyboard focus where its own drawing shows none; drawn inside the area. */
    void drawKeyboardFocusFrame (juce::Graphics&, juce::Rectangle<int> area, int thickness = 1);
    /** The slide switch: a track with a knob at its left (off) or right (on) end, and the caption. */
    void drawSwitch (juce::Graphics&, juce::Button&, bool highlighted, bool down, bool captionOnLeft,
                     bool warningColour);
    void fillPanelBackground (juce::Graphics&, const juce::Rectangle<int>& area, bool vertical, bool shaded,
                              juce::uint8 colourIndex);
    /** Fills the border strips of a width x height area in the current colour. */
    void drawBorderLines (juce::Graphics&, int width, int height, const juce::BorderSize<int>& border);
    /** Centred, word-wrapped text with balanced lines at most 400 pixels wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, const juce::Font& font, juce::Colour colour);
    void drawLevelBar (juce::Graphics&, int x, int y, int w, int h, double level, bool overloaded);

    //==============================================================================
    // Scroll bars
    bool areScrollbarButtonsVisible() override { return false; }
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool over, bool down) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override { return nullptr; }
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool highlighted, bool down) override;

    // Text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // Tree views
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView&) override { return false; }
    int getTreeViewIndentSize (juce::TreeView&) override { return 20; }

    // Bubbles
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    //==============================================================================
    // Windows (corner resizer, resizable frame, title bar and its button layout are LookAndFeel_V2's)
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override
    {
    }
    juce::Button* createDocumentWindowButton (int buttonType) override;

    // Tooltips
    /** Where a tip whose text lays out layoutWidth x layoutHeight goes for a pointer at screenPos:
        away from the pointer, towards the middle of the area, and inside the area. */
    static juce::Rectangle<int> placeTooltip (float layoutWidth, float layoutHeight, juce::Point<int> screenPos,
                                              juce::Rectangle<int> parentArea);
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Call-out boxes
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 20; }
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override { return 9.0f; }

    // Alert windows: every message box is an AppBaseAlertWindow, which marks the application busy.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** Where drawAlertBox puts the icon of a window of the given height (see there): the square
        the icon's shape fills. */
    static juce::Rectangle<int> getAlertIconSquare (int windowHeight, bool compact, int textAreaHeight);

    // File browser (folder and document pictures, go-up button and layout are LookAndFeel_V2's)
    juce::AttributedString createFileChooserHeaderText (const juce::String& title,
                                                        const juce::String& instructions) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    //==============================================================================
    // Tab bars (extra-component bounds and the tab shape are LookAndFeel_V2's)
    int getTabButtonSpaceAroundImage() override { return 0; }
    int getTabButtonOverlap (int) override { return 0; }
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override {}
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver,
                             bool isMouseDown) override;
    /** The overflow button of tab bars and toolbars: a light disc behind a dark chevron. */
    juce::Button* createTabBarExtrasButton() override;

    // Toolbars
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    juce::Button* createToolbarMissingItemsButton (juce::Toolbar&) override;
    void paintToolbarButtonBackground (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown,
                                       juce::ToolbarItemComponent&) override;
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;

    //==============================================================================
    // Property panels
    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
    int getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle) override;

    // File-name fields (their layout is LookAndFeel_V2's)
    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;

    // Group boxes
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    // Table headers
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // Concertina panels
    void drawConcertinaPanelHeader (juce::Graphics&, const juce::Rectangle<int>& area, bool isMouseOver,
                                    bool isMouseDown, juce::ConcertinaPanel&, juce::Component& panel) override;

    // Progress bars
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override { return true; }

    // Layout resizer bars
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    // Key-mapping editor
    void drawKeymapChangeButton (juce::Graphics&, int width, int height, juce::Button&,
                                 const juce::String& keyDescription) override;

    // Level meters
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    // Lassos
    void drawLasso (juce::Graphics&, juce::Component& lasso) override;

    // Side panels
    juce::Font getSidePanelTitleFont (juce::SidePanel&) override;
    juce::Justification getSidePanelTitleJustification (juce::SidePanel&) override;
    juce::Path getSidePanelDismissButtonShape (juce::SidePanel&) override;

    //==============================================================================
    // Popup menus and the menu bar: colours from menuColours, fonts baseFont and boldFont.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component&) override {}
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return true; }
    int getPopupMenuBorderSize() override { return 2; }
    /** The checkmark of ticked menu items, in a 7.3 x 10 box. */
    static juce::Path getMenuTickShape();

    // Combo boxes: the body is drawComboBoxBody; the text box an AppLabel (a ComboLabel for an
    // owner-drawn box).
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Labels: only the text, in the text colour; editing shows an outline.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::ImageEffectFilter* getSliderEffect (juce::Slider&) override { return nullptr; }
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    /** The slider's own layout function when it has one (see SliderLayoutHook), else the
        framework's rule with this theme's thumb radius. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** The text box of sliders: an outlined AppLabel that ignores the wheel. */
    class SliderLabelComp;

    //==============================================================================
    /** A title-bar button: its shape in the text colour, in its own colour under the mouse. */
    class DocumentWindowButton : public juce::Button
    {
    public:
        DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                              const juce::Path& toggledShape);

        void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

        const juce::Colour colour;
        const juce::Path normalShape, toggledShape;
    };

    /** The colour the switch's track has when on and warningColour is asked for. */
    static constexpr juce::uint32 warningSwitchColour = 0xFF87090C;

    //==============================================================================
    /** Layout units: the base font's height and the width of "W" in it, as whole pixels. */
    int fontHeightUnit = 18;
    int letterWidthUnit = 0;

    struct MenuColours
    {
        juce::Colour menuBackgroundColour, menuHighlightColour, menuOutlineColour, menuSeparatorColour, menuTextColour,
            menuHighlightedTextColour, menuHeaderTextColour;
    };
    /** Popup-menu colours; transparent black until applyColourScheme. */
    MenuColours menuColours;

    juce::Font baseFont, boldFont, plainFont, underlinedFont, smallFont, largeFont, headingFont, boldHeadingFont;

    // The palette. Read at the moment of drawing, so everything follows the current theme.
    juce::Colour highlightedTextColour{ 0xFFFCFCFC };
    juce::Colour accentColour{ 0xFF0078D7 };
    juce::Colour textColour{ 0xFF202020 };
    juce::Colour outlineColour{ 0xFFC2C2C2 };
    juce::Colour editorBackgroundColour{ 0xFFFFFFFF };
    juce::Colour panelColour{ 0xFFE6E6E6 };
    juce::Colour windowBackgroundColour{ 0xFFF2F2F2 };
    juce::Colour progressColour{ 0xFF06B025 };
    juce::Colour shadowColour{ 0x7F000000 };
    float shadeFactor = 0.4f;
    juce::Colour faceColour{ 0xFFFAFAFA };
    juce::Colour borderColour{ 0xFFABABAB };
    juce::Colour highlightColour{ 0xFFDADADA };
    juce::Colour selectedColour{ 0xFFC2C2C2 };

    /** Every framework colour id the lookup answers from its tables (not those answering red). */
    static juce::Array<int> getKnownColourIds();
    /** True for the ids whose answer is transparent for a component that is not opaque. */
    static bool isBackgroundColourId (int colourId);

protected:
    /** Writes the lookup's answers into the framework's colour table; the themes call it again
        after changing the palette. */
    void fillFrameworkColourTable();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseLookAndFeel)
};

/** The default look-and-feel as the toolkit's look-and-feel. The application makes one of its
    themes the default before any window exists; a plain framework look-and-feel there is a
    programming error, answered with a shared light theme so that nothing crashes. */
BaseLookAndFeel& getDefaultTheme();
} // namespace cmn
