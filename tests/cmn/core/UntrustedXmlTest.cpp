/*
 * Checks UntrustedXml::parse() and the strict UTF-8 test in Utf8Text. Sound documents must come
 * back as the juce::XmlElement tree the rest of the program works with, and text written by that
 * class must read back equal. Broken or oversized input must give a null pointer and a reason.
 * Limits are taken from the parser's own constants, so the tests follow when those change.
 */
#include "cmn/core/UntrustedXml.h"
#include "cmn/core/Utf8Text.h"

#include <gtest/gtest.h>

namespace
{
// Works on raw bytes with an explicit length, so that invalid UTF-8 and zero bytes arrive
// unchanged.
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes, juce::String* error = nullptr,
                                              size_t maxSize = cmn::UntrustedXml::defaultMaxSize)
{
    return cmn::UntrustedXml::parse (bytes.data(), bytes.size(), maxSize, error);
}
} // namespace

TEST (UntrustedXml, DocumentComesBackAsTheXmlClassesHoldIt)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><!DOCTYPE r>"
                             "<r a=\"1 &amp; 2\" b='&#x263A;'>\r\n  <x>one<![CDATA[<two>]]></x>\r\n"
                             "  <y/>caf\xC3\xA9<?pi?></r>";
    const auto root = parseBytes (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "r");
    EXPECT_EQ (root->getStringAttribute ("a"), "1 & 2");
    EXPECT_EQ (root->getStringAttribute ("b"), juce::String::fromUTF8 ("\xE2\x98\xBA"));
    // The three children are x, y and the text after y. The line breaks and indentation between
    // the tags do not become text elements of their own.
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getAllSubText(), "one<two>");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "y");
    EXPECT_EQ (root->getChildElement (2)->getText(), juce::String::fromUTF8 ("caf\xC3\xA9"));

    // The program's own document text reads back identically.
    juce::XmlElement made ("Patches");
    made.setAttribute ("ver", 1);
    // Quotes, angle brackets and a non-ASCII letter in one value: all of them have to survive
    // being escaped by toString() and read again.
    made.createNewChildElement ("patch")->setAttribute ("name", juce::String::fromUTF8 ("\"<Caf\xC3\xA9>\""));
    const auto again = cmn::UntrustedXml::parse (made.toString());
    ASSERT_NE (again, nullptr);
    // With false, the order of the attributes has to match as well.
    EXPECT_TRUE (again->isEquivalentTo (&made, false));
}

TEST (UntrustedXml, HostileInputIsRefusedWithAReason)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "ends in a UTF-8 lead byte", "<a>x\xD3" },
        { "overlong form", "<a>\xC0\xAF</a>" },
        { "surrogate", "<a>\xED\xA0\x80</a>" },
        { "zero byte", std::string ("<a>\0</a>", 8) },
        { "not closed", "<a><b></a>" },
        { "two document elements", "<a/><b/>" },
        { "no document element", "<!-- only -->" },
        { "repeated attribute", "<a x='1' x='2'/>" },
        { "too many attributes",
          []
          {
              std::string s = "<a";
              // Running up to and including the limit gives one attribute too many. Each has its
              // own number, so the rule against repeated names cannot be what refuses the
              // document.
              for (int i = 0; i <= cmn::UntrustedXml::maxAttributes; ++i)
                  s += " a" + std::to_string (i) + "='1'";
              return s + "/>";
          }() },
        { "nested too deeply",
          []
          {
              std::string s;
              // One level more than allowed. Every tag is closed again below, which leaves the
              // depth as the only thing wrong.
              for (int i = 0; i < cmn::UntrustedXml::maxDepth + 1; ++i)
                  s += "<a>";
              for (int i = 0; i < cmn::UntrustedXml::maxDepth + 1; ++i)
                  s += "</a>";
              return s;
          }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        // Only a null result and some reason are asked for; the wording of the messages is left
        // free.
        EXPECT_EQ (parseBytes (c.bytes, &error), nullptr);
        EXPECT_TRUE (error.isNotEmpty());
    }

    // Nesting up to the limit is fine; the size limit counts every byte.
    std::string deepest;
    for (int i = 0; i < cmn::UntrustedXml::maxDepth; ++i)
        deepest += "<a>";
    for (int i = 0; i < cmn::UntrustedXml::maxDepth; ++i)
        deepest += "</a>";
    EXPECT_NE (parseBytes (deepest), nullptr);
    // "<a/>" is four bytes long: a limit of 4 lets it in, a limit of 3 does not.
    EXPECT_NE (parseBytes ("<a/>", nullptr, 4), nullptr);
    EXPECT_EQ (parseBytes ("<a/>", nullptr, 3), nullptr);
}

TEST (UntrustedXml, DeclaredEntitiesAreNeverExpanded)
{
    // Expanded, f would be three times e, thirty letters in all. The reference must instead stay
    // in the text as the three characters "&f;", while the document itself is still accepted.
    const auto root = parseBytes ("<!DOCTYPE a [<!ENTITY e 'xxxxxxxxxx'><!ENTITY f '&e;&e;&e;'>]><a>&f;</a>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getAllSubText(), "&f;");
}

TEST (UntrustedXml, ProcessingInstructionBeforeTextDoesNotHang)
{
    const auto root = parseBytes ("<a><?x?>b</a>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getAllSubText(), "b");
}

TEST (Utf8Text, StrictValidity)
{
    // The valid rows cover sequences of one to four bytes. The overlong ones spell a character in
    // one byte more than it needs: C1 BF would be U+007F, E0 9F BF U+07FF and F0 8F BF BF U+FFFF,
    // each the highest value that fits the shorter form. The last three rows are a five-byte form,
    // a lead byte with nothing after it and a continuation byte on its own.
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "", true },
        { "plain", true },
        { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8", true },
        { "\xF4\x8F\xBF\xBF", true },  // U+10FFFF
        { "\xC1\xBF", false },         // overlong
        { "\xE0\x9F\xBF", false },     // overlong
        { "\xF0\x8F\xBF\xBF", false }, // overlong
        { "\xED\xBF\xBF", false },     // surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xF8\x88\x80\x80\x80", false },
        { "\xC3", false },
        { "\x80", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cmn::Utf8Text::isValid (c.bytes.data(), c.bytes.size()), c.valid)
            << juce::String::toHexString (c.bytes.data(), (int)c.bytes.size());
}
