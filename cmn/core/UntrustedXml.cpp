/*
 * Turns XML bytes into a juce::XmlElement tree, or returns null with a reason. Size and encoding
 * are checked before pugixml sees the bytes, and the structure is checked while its nodes are
 * copied. The copy uses an explicit stack, so deep nesting cannot exhaust the call stack. The text
 * overload only forwards its UTF-8 bytes to the other one.
 */
#include "cmn/core/UntrustedXml.h"

#include "cmn/core/Utf8Text.h"

#include <pugixml.hpp>

#include <vector>

namespace cmn
{
namespace
{
    std::unique_ptr<juce::XmlElement> fail (juce::String* error, const juce::String& reason)
    {
        if (error != nullptr)
            *error = reason;

        return {};
    }

    juce::String textOf (const pugi::char_t* text)
    {
        // The input was checked as strict UTF-8 and the parser only adds characters from references, which it
        // writes as UTF-8: the text is valid.
        return juce::String::fromUTF8 (text);
    }

    /** Copies one element's attributes; false when there are too many, one repeats, or a name is refused. */
    bool copyAttributes (const pugi::xml_node& from, juce::XmlElement& to, juce::String& reason)
    {
        int count = 0;

        for (auto attribute = from.first_attribute(); attribute; attribute = attribute.next_attribute())
        {
            // Counted before copying: the 256th attribute is still taken, the 257th refuses the
            // document.
            if (++count > UntrustedXml::maxAttributes)
            {
                reason = "too many attributes";
                return false;
            }

            const auto name = textOf (attribute.name());

            if (! juce::XmlElement::isValidXmlName (name))
            {
                reason = "invalid attribute name";
                return false;
            }

            // setAttribute would silently replace the earlier value, so a repeat has to be caught
            // before it.
            if (to.hasAttribute (name))
            {
                reason = "repeated attribute";
                return false;
            }

            to.setAttribute (juce::Identifier (name), textOf (attribute.value()));
        }

        return true;
    }
} // namespace

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::String& text, size_t maxSize, juce::String* error)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxSize, error);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const void* data, size_t size, size_t maxSize,
                                                       juce::String* error)
{
    if (data == nullptr || size == 0)
        return fail (error, "empty document");

    if (size > maxSize)
        return fail (error, "document too large");

    // Strict UTF-8 first: no zero byte, no overlong form, no cut sequence at the end.
    if (! Utf8Text::isValid (data, size) || std::memchr (data, 0, size) != nullptr)
        return fail (error, "text is not valid UTF-8");

    pugi::xml_document document;
    // Comments, processing instructions, the declaration and the document type have flags of their
    // own; left out here, they produce no nodes. Text made only of white space between elements is
    // dropped likewise. Line ends become a single newline, and white space characters in attribute
    // values become spaces.
    const auto options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;
    const auto result = document.load_buffer (data, size, options, pugi::encoding_utf8);

    if (! result)
        return fail (error, juce::String ("not well-formed XML: ") + result.description());

    pugi::xml_node documentElement;

    for (auto node = document.first_child(); node; node = node.next_sibling())
    {
        if (node.type() == pugi::node_element)
        {
            // The first element found becomes the root; a second one refuses the whole document.
            if (documentElement)
                return fail (error, "more than one document element");

            documentElement = node;
        }
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        {
            return fail (error, "text outside the document element");
        }
    }

    if (! documentElement)
        return fail (error, "no document element");

    // Built without recursion, children prepended from the last one (appending walks the list each time).
    struct Pending
    {
        pugi::xml_node from;
        // Not owned: it points into the tree that root holds, and stays valid when the vector
        // reallocates.
        juce::XmlElement* to;
        int depth;
    };

    const auto rootName = textOf (documentElement.name());

    if (! juce::XmlElement::isValidXmlName (rootName))
        return fail (error, "invalid element name");

    // Owns everything built below, so each early return frees the partial tree.
    auto root = std::make_unique<juce::XmlElement> (rootName);
    // The document element counts as depth 1.
    std::vector<Pending> pending{ { documentElement, root.get(), 1 } };
    juce::String reason;

    while (! pending.empty())
    {
        // Taken by value, because the entry is popped next and later pushes may move the vector's
        // storage.
        const auto item = pending.back();
        pending.pop_back();

        if (! copyAttributes (item.from, *item.to, reason))
            return fail (error, reason);

        // For children a, b, c the loop meets c, b, a, and prepending each restores the order a,
        // b, c. An element is attached here still empty; its attributes and children follow when
        // its own entry is popped.
        for (auto child = item.from.last_child(); child; child = child.previous_sibling())
        {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            {
                item.to->prependChildElement (juce::XmlElement::createTextElement (textOf (child.value())));
                continue;
            }

            if (child.type() != pugi::node_element)
                continue;

            // An element at depth 64 may still hold text, but a child element would be at depth 65
            // and is refused.
            if (item.depth >= maxDepth)
                return fail (error, "elements nested too deeply");

            const auto name = textOf (child.name());

            if (! juce::XmlElement::isValidXmlName (name))
                return fail (error, "invalid element name");

            auto* element = new juce::XmlElement (name);
            // The parent takes ownership before the raw pointer is queued, so a later failure does
            // not leak the element.
            item.to->prependChildElement (element);
            pending.push_back ({ child, element, item.depth + 1 });
        }
    }

    return root;
}
} // namespace cmn
