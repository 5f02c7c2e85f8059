#pragma once

#include "zoom/online/PlimForumManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A link to a forum page. A click opens the page with the desktop's browser (xdg-open with an
    argument list, never a shell), and only when the address is one of the forum's. */
class PlimForumLink : public juce::HyperlinkButton
{
public:
    PlimForumLink (const juce::String& text, const juce::String& address)
        : juce::HyperlinkButton (text, juce::URL (address)),
          pageAddress (address)
    {
    }

    const juce::String& getAddress() const noexcept { return pageAddress; }

protected:
    void clicked() override { PlimForumManager::openForumPage (pageAddress); }

private:
    juce::String pageAddress;
};
