#pragma once

#include "cmn/ui/PeerInput.h"
#include "zoom/editors/PlimLeftSideBar.h"

#include <gtest/gtest.h>

namespace views_test
{
/** The centre of a row of the patch list, in the list's own coordinates; the row is scrolled into view first. */
inline juce::Point<int> rowCentreOf (PlimPresetListEditor& list, int row)
{
    auto& box = list.getListBox();
    box.scrollToEnsureRowIsOnscreen (row);
    return list.getLocalPoint (&box, box.getRowPosition (row, true).getCentre());
}

/** Presses on a row, drags it in small steps onto another row and lets go, as the player does. */
inline void dragListRow (kz::test::PeerInput& input, PlimPresetListEditor& list, int row, int onto)
{
    const auto start = rowCentreOf (list, row), end = rowCentreOf (list, onto);
    input.press (list, start);
    for (int i = 1; i <= 8; ++i)
        input.drag (list, start + (end - start) * i / 8);
    input.release (list, end);
}

/** Renames a row in place, as the player does: the row's rename box opened, its text replaced by the name, Return. */
inline void renameRow (PlimPresetListEditor& list, int row, const juce::String& name)
{
    list.startRename (row);
    auto* editor = list.getRenameEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret (name);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace views_test
