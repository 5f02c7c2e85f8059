#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PlimDevice;
class PlimEffectFactory;
class PlimEffectInfo;

/** The dialog that offers the effect modules a ZxN pedal lacks ("New effects") or holds in an older
    version ("Updated effects"), one check box per effect. The boxes read and write the effects' pending
    flags directly; "Update" hands the ticked effects to the family's module loader, which runs on behind
    its own progress window after the dialog has closed and reports its own errors. */
class PlimUpdateEffectsComp : public juce::Component, public juce::Button::Listener
{
public:
    /** The tree, painted in the theme's list background. */
    class UpdateTreeView : public juce::TreeView
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    /** The hidden root of the tree. */
    class TopLevelItem : public juce::TreeViewItem
    {
    public:
        bool mightContainSubItems() override { return true; }
        juce::String getUniqueName() const override { return "root"; }
        int getItemHeight() const override { return 20; }
        bool canBeSelected() const override { return true; }
    };

    /** A titled group of effects whose rows are made when it opens and dropped when it closes. */
    class CategoryItem : public juce::TreeViewItem
    {
    public:
        CategoryItem (PlimUpdateEffectsComp& panel, const juce::String& title,
                      std::vector<std::shared_ptr<PlimEffectInfo>> effects);

        bool mightContainSubItems() override { return true; }
        int getItemHeight() const override;
        bool canBeSelected() const override { return true; }
        juce::String getUniqueName() const override { return title; }
        void paintItem (juce::Graphics& g, int width, int height) override;
        void itemOpennessChanged (bool isNowOpen) override;

        const juce::String& getTitle() const noexcept { return title; }

    private:
        PlimUpdateEffectsComp& panel;
        juce::String title;
        std::vector<std::shared_ptr<PlimEffectInfo>> effects;
    };

    /** One effect's row: its check box and description. */
    class EffectItem : public juce::TreeViewItem
    {
    public:
        EffectItem (PlimUpdateEffectsComp& panel, std::shared_ptr<PlimEffectInfo> effect);

        bool mightContainSubItems() override { return false; }
        juce::String getUniqueName() const override;
        int getItemHeight() const override;
        bool canBeSelected() const override { return true; }
        std::unique_ptr<juce::Component> createItemComponent() override;

        const std::shared_ptr<PlimEffectInfo>& getEffect() const noexcept { return effect; }

    private:
        PlimUpdateEffectsComp& panel;
        std::shared_ptr<PlimEffectInfo> effect;
    };

    /** The component of an effect row: a check box bound to the effect's pending flag, then the effect's
        description on at most two lines. A press selects the row; a double-click toggles the box. */
    class ItemComponent : public juce::Component, public juce::Button::Listener
    {
    public:
        ItemComponent (std::shared_ptr<PlimEffectInfo> effect, juce::TreeViewItem& item);
        ~ItemComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void buttonClicked (juce::Button* button) override;

        juce::ToggleButton& getCheckBox() noexcept { return checkBox; }
        juce::Rectangle<int> getDescriptionArea() const noexcept { return descriptionArea; }

    private:
        void selectItemAlone();

        std::shared_ptr<PlimEffectInfo> effect;
        juce::TreeViewItem& item;
        juce::ToggleButton checkBox;
        juce::Rectangle<int> descriptionArea;
    };

    explicit PlimUpdateEffectsComp (PlimDevice& device);
    ~PlimUpdateEffectsComp() override;

    /** Shows the panel for the device in a modal dialog window that owns it and returns at once; the
        window is returned (null when the device has no effect factory). */
    static juce::DialogWindow* showDialog (PlimDevice& device);
    /** The dialog's title for a device name. */
    static juce::String getDialogTitle (const juce::String& deviceName);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Starts the module loader for the ticked effects, new ones first, each list in its order; nothing
        when none is ticked, the factory is not the ZxN family's, or the device has gone. */
    void updateEffects();

    UpdateTreeView& getTree() noexcept { return *tree; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }

private:
    void closeDialog (int result);

    juce::WeakReference<PlimDevice> device;
    std::shared_ptr<PlimEffectFactory> factory;
    std::unique_ptr<UpdateTreeView> tree;
    std::unique_ptr<TopLevelItem> root;
    juce::TextButton closeButton{ "Close" };
    juce::TextButton updateButton{ "Update" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimUpdateEffectsComp)
};
