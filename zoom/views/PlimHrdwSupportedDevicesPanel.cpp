/*
 * Turns a fixed table of pedals into list rows and serves them to a list box as its model. The
 * constructor builds one row for each table entry, with picture, text and page address, before the
 * model is attached. Painting reads these rows, and a change of selection hands the row's address
 * to the desktop launcher. The list paints no background, so the panel behind it shows through.
 */
#include "zoom/views/PlimHrdwSupportedDevicesPanel.h"

#include "cmn/core/BinResManager.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimModelRecord.h"

// The pedal maker's product pages are a build option; the default is a placeholder.
#ifndef KZ_PEDAL_PAGES_URL
#define KZ_PEDAL_PAGES_URL "https://pedal-maker.example/products/"
#endif

namespace
{
struct Pedal
{
    const char* title;
    int picture;
    const char* modelId;
};

// The order here is the order in the list. modelId serves twice: as the key for the firmware
// versions and, in lower case, as the end of the product address.
const Pedal pedals[] = {
    { "Zoom G1X FOUR Multi-Effects Pedal", PlimResources::pedalG1XFour, "zg1xf" },
    { "Zoom G1 FOUR Multi-Effects Pedal", PlimResources::pedalG1Four, "zg1f" },
    { "Zoom B1X FOUR Bass Multi-Effects Pedal", PlimResources::pedalB1XFour, "zb1xf" },
    { "Zoom B1 FOUR Bass Multi-Effects Pedal", PlimResources::pedalB1Four, "zb1f" },
    { "Zoom G5n Multi Effects Processor", PlimResources::pedalG5n, "zg5n" },
    { "Zoom G3Xn Multi Effects Processor", PlimResources::pedalG3Xn, "zg3xn" },
    { "Zoom G3n Multi Effects Processor", PlimResources::pedalG3n, "zg3n" },
    { "Zoom B3n Multi Effects Processor", PlimResources::pedalB3n, "zb3n" },
    { "Zoom G1Xon Guitar Effects Pedal with Expression Pedal", PlimResources::pedalG1Xon, "G1Xon" },
    { "Zoom G1on Guitar Effects Pedal", PlimResources::pedalG1on, "G1on" },
    { "Zoom B1Xon Bass Effects Pedal with Expression Pedal", PlimResources::pedalB1Xon, "B1Xon" },
    { "Zoom B1on Bass Effects Pedal", PlimResources::pedalB1on, "B1on" },
    { "Zoom MS-50G MultiStomp Guitar Pedal", PlimResources::pedalMs50g, "Ms50g" },
    { "Zoom MS-60B MultiStomp Bass Pedal", PlimResources::pedalMs60b, "Ms60b" },
    { "Zoom MS-70CDR MultiStomp Chorus/Delay/Reverb Pedal", PlimResources::pedalMs70cdr, "Ms70cdr" },
};

constexpr int rowHeight = 80;
constexpr int bandHeight = 60;
constexpr int pictureWidth = 120;
} // namespace

PlimHrdwSupportedDevicesPanel::PlimHrdwSupportedDevicesPanel()
{
    setName ("Supported devices");

    for (auto& pedal : pedals)
    {
        auto* row = rows.add (new Row());
        cmn::BinResManager::getImage (row->picture, pedal.picture);

        juce::StringArray versions;

        // An id the lookup doesn't know leaves versions empty; the row is still added, with
        // nothing after "ver.:".
        if (const auto* model = PlimModelRecord::findByModelId (pedal.modelId))
            versions = model->firmwareVersions;

        row->text = juce::String (pedal.title) + "\n" + "Firmware, ver.: " + versions.joinIntoString (", ");
        // The id follows the base address directly, so KZ_PEDAL_PAGES_URL has to end with a slash;
        // "Ms50g" is appended as "ms50g".
        row->productPage = juce::URL (juce::String (KZ_PEDAL_PAGES_URL) + juce::String (pedal.modelId).toLowerCase());
    }

    list.setRowHeight (rowHeight);
    list.setModel (this);
    addAndMakeVisible (list);
}

// Detached first, so the list has no model to call while the panel is being destroyed.
PlimHrdwSupportedDevicesPanel::~PlimHrdwSupportedDevicesPanel() { list.setModel (nullptr); }

void PlimHrdwSupportedDevicesPanel::paint (juce::Graphics& g)
{
    PlimHrdwWelcomePanelBase::paint (g);
    g.setColour (outlineColour());
    g.fillRect (0, 0, 1, getHeight());
    // Shifted by 1 to clear the line just drawn on the left edge.
    paintTitleRow (g, getName(), 1);
}

void PlimHrdwSupportedDevicesPanel::resized() { list.setBounds (getAreaBelowTitle()); }

int PlimHrdwSupportedDevicesPanel::getNumRows() { return rows.size(); }

void PlimHrdwSupportedDevicesPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                                      bool selected)
{
    if (selected)
    {
        g.setColour (highlightColour().withAlpha ((juce::uint8)0xBF));
        g.fillRect (0, (height - bandHeight) / 2, 8, bandHeight);
    }

    // The array answers null for an index outside it, so such a row gets no picture or text.
    auto* row = rows[rowNumber];

    if (row == nullptr)
        return;

    const int m = getMargin();
    const int top = juce::jmin (height, juce::roundToInt ((float)(height - bandHeight) / 2.0f));
    const int x0 = juce::jmin (width, m);
    const int right = juce::jmax (x0, width - m);

    if (row->picture.isValid())
    {
        // Fits the picture into 120 x 60 without enlarging it: 200 x 50 is first taken at its own
        // height, is then too wide, and ends as 120 x 30.
        float ph = (float)juce::jmin (row->picture.getHeight(), bandHeight);
        float pw = ph * (float)row->picture.getWidth() / (float)row->picture.getHeight();

        if (pw > (float)pictureWidth)
        {
            pw = (float)pictureWidth;
            ph = pw * (float)row->picture.getHeight() / (float)row->picture.getWidth();
        }

        g.drawImage (row->picture,
                     juce::Rectangle<float> ((float)x0 + ((float)pictureWidth - pw) / 2.0f, (float)top, pw, ph),
                     juce::RectanglePlacement::stretchToFit);
    }

    // The picture column is reserved even when the picture is missing, which keeps the texts
    // aligned. With m = 5 the text starts at 5 + 5 + 120 = 130.
    const int textX = juce::jmin (right, x0 + m + pictureWidth);
    g.setColour (textColour().withAlpha ((juce::uint8)0xCC));
    g.setFont (cmn::getDefaultTheme().baseFont);
    g.drawFittedText (row->text, textX, top, right - textX, bandHeight, juce::Justification::centredLeft, 2);
}

// Runs on a change of selection, so moving through the list with the arrow keys opens pages too.
// When the selection is cleared the index is -1, the lookup gives null and nothing opens.
void PlimHrdwSupportedDevicesPanel::selectedRowsChanged (int lastRowSelected)
{
    if (auto* row = rows[lastRowSelected])
        if (const auto address = row->productPage.toString (true); address.isNotEmpty())
            cmn::DesktopLauncher::get().openAddress (address);
}

juce::MouseCursor PlimHrdwSupportedDevicesPanel::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

PlimHrdwSupportedDevicesPanel::DevListBox::DevListBox()
{
    setOpaque (false);
    // Has to follow setOpaque, because it copies that flag to the viewport.
    colourChanged();
}

void PlimHrdwSupportedDevicesPanel::DevListBox::colourChanged()
{
    // The viewport follows the list's own opacity instead of the background colour's alpha.
    getViewport()->setOpaque (isOpaque());
    repaint();
}
