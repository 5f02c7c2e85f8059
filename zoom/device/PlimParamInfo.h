#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class PlimEffectInfo;
class PlimParamEditorBase;

/** One parameter of an effect: its description from the effect catalogue and, on the copy that stands
    in a patch, the patch's raw value. Always held by std::shared_ptr; the owning effect is not owned. */
class PlimParamInfo : public std::enable_shared_from_this<PlimParamInfo>
{
public:
    /** Makes the editor of a parameter's type, or none. The editors library sits above this one and
        installs the maker; until it does, no parameter has an editor. */
    using EditorMaker = std::function<std::shared_ptr<PlimParamEditorBase> (const std::shared_ptr<PlimParamInfo>&)>;
    /** Gives the value text an editor shows. Installed together with the editor maker. */
    using ValueTextReader = std::function<juce::String (PlimParamEditorBase&)>;

    /** A parameter of the given effect with every field at its default (default and max -1). */
    explicit PlimParamInfo (PlimEffectInfo* owner);
    /** Releases the enumeration lists. */
    virtual ~PlimParamInfo();

    /** Reads a "param" element: the attributes, the last "list" child's text (trimmed, spaces removed)
        and the "enum" children. The value is not read. */
    void fromXml (const juce::XmlElement& element);

    /** A copy with every field copied and the given owner. */
    std::shared_ptr<PlimParamInfo> clone (PlimEffectInfo* newOwner) const;

    /** The editor of the parameter's type (1 numeric, 2 list, 3 switch, 4 numeric with value texts),
        made on a shared pointer to this parameter; none for any other type or while no editor maker is
        installed. */
    std::shared_ptr<PlimParamEditorBase> createEditor();

    /** The text of the current value as the parameter's editor shows it; empty when the type has no
        editor. */
    juce::String getValueText();

    /** Installs how editors are made and read (the editors library does this once at start-up). */
    static void setEditorHooks (EditorMaker maker, ValueTextReader reader);

    /** value = default value. */
    void resetToDefault() noexcept { value = defaultValue; }
    /** Makes the parameter numeric (type 1). */
    void setNumeric() noexcept { type = 1; }

    /** The effect the parameter belongs to (not owned). */
    PlimEffectInfo* getOwner() const noexcept { return owner; }
    /** Moves the parameter to another effect. */
    void setOwner (PlimEffectInfo* newOwner) noexcept { owner = newOwner; }

    /** The current raw value. */
    int getValue() const noexcept { return value; }
    /** Sets the current raw value. */
    void setValue (int newValue) noexcept { value = newValue; }
    /** The highest raw value. */
    int getMaxValue() const noexcept { return maxValue; }
    /** Sets the highest raw value. */
    void setMaxValue (int newMax) noexcept { maxValue = newMax; }
    /** The display offset: a numeric parameter shows raw x step + offset. */
    double getDisplayOffset() const noexcept { return displayOffset; }
    /** Sets the display offset. */
    void setDisplayOffset (double offset) noexcept { displayOffset = offset; }
    /** The display step per raw unit (one decimal place). */
    double getStep() const noexcept { return step; }
    /** Sets the display step, rounded to one decimal place. */
    void setStep (double newStep) noexcept;
    /** The parameter name. */
    const juce::String& getName() const noexcept { return name; }
    /** Sets the parameter name. */
    void setName (const juce::String& newName) { name = newName; }

    /** 1 numeric, 2 list, 3 switch, 4 numeric with value texts; anything else has no editor. */
    int getType() const noexcept { return type; }
    /** The default raw value. */
    int getDefaultValue() const noexcept { return defaultValue; }
    /** True when no editor is shown for the parameter. */
    bool isInvisible() const noexcept { return invisible; }
    /** Non-zero when the expression pedal may be assigned to the parameter. */
    int getPedalAssignable() const noexcept { return pedalAssignable; }
    /** The values of the named values, parallel to getEnumTexts. */
    const juce::Array<int>& getEnumValues() const noexcept { return enumValues; }
    /** The texts of the named values, parallel to getEnumValues. */
    const juce::StringArray& getEnumTexts() const noexcept { return enumTexts; }

    /** Handed to the switch control of a type-3 parameter. */
    bool isOffOn() const noexcept { return offOn; }
    /** Handed to the numeric control of types 1 and 4 (integers shown one higher). */
    bool isNoZero() const noexcept { return noZero; }
    /** The tempo-synchronised value set of the numeric editor; 0 none. */
    int getTempo() const noexcept { return tempo; }
    /** Kept and copied; nothing reads it. */
    int getPd() const noexcept { return pd; }
    /** Kept and copied; marks a second-page parameter. */
    bool isBlackBack() const noexcept { return blackBack; }
    /** Kept and copied; nothing reads it. */
    const juce::String& getLabel() const noexcept { return label; }
    /** The description (tooltip of the editor). */
    const juce::String& getDescription() const noexcept { return description; }
    /** Sets the description. */
    void setDescription (const juce::String& text) { description = text; }
    /** The comma-separated value texts of a type-4 parameter. */
    const juce::String& getListText() const noexcept { return listText; }

    /** Rounds a step to one decimal place, halves to even (0.25 gives 0.2, 0.10 stays 0.1). */
    static double roundStep (double step) noexcept;

private:
    PlimEffectInfo* owner = nullptr;
    int type = 0;
    bool invisible = false;
    juce::String name;
    int value = 0;
    int defaultValue = -1;
    int maxValue = -1;
    double displayOffset = 0.0;
    double step = 1.0;
    bool noZero = false;
    bool offOn = false;
    int pedalAssignable = 0;
    int pd = 0;
    bool blackBack = false;
    int tempo = 0;
    juce::Array<int> enumValues;
    juce::StringArray enumTexts;
    juce::String label;
    juce::String description;
    juce::String listText;
};
