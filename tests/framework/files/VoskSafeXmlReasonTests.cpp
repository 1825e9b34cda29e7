// The guard refuses a document for what is really in it, and says which.
#include "framework/files/VoskSafeXml.h"

#include <gtest/gtest.h>

namespace
{
// Passes the text's UTF-8 bytes and their count, not its character count, the same way the checked
// reader receives bytes from a file.
vosk::XmlReadResult parseText (const juce::String& text)
{
    return vosk::parseXmlSafely (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A preset three levels deep with more than enough elements to pass the depth bound if each
// '<' were counted as a level.
juce::String presetWith (const juce::String& value)
{
    juce::String params;

    // Forty PARAM elements put well over 32 '<' into a document only three levels deep, so a guard
    // that counted each '<' as a level would refuse every preset built here.
    for (int i = 0; i < 40; ++i)
        params << "<PARAM id=\"p" << i << "\" value=\"0.5\"/>";

    // The value lands twice, once in an attribute and once as element text, so a reference is
    // tried in both places.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"" + value + "\"><PARAMS>" + params
           + "<PARAM id=\"t\">" + value + "</PARAM></PARAMS></VXPreset>\n";
}
} // namespace

TEST (VoskSafeXmlReasons, WellFormedDocumentsReachTheParser)
{
    // Each text carries a declaration marker only inside a comment, CDATA section or processing
    // instruction, or a character reference with long runs of digits; none of these may be
    // refused.
    const juce::String cases[] = {
        "<!-- <!DOCTYPE r [<!ENTITY a \"b\">]> --><r/>",
        "<?xml version=\"1.0\"?>\n<!-- a note: <!ENTITY is not used here --><r/>",
        "<r><!-- <!DOCTYPE r> --><a/></r>",
        "<r><![CDATA[<!DOCTYPE r [<!ENTITY a \"b\">]>]]></r>",
        "<?tool <!x ?><r/>",
        presetWith ("&#00000000000065;"),            // 14 digits
        presetWith ("&#0000000000000000000000065;"), // 27 digits
        presetWith ("&#x0000000041;"),                // 10 hexadecimal places
        presetWith ("a&#12345678901234567890;b"),
        "<VXPreset v=\"&#1" + juce::String::repeatedString ("<a>", 40) + ";\"><PARAMS/></VXPreset>", // read as its digits
    };

    for (const auto& text : cases)
    {
        // Cut to 120 characters, since several cases run to thousands.
        SCOPED_TRACE (text.substring (0, 120).toStdString());
        const auto read = parseText (text);
        // An empty refusal means the guard handed the text on.
        EXPECT_TRUE (read.refusal.isEmpty()) << read.refusal;

        // Exactly what JUCE's parser makes of it.
        const auto direct = juce::parseXML (text);
        EXPECT_NE (direct, nullptr);
        // Both pointers are checked before use, and attribute order counts, since false does not
        // ignore it.
        EXPECT_TRUE (read.element != nullptr && direct != nullptr && read.element->isEquivalentTo (direct.get(), false));
    }
}

TEST (VoskSafeXmlReasons, RefusalsNameWhatIsThere)
{
    // The outer r is one level itself, so depth 32 gives 33 levels in all.
    const auto deep = [] (const juce::String& value, int depth)
    {
        return "<r v=\"" + value + "\">" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) + "</r>";
    };

    struct Case
    {
        const char* label;
        juce::String text;
        // Only a part of the message, which must appear somewhere in the refusal.
        const char* refusal;
    };

    const Case cases[] = {
        { "a document type after a comment", "<!-- c --><!DOCTYPE r [<!ENTITY a \"&a;\">]><r v=\"&a;\"/>", "document type or entity declaration" },
        { "after the header and an instruction", "<?xml version=\"1.0\"?><?pi x?>\n<!DOCTYPE r SYSTEM \"/dev/zero\"><r/>",
          "document type or entity declaration" },
        { "a declaration after a closed comment", "<r><!-- <! --></r><!ENTITY a \"b\">", "document type or entity declaration" },
        { "a declaration after a closed CDATA section", "<r><![CDATA[x]]><!ELEMENT r ANY></r>", "document type or entity declaration" },
        { "33 levels with a long reference", deep ("&#00000000000065;", vosk::maxXmlElementDepth), "nests elements more than 32 deep" },
        { "a hexadecimal reference cut off by the end", presetWith ("x").upToLastOccurrenceOf ("<PARAM id=\"t\">", false, false) + "<a v=\"&#x41",
          "ends inside a character reference" },
        { "text the walk cannot follow, with many '<'", "<r>a & b" + juce::String::repeatedString ("<a>", 40) + "</r>", "malformed, with more than 32 '<'" },
        { "larger than the bound", "<a v=\"" + juce::String::repeatedString ("x", (int) vosk::maxXmlDocumentBytes) + "\"/>", "larger than" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto read = parseText (c.text);
        EXPECT_EQ (read.element, nullptr);
        // The label names the case, and the refusal must say what made the guard refuse it.
        EXPECT_TRUE (read.refusal.contains (c.refusal)) << read.refusal;
    }

    // Up to the bound, a long reference changes nothing.
    EXPECT_TRUE (parseText (deep ("&#00000000000065;", vosk::maxXmlElementDepth - 1)).refusal.isEmpty());
}
