#pragma once

#include "zoom/device/PlimDevice.h"
#include "zoom/editors/PlimEditorViewHost.h"

#include <functional>
#include <memory>

namespace editors_test
{
/** An editor view for editor tests: it records every call the editors make on it, answers from
    settable fields, and forwards row selections and renames to hooks a test can set (to the patch
    list or the name editor it builds, for example). */
class FakeEditorViewHost : public PlimEditorViewHost
{
public:
    explicit FakeEditorViewHost (PlimDevice* d = nullptr)
        : device (d)
    {
    }

    PlimDevice* getEditedDevice() override { return device; }
    PlimPresetListEditor* getPresetListEditor() override { return list; }

    void selectPatchRow (int row) override
    {
        selectedRows.add (row);

        if (onSelectPatchRow)
            onSelectPatchRow (row);
    }

    void setPendingImport (const juce::String& path, int cell) override
    {
        pendingPath = path;
        pendingCell = cell;
        ++pendingImportCalls;
    }

    int getPendingImportCell() const override { return pendingCell; }

    /** The device's current cell, as a view shows it once the pedal has reported it, unless a test sets one. */
    int getShownCell() const override
    {
        if (shownCell != followTheDevice)
            return shownCell;
        return device != nullptr ? device->getCurrentCell() : -1;
    }

    bool confirmShownPatchMove() override
    {
        ++moveQuestions;
        return allowMove;
    }

    bool hasClipboardPatch() const override { return clipboard; }

    bool renameCurrentCell (const juce::String& name) override
    {
        currentCellRenames.add (name);
        return onRenameCurrentCell ? onRenameCurrentCell (name) : hasNameEditor;
    }

    void showPatchMenu (bool withExpressionPedal, bool hideShare) override
    {
        patchMenus.push_back ({ withExpressionPedal, hideShare });
    }

    void showEffectProperties (std::shared_ptr<PlimEffectInfo> effect, juce::Rectangle<int> area) override
    {
        propertiesShown.push_back ({ std::move (effect), area });
    }

    void setEffectInstalled (int effectId, bool install) override
    {
        (install ? installed : uninstalled).add (effectId);
    }

    void toggleFavourite (int effectId) override { favouritesToggled.add (effectId); }

    // Answers
    PlimDevice* device = nullptr;
    PlimPresetListEditor* list = nullptr;
    bool clipboard = false;
    bool allowMove = true;
    static constexpr int followTheDevice = -2;
    int shownCell = followTheDevice;
    bool hasNameEditor = false;
    std::function<void (int)> onSelectPatchRow;
    std::function<bool (const juce::String&)> onRenameCurrentCell;

    // Record of the calls
    struct PatchMenu
    {
        bool withExpressionPedal, hideShare;
    };
    struct PropertiesCall
    {
        std::shared_ptr<PlimEffectInfo> effect;
        juce::Rectangle<int> area;
    };
    juce::Array<int> selectedRows;
    juce::String pendingPath;
    int pendingCell = -1;
    int pendingImportCalls = 0;
    int moveQuestions = 0;
    juce::StringArray currentCellRenames;
    std::vector<PatchMenu> patchMenus;
    std::vector<PropertiesCall> propertiesShown;
    juce::Array<int> installed, uninstalled, favouritesToggled;
};
} // namespace editors_test
