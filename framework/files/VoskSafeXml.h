#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace vosk
{
/** A preset or a host state is a few KB; anything this large is not one. */
constexpr size_t maxXmlDocumentBytes = 1024 * 1024;

/** Presets and host states nest three or four elements deep; JUCE's parser recurses once per
    level, so a deeper document could run the thread out of stack. */
constexpr int maxXmlElementDepth = 32;

/** Why JUCE's base64 text ("length.characters", as MemoryBlock::toBase64Encoding writes it)
    cannot be decoded safely, or an empty string: JUCE's decoder allocates the length before
    the '.' as it stands, before it reads a character. */
juce::String base64LengthProblem (const juce::String& text);

/** What reading one XML document gave. */
struct XmlReadResult
{
    std::unique_ptr<juce::XmlElement> element; // null when refused or when it does not parse
    juce::String refusal;                      // why it was refused (before or after parsing); empty when it was not
    juce::String parseError;                   // the parser's complaint, also about a document it half read
};

/** The one way the plug-in reads XML it did not write itself in this session (preset files,
    packs, host states). Before JUCE's parser sees the text, it refuses:
    - a document type or entity declaration: the parser expands entities without limit
      (a recursive one exhausts the stack) and reads a SYSTEM file to its end (/dev/zero).
      "<!" inside a comment, a CDATA section or a processing instruction is text, not one;
    - more than maxXmlDocumentBytes;
    - elements nested deeper than maxXmlElementDepth, measured as the parser reads the text;
      markup that cannot be followed so is bounded by its count of '<';
    - a character reference cut off by the end of the text, which the parser reads past.
    A document that parses is refused still when an attribute named "base64:..." (a binary
    value, as ValueTree::fromXml decodes it) announces more bytes than its text holds.
    No external file is ever read. Text that passes and still does not parse gives a null
    element with an empty refusal, as JUCE's own parser would. */
XmlReadResult parseXmlSafely (const void* data, size_t numBytes, bool onlyOuterElement = false);

/** parseXmlSafely on a file's bytes. Only a regular file is read (never a pipe or a device),
    and never more than the bound. */
XmlReadResult readXmlFileSafely (const juce::File& file, bool onlyOuterElement = false);
/** The same for a path as the disk's own bytes, which a juce::File may not be able to hold. */
XmlReadResult readXmlFileSafely (const std::filesystem::path& path, bool onlyOuterElement = false);

/** AudioProcessor::getXmlFromBinary with parseXmlSafely in place of JUCE's parser: the host
    state of a project from elsewhere is as untrusted as any file. */
std::unique_ptr<juce::XmlElement> getXmlFromBinarySafely (const void* data, int sizeInBytes);
} // namespace vosk
