/*
 * Exercises the three guarded readers: in-memory text, files on disk, and plug-in state framed in
 * binary. Each result is sorted as parsed, unparsed or refused, and when a reason is expected it
 * must appear in the refusal. Every in-memory case must also finish within one second of this
 * thread's CPU time, so a flood or an endless read shows up as a failure rather than a hang. A
 * text that passes must give back exactly what juce::parseXML makes of it.
 */
#include "framework/files/VoskSafeXml.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/stat.h>

namespace
{
enum class Outcome
{
    parsed,   // an element comes back
    unparsed, // handed to the parser, which found no element
    refused   // no element comes back, with the reason
};

// A refusal takes precedence: an element is only counted when no reason came back.
Outcome outcomeOf (const vosk::XmlReadResult& result)
{
    if (result.refusal.isNotEmpty())
        return Outcome::refused;

    return result.element != nullptr ? Outcome::parsed : Outcome::unparsed;
}

// Gives depth nested levels, all closed; for example depth 2 gives "<a><a></a></a>".
juce::String nested (const juce::String& open, const juce::String& close, int depth)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

vosk::XmlReadResult parseText (const juce::String& text)
{
    return vosk::parseXmlSafely (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Measured on this thread, so other tests running at the same time do not count.
double threadCpuSeconds()
{
    // The thread clock leaves out time spent in other threads, so a busy machine does not fail the
    // one-second limit.
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 1 s and 500000000 ns give 1.5.
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

TEST (VoskSafeXml, RefusesWhatCouldCrashOrFloodTheParserAndReadsTheRest)
{
    const juce::String preset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VXPreset presetName=\"A\" author=\"me &amp; you\">"
                                "<PARAMS><PARAM id=\"gain\" value=\"0.5\"/></PARAMS><MODCURVE v=\"0.1,0.2\"/></VXPreset>\n";
    // Exactly at the bound, so it must still parse; one level more is refused further down.
    const juce::String deepAllowed = nested ("<a>", "</a>", vosk::maxXmlElementDepth);

    // A binary value as a ValueTree writes it: "base64:" names it, its text begins with its length.
    juce::ValueTree binary ("r");
    // One hundred bytes of the preset's text, enough to give a long base64 value whose stated
    // length matches what it holds.
    binary.setProperty ("b", juce::MemoryBlock (preset.toRawUTF8(), 100), nullptr);

    struct Case
    {
        const char* label;
        juce::String text;
        Outcome expected;
        // Empty for cases that expect no refusal.
        const char* refusal = "";
    };

    // The cases fall into three groups: texts that must parse, texts handed to the parser that it
    // rejects, and texts the guard refuses with the given words.
    const Case cases[] = {
        { "a preset as the writer makes it", preset, Outcome::parsed },
        { "nesting up to the bound", deepAllowed, Outcome::parsed },
        { "comments, CDATA and references", "<!-- c --><a x='1 &lt; 2' y=\"&#x41;&#66;\"><!-- </a> --><![CDATA[</a><b>]]>t&gt;</a>",
          Outcome::parsed },
        { "text that is no XML", "this is not a preset", Outcome::unparsed },
        { "a preset cut short", preset.substring (0, 80), Outcome::unparsed },
        { "recursive entity", "<!DOCTYPE VXPreset [<!ENTITY a \"&a;\">]>\n<VXPreset author=\"&a;\"/>", Outcome::refused, "declaration" },
        { "entities that multiply", "<!DOCTYPE r [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><r v=\"&b;&b;&b;\"/>",
          Outcome::refused, "declaration" },
        { "external document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE VXPreset SYSTEM \"/dev/zero\">\n<VXPreset author=\"&a;\"/>",
          Outcome::refused, "declaration" },
        { "entity declared later in the text", "<VXPreset/><!ENTITY a \"b\">", Outcome::refused, "declaration" },
        { "nesting past the bound", nested ("<a>", "</a>", vosk::maxXmlElementDepth + 1), Outcome::refused, "deep" },
        { "a hundred thousand open tags", juce::String::repeatedString ("<a>", 100000), Outcome::refused, "deep" },
        // The parser skips comments inside a tag: a naive scan would see "/>" and count nothing.
        { "open tags hidden behind comments", juce::String::repeatedString ("<a <!-- /> -->>", 1000), Outcome::refused, "deep" },
        { "open tags hidden in a broken reference", "<r v=\"&x" + juce::String::repeatedString ("<a>", 1000) + ";\"/>",
          Outcome::refused, "deep" },
        { "larger than the bound", "<a v=\"" + juce::String::repeatedString ("x", (int) vosk::maxXmlDocumentBytes) + "\"/>",
          Outcome::refused, "larger" },
        // ValueTree::fromXml allocates what a binary value's length says before it reads the text.
        { "a binary value as written", binary.toXmlString(), Outcome::parsed },
        { "a binary value of negative length", "<r><PARAM base64:b=\"-498.ABCD\"/></r>", Outcome::refused, "\"-498\" is not a plain number" },
        { "a binary value longer than its text", "<r base64:b=\"2147483647.ABCD\"/>", Outcome::refused, "is more than its text holds (3 bytes)" },
        { "a binary value one byte longer than its text", "<r base64:b=\"4.ABCD\"/>", Outcome::refused, "more than its text holds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto before = threadCpuSeconds();
        const auto result = parseText (c.text);
        // A one-second limit per case, which is far more than a well-behaved parse needs.
        EXPECT_LT (threadCpuSeconds() - before, 1.0);
        EXPECT_EQ (outcomeOf (result), c.expected) << result.refusal;
        EXPECT_TRUE (result.refusal.contains (c.refusal)) << result.refusal;
    }

    // What gets through is what JUCE's parser makes of it.
    const auto read = parseText (preset);
    ASSERT_NE (read.element, nullptr);
    EXPECT_TRUE (read.element->isEquivalentTo (juce::parseXML (preset).get(), false));
    // The "&amp;" in the author attribute comes back as "&", so ordinary references still resolve
    // after the guard.
    EXPECT_EQ (read.element->getStringAttribute ("author"), "me & you");
}

TEST (VoskSafeXml, ReadsOnlyRegularFilesAndOnlyUpToTheBound)
{
    TemporaryHome home;
    const auto folder = home.getFolder();
    const juce::String preset = "<VXPreset author=\"me\"/>";

    const auto plain = folder.getChildFile ("plain.xml");
    ASSERT_TRUE (plain.replaceWithText (preset));

    // UTF-16 with a byte-order mark, as some editors save it.
    const auto wide = folder.getChildFile ("wide.xml");
    // Writes UTF-16 with a byte-order mark; the expected outcome is parsed, so the file reader
    // must decode that encoding.
    ASSERT_TRUE (wide.replaceWithText (preset, true, true, nullptr));

    const auto linked = folder.getChildFile ("linked.xml");
    // Makes linked a link to plain; a link to a regular file is expected to read like the file
    // itself.
    ASSERT_TRUE (plain.createSymbolicLink (linked, true));

    const auto zero = folder.getChildFile ("zero.xml");
    // A link to an endless device, which must be refused for what it leads to, not for its name.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    const auto pipe = folder.getChildFile ("pipe.xml");
    // A named pipe, which is not a regular file either, must be refused in the same way.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const auto big = folder.getChildFile ("big.xml");
    // The attribute alone fills the bound, so the markup around it pushes the file past it.
    ASSERT_TRUE (big.replaceWithText ("<a v=\"" + juce::String::repeatedString ("x", (int) vosk::maxXmlDocumentBytes) + "\"/>"));

    struct Case
    {
        juce::File file;
        Outcome expected;
        const char* refusal;
    };

    const Case cases[] = {
        { plain, Outcome::parsed, "" },
        { wide, Outcome::parsed, "" },
        { linked, Outcome::parsed, "" },
        { zero, Outcome::refused, "not a regular file" },
        { pipe, Outcome::refused, "not a regular file" },
        { big, Outcome::refused, "larger" },
        { folder, Outcome::refused, "" },
        { folder.getChildFile ("missing.xml"), Outcome::refused, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        const auto result = vosk::readXmlFileSafely (c.file, true);
        EXPECT_EQ (outcomeOf (result), c.expected) << result.refusal;
        EXPECT_TRUE (result.refusal.contains (c.refusal)) << result.refusal;

        // Only a parsed case has an element that can be dereferenced.
        if (c.expected == Outcome::parsed)
        {
            EXPECT_EQ (result.element->getStringAttribute ("author"), "me");
        }
    }
}

TEST (VoskSafeXml, HostStateFramingAsJuceWritesIt)
{
    juce::XmlElement state ("PARAMS");
    state.setAttribute ("currentPreset", "Warm");
    juce::MemoryBlock framed;
    // JUCE's own framing of the state, so the safe reader is checked against what a host gets
    // back.
    juce::AudioProcessor::copyXmlToBinary (state, framed);

    const auto read = vosk::getXmlFromBinarySafely (framed.getData(), (int) framed.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    // The same framing around a hostile document, and framings that are no state at all.
    juce::MemoryOutputStream hostile;
    const juce::String text = "<!DOCTYPE PARAMS [<!ENTITY a \"&a;\">]><PARAMS currentPreset=\"&a;\"/>";
    hostile.writeInt (0x21324356);
    // The length counts the text plus the zero byte written after it.
    hostile.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    hostile << text;
    hostile.writeByte (0);

    EXPECT_EQ (vosk::getXmlFromBinarySafely (hostile.getData(), (int) hostile.getDataSize()), nullptr);
    // Eight bytes hold only the framing and none of the text.
    EXPECT_EQ (vosk::getXmlFromBinarySafely (framed.getData(), 8), nullptr);
    // Eleven bytes of text with no framing in front of them.
    EXPECT_EQ (vosk::getXmlFromBinarySafely ("not a state", 11), nullptr);
    EXPECT_EQ (vosk::getXmlFromBinarySafely (nullptr, 0), nullptr);
}
