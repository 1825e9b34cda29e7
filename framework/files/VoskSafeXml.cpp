#include "framework/files/VoskSafeXml.h"

#include "framework/files/VoskRegularFile.h"

#include <cstring>

namespace vosk
{
namespace
{
// The characters JUCE's parser takes for a tag or attribute name, ASCII part.
bool isNameChar (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isSpace (unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWith (const char* p, const char* end, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
}

const char* find (const char* p, const char* end, const char* what)
{
    const auto length = std::strlen (what);

    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, what, length) == 0)
            return p;

    return nullptr;
}

// "<!" opens a comment or a CDATA section; anything else after it declares something.
bool holdsDeclaration (const char* p, const char* end)
{
    for (; end - p >= 2; ++p)
        if (p[0] == '<' && p[1] == '!' && ! startsWith (p, end, "<!--") && ! startsWith (p, end, "<![CDATA["))
            return true;

    return false;
}

/** Walks the text the way JUCE's parser would on a well-formed document and measures how
    deep its elements nest. It accepts less than the parser does: where it is unsure it calls
    the text malformed, and the caller then bounds the depth by counting every "<". */
class XmlDepthCheck
{
public:
    XmlDepthCheck (const char* text, size_t size) : p (text), end (text + size) {}

    /** The deepest nesting, or -1 when the text is not plainly well-formed. */
    int measure()
    {
        skipMisc();

        if (! readElementStart())
            return -1;

        while (depth > 0)
        {
            if (p >= end)
                return -1;

            if (*p != '<')
            {
                if (! skipText())
                    return -1;
            }
            else if (startsWith (p, end, "<!--"))
            {
                if (! skipPast ("-->"))
                    return -1;
            }
            else if (startsWith (p, end, "<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return -1;
            }
            else if (startsWith (p, end, "<?"))
            {
                if (! skipPast ("?>"))
                    return -1;
            }
            else if (startsWith (p, end, "</"))
            {
                // The parser takes everything up to the next '>' as the closing tag.
                for (p += 2; p < end && *p != '>'; ++p)
                    if (*p == '<')
                        return -1;

                if (p >= end)
                    return -1;

                ++p;
                --depth;
            }
            else if (! readElementStart())
            {
                return -1;
            }
        }

        return deepest;
    }

private:
    bool skipPast (const char* terminator)
    {
        const auto* found = find (p + 2, end, terminator);

        if (found == nullptr)
            return false;

        p = found + std::strlen (terminator);
        return true;
    }

    // White space, comments and processing instructions, as the parser skips them.
    void skipMisc()
    {
        for (;;)
        {
            while (p < end && isSpace ((unsigned char) *p))
                ++p;

            if (startsWith (p, end, "<!--"))
            {
                if (! skipPast ("-->"))
                    return;
            }
            else if (startsWith (p, end, "<?"))
            {
                if (! skipPast ("?>"))
                    return;
            }
            else
            {
                return;
            }
        }
    }

    // "&name;", "&#123;" or "&#x1F;": anything else the parser reads in ways that could
    // shift where it thinks a quoted value ends.
    bool skipReference()
    {
        const auto* q = p + 1;
        auto isAllowed = isNameChar;

        if (q < end && *q == '#')
        {
            ++q;
            isAllowed = [] (unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X'; };
        }

        const auto* start = q;

        while (q < end && q - start <= 12 && isAllowed ((unsigned char) *q))
            ++q;

        if (q == start || q >= end || *q != ';')
            return false;

        p = q + 1;
        return true;
    }

    bool skipText()
    {
        while (p < end && *p != '<')
        {
            if (*p == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        return true;
    }

    bool readName()
    {
        const auto* start = p;

        while (p < end && isNameChar ((unsigned char) *p))
            ++p;

        return p != start;
    }

    bool readQuotedValue()
    {
        const auto quote = *p++;

        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (p >= end)
            return false;

        ++p;
        return true;
    }

    // From "<name" to the end of the tag; an open tag counts one level deeper.
    bool readElementStart()
    {
        if (p >= end || *p != '<')
            return false;

        ++p;

        if (! readName())
            return false;

        for (;;)
        {
            skipMisc();

            if (startsWith (p, end, "/>"))
            {
                p += 2;
                return true;
            }

            if (p < end && *p == '>')
            {
                ++p;
                deepest = juce::jmax (deepest, ++depth);
                return true;
            }

            if (! readName())
                return false;

            skipMisc();

            if (p >= end || *p != '=')
                return false;

            ++p;
            skipMisc();

            if (p >= end || (*p != '"' && *p != '\''))
                return false;

            if (! readQuotedValue())
                return false;
        }
    }

    const char* p;
    const char* const end;
    int depth = 0;
    int deepest = 0;
};

// The deepest the parser can recurse into this text.
int nestingBound (const char* text, size_t size)
{
    const auto measured = XmlDepthCheck (text, size).measure();

    if (measured >= 0)
        return measured;

    // Each level the parser enters takes one '<' of the text.
    int openings = 0;

    for (size_t i = 0; i < size; ++i)
        openings += text[i] == '<' ? 1 : 0;

    return openings;
}

// Why the text must not reach the parser, or an empty string.
juce::String problemWith (const char* text, size_t size)
{
    if (size > maxXmlDocumentBytes)
        return "larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxXmlDocumentBytes);

    if (holdsDeclaration (text, text + size))
        return "holds a document type or entity declaration";

    if (nestingBound (text, size) > maxXmlElementDepth)
        return "nests elements more than " + juce::String (maxXmlElementDepth) + " deep";

    return {};
}
} // namespace

XmlReadResult parseXmlSafely (const void* data, size_t numBytes, bool onlyOuterElement)
{
    XmlReadResult result;

    if (numBytes > maxXmlDocumentBytes)
    {
        result.refusal = "larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxXmlDocumentBytes);
        return result;
    }

    // As JUCE reads a file: UTF-16 by its byte-order mark, UTF-8 otherwise.
    juce::String text;
    const auto* bytes = static_cast<const char*> (data);

    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        text = juce::String::createStringFromData (data, (int) numBytes);
    else if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        text = juce::String::fromUTF8 (bytes + 3, (int) numBytes - 3);
    else
        text = juce::String::fromUTF8 (bytes, (int) numBytes);

    const auto* utf8 = text.toRawUTF8();
    result.refusal = problemWith (utf8, std::strlen (utf8));

    if (result.refusal.isEmpty())
    {
        // Built from text, the document has no input source: it can open no other file.
        juce::XmlDocument document (text);
        result.element = document.getDocumentElement (onlyOuterElement);
        result.parseError = document.getLastParseError();
    }

    return result;
}

XmlReadResult readXmlFileSafely (const juce::File& file, bool onlyOuterElement)
{
    juce::MemoryBlock data;

    if (const auto read = readRegularFile (file, (juce::int64) maxXmlDocumentBytes, data); read.failed())
    {
        XmlReadResult result;
        result.refusal = read.getErrorMessage();
        return result;
    }

    return parseXmlSafely (data.getData(), data.getSize(), onlyOuterElement);
}

std::unique_ptr<juce::XmlElement> getXmlFromBinarySafely (const void* data, int sizeInBytes)
{
    // JUCE's framing: a magic number, the text's length, then the UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // The text ends at its terminating zero, as String::fromUTF8 would read it.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = terminator != nullptr ? (size_t) (terminator - text) : available;

    return parseXmlSafely (text, length).element;
}
} // namespace vosk
