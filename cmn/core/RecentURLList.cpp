/*
 * Keeps recent files and addresses as text, newest first, and turns an entry back into a FileURL
 * when asked.
 */
#include "cmn/core/RecentURLList.h"

#include "cmn/core/FileURL.h"

namespace cmn
{
void RecentURLList::addURL (const FileURL& url) { addItem (url.getItemText()); }

void RecentURLList::addItem (const juce::String& text)
{
    // Removing first moves a known entry to the front: adding "b" to "a", "b" gives "b", "a". Case
    // counts.
    items.removeString (text, false);
    items.insert (0, text);
    trim();
}

void RecentURLList::removeURL (const FileURL& url) { items.removeString (url.getItemText(), false); }

void RecentURLList::removeMissingURLs()
{
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = items.size(); --i >= 0;)
        if (! FileURL (items[i]).existsAsFile())
            items.remove (i);
}

FileURL RecentURLList::getURL (int index) const { return FileURL (items[index]); }

void RecentURLList::setMaxItems (int count)
{
    maxItems = count;
    trim();
}

void RecentURLList::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    trim();
}

void RecentURLList::trim()
{
    // A limit of zero or less becomes 1.
    maxItems = juce::jmax (1, maxItems);

    if (items.size() > maxItems)
        items.removeRange (maxItems, items.size() - maxItems);
}
} // namespace cmn
