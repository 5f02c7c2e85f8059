/*
 * Runs the file chooser's drawing code under both themes and checks it by pixels and by the text
 * layout it returns. The fixture applies the theme given by the test parameter and fills a
 * temporary folder with three entries, which a real JUCE browser and dialog box then list. One
 * test takes a snapshot of that whole dialog, another draws single rows straight onto a canvas,
 * and the last inspects only the header text. The theme has to be set before a chooser is built,
 * because the dialog takes its background colour at construction.
 */
#include "Canvas.h"
#include "ToolkitServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;

using kz::test::near;

// Members are built in declaration order and destroyed in reverse, so home exists before app
// starts and outlives it.
struct FileBrowser : ::testing::TestWithParam<int>
{
    FileBrowser()
    {
        app.setTheme (GetParam());
        folder.get().getChildFile ("Backups").createDirectory();
        folder.get().getChildFile ("Clean.g3n").replaceWithText ("patch");
        // 5 characters x 400 = 2000 bytes.
        folder.get().getChildFile ("Lead.g3n").replaceWithText (juce::String::repeatedString ("patch", 400));
    }

    cmn::BaseLookAndFeel& theme() { return cmn::getDefaultTheme(); }

    kz::test::ScopedConfigHome home;
    ToolkitServices app;
    kz::test::TempFolder folder;
};

/** The framework's own chooser, as it shows on a desktop without a chooser of its own. */
struct Chooser
{
    // The box refers to the browser, so browser must stay declared before box.
    explicit Chooser (const juce::File& folder)
        : browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, nullptr,
                   nullptr),
          box ("Open a patch file", "Choose the patch to load into the current cell.", browser, false,
               cmn::getDefaultTheme().windowBackgroundColour)
    {
        box.setSize (640, 480);
    }

    // Without the useTreeView flag the browser creates a FileListComponent; with it the cast would
    // give null and the dereference would be invalid.
    juce::FileListComponent& list() { return *dynamic_cast<juce::FileListComponent*> (browser.getDisplayComponent()); }

    // The folder is scanned on a background thread, so the row count grows over time and has to be
    // polled.
    bool listed (int rows) { return static_cast<juce::ListBox&> (list()).getModel()->getNumRows() >= rows; }

    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

TEST_P (FileBrowser, TheChooserDrawsInThePaletteWhateverColoursItsListIsGiven)
{
    Chooser chooser (folder.get());
    auto& list = chooser.list();
    // Magenta serves as a marker: a magenta pixel in the snapshot means the list's own colours
    // reached the drawing.
    list.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::magenta);
    list.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::magenta);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return chooser.listed (3); }, 5000));

    chooser.box.setVisible (true);
    kz::test::pump (100);
    // Sorted by name the rows are Backups, Clean.g3n, Lead.g3n, so row 1 is a file. Selecting
    // before the scan has delivered it would select nothing.
    list.selectRow (1);
    kz::test::pump (50);
    ASSERT_EQ (list.getSelectedRow(), 1);
    kz::test::saveSnapshot (chooser.box, GetParam() == 0 ? "file-chooser-light" : "file-chooser-dark");

    const auto image = chooser.box.createComponentSnapshot (chooser.box.getLocalBounds());

    // Every second pixel in both directions is enough to catch a filled area and keeps the scan
    // short.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            ASSERT_FALSE (near (image.getPixelAt (x, y), juce::Colours::magenta, 30)) << x << ", " << y;

    // The selected row shows the palette's selection colour: read just inside its top edge, above the
    // size and time texts, whose width changes with the clock.
    const auto row = chooser.box.getLocalArea (&list, list.getRowPosition (1, true));
    EXPECT_TRUE (near (image.getPixelAt (row.getRight() - 20, row.getY() + 1),
                       theme().findColour (juce::DirectoryContentsDisplayComponent::highlightColourId, &list)));
}

TEST_P (FileBrowser, WideRowsOfFilesShowSizeAndTime)
{
    Chooser chooser (folder.get());
    const auto file = folder.get().getChildFile ("Lead.g3n");

    auto draw = [&] (int width, bool folderRow)
    {
        Canvas c (width, 24);
        juce::Graphics g (c.image);
        theme().drawFileBrowserRow (g, width, 24, file, "Lead.g3n", nullptr, "2 KB", "14 Dec 2026 12:00", folderRow,
                                    false, 0, *chooser.browser.getDisplayComponent());
        return c;
    };

    // Counts painted pixels over the full row height, in columns from up to but not including to.
    auto paintedIn = [] (const Canvas& c, int from, int to)
    {
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = from; x < to; ++x)
                n += c.painted (x, y) ? 1 : 0;
        return n;
    };

    // 600 wide: the size right-aligned before x = 472, the time before x = 592.
    EXPECT_GT (paintedIn (draw (600, false), 430, 472), 5);
    EXPECT_GT (paintedIn (draw (600, false), 500, 592), 5);
    EXPECT_EQ (paintedIn (draw (600, true), 420, 600), 0) << "folders show neither";
    EXPECT_EQ (paintedIn (draw (440, false), 200, 440), 0) << "narrow rows show the name only";
    EXPECT_GT (paintedIn (draw (440, false), 2, 30), 20) << "the document picture";
}

TEST_P (FileBrowser, TheHeaderIsATitleAboveTheInstructionsInTheTextColour)
{
    const auto header = theme().createFileChooserHeaderText ("Open a patch file", "Choose a patch.");
    // Stops here on a different count, since the checks below index attributes 0 and 1.
    ASSERT_EQ (header.getNumAttributes(), 2);
    EXPECT_EQ (header.getText(), "Open a patch file\n\nChoose a patch.");
    EXPECT_EQ (header.getJustification(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (header.getAttribute (0).font.getHeight(), 17.0f);
    EXPECT_TRUE (header.getAttribute (0).font.isBold());
    EXPECT_FLOAT_EQ (header.getAttribute (1).font.getHeight(), 14.0f);
    EXPECT_EQ (header.getAttribute (0).colour, theme().textColour);
    EXPECT_EQ (header.getAttribute (1).colour, theme().textColour);
}

// The value goes to setTheme and also picks the test name's suffix and the snapshot's file name.
INSTANTIATE_TEST_SUITE_P (BothThemes, FileBrowser, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
