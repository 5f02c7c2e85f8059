#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
class FileURL;

/** One recent-items list, newest first: file or web addresses, or folder paths. */
class RecentURLList
{
public:
    RecentURLList() = default;

    /** Moves the url's item text to the front (without duplicates) and trims to the maximum. */
    void addURL (const FileURL& url);
    /** Removes every item equal (case-sensitive) to the url's item text. */
    void removeURL (const FileURL& url);
    /** Removes the items whose file no longer exists (web addresses are probed). */
    void removeMissingURLs();
    /** The item at the index as a FileURL; empty outside the list. */
    FileURL getURL (int index) const;
    /** Sets the maximum (at least 1) and drops the items beyond it. */
    void setMaxItems (int count);
    int getMaxItems() const noexcept { return maxItems; }

    /** Moves a plain text item (such as a folder path) to the front and trims to the maximum. */
    void addItem (const juce::String& text);
    /** Replaces all items, trimmed to the maximum. */
    void setItems (const juce::StringArray& newItems);
    const juce::StringArray& getItems() const noexcept { return items; }

private:
    void trim();

    juce::StringArray items;
    int maxItems = 10;
};
} // namespace cmn
