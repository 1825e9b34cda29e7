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

// Where the markup that starts at p ends: past a comment, a CDATA section or a processing
// instruction, found from after its opener as the parser finds it; end when it is not closed.
const char* pastSection (const char* p, const char* end, size_t openerLength, const char* terminator)
{
    const auto* found = find (p + openerLength, end, terminator);
    return found != nullptr ? found + std::strlen (terminator) : end;
}

// "<!" outside comments, CDATA sections and processing instructions: a document type or an
// entity declaration. Inside one of those it is text, and the parser reads it as text.
bool holdsDeclaration (const char* p, const char* end)
{
    while (p < end)
    {
        if (*p != '<')
            ++p;
        else if (startsWith (p, end, "<!--"))
            p = pastSection (p, end, 4, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = pastSection (p, end, 9, "]]>");
        else if (startsWith (p, end, "<?"))
            p = pastSection (p, end, 2, "?>");
        else if (startsWith (p, end, "<!"))
            return true;
        else
            ++p;
    }

    return false;
}

bool isHexDigit (unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** Walks the text the way JUCE's parser would on a well-formed document and measures how
    deep its elements nest. It accepts less than the parser does: where it is unsure it calls
    the text malformed, and the caller then bounds the depth by counting every "<". */
class XmlDepthCheck
{
public:
    XmlDepthCheck (const char* text, size_t size) : p (text), end (text + size) {}

    static constexpr int malformed = -1;
    /** A character reference cut off by the end of the text: the parser would read past it. */
    static constexpr int readsPastTheEnd = -2;

    /** The deepest nesting, or one of the two values above. */
    int measure()
    {
        skipMisc();

        if (! readElementStart())
            return failedTag();

        while (depth > 0)
        {
            if (p >= end)
                return malformed;

            if (*p != '<')
            {
                if (const auto read = skipText(); read != Read::ok)
                    return read == Read::pastTheEnd ? readsPastTheEnd : malformed;
            }
            else if (startsWith (p, end, "<!--"))
            {
                if (! skipPast (4, "-->"))
                    return malformed;
            }
            else if (startsWith (p, end, "<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return malformed;
            }
            else if (startsWith (p, end, "<?"))
            {
                if (! skipPast (2, "?>"))
                    return malformed;
            }
            else if (startsWith (p, end, "</"))
            {
                // The parser takes everything up to the next '>' as the closing tag.
                for (p += 2; p < end && *p != '>'; ++p)
                    if (*p == '<')
                        return malformed;

                if (p >= end)
                    return malformed;

                ++p;
                --depth;
            }
            else if (! readElementStart())
            {
                return failedTag();
            }
        }

        return deepest;
    }

private:
    int failedTag() const
    {
        return cutOff ? readsPastTheEnd : malformed;
    }

    // From after the opener, as the parser looks for the end: "<!-->" does not close itself.
    bool skipPast (size_t openerLength, const char* terminator)
    {
        const auto* found = find (p + openerLength, end, terminator);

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
                if (! skipPast (4, "-->"))
                    return;
            }
            else if (startsWith (p, end, "<?"))
            {
                if (! skipPast (2, "?>"))
                    return;
            }
            else
            {
                return;
            }
        }
    }

    enum class Read
    {
        ok,
        unsure,     // the parser may read this differently: the text counts as malformed
        pastTheEnd  // the parser would read beyond the end of the text
    };

    // A reference, up to where the parser goes on after it. Numeric ones are followed exactly
    // as it reads them: at most 12 decimal or 8 hexadecimal places, whatever follows; then it
    // skips one character more, the ";" or whatever stopped it. A named one must be "&name;":
    // the parser runs on to the next ";" anywhere, which could shift where a quoted value ends.
    Read skipReference()
    {
        const auto* q = p + 1;

        if (q < end && *q == '#')
        {
            ++q;

            if (q < end && (*q == 'x' || *q == 'X'))
            {
                int places = 0;

                for (++q; q < end && *q != ';' && isHexDigit ((unsigned char) *q) && ++places <= 8; ++q)
                {
                }

                if (q >= end)
                    return Read::pastTheEnd;

                p = q + 1;
                return Read::ok;
            }

            if (q < end && *q >= '0' && *q <= '9')
            {
                for (int places = 0; q < end && *q != ';' && ++places <= 12; ++q)
                {
                }

                // At the end the parser stops with "unexpected end of input".
                if (q >= end)
                    return Read::unsure;

                p = q + 1;
                return Read::ok;
            }

            // "&#" and anything else: the parser goes on right after the "#".
            p = q;
            return Read::ok;
        }

        const auto* start = q;

        while (q < end && isNameChar ((unsigned char) *q))
            ++q;

        if (q == start || q >= end || *q != ';')
            return Read::unsure;

        p = q + 1;
        return Read::ok;
    }

    Read skipText()
    {
        while (p < end && *p != '<')
        {
            if (*p == '&')
            {
                if (const auto read = skipReference(); read != Read::ok)
                    return read;
            }
            else
            {
                ++p;
            }
        }

        return Read::ok;
    }

    bool readName()
    {
        const auto* start = p;

        while (p < end && isNameChar ((unsigned char) *p))
            ++p;

        return p != start;
    }

    Read readQuotedValue()
    {
        const auto quote = *p++;

        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (const auto read = skipReference(); read != Read::ok)
                    return read;
            }
            else
            {
                ++p;
            }
        }

        if (p >= end)
            return Read::unsure;

        ++p;
        return Read::ok;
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

            if (const auto read = readQuotedValue(); read != Read::ok)
            {
                cutOff = read == Read::pastTheEnd;
                return false;
            }
        }
    }

    const char* p;
    const char* const end;
    int depth = 0;
    int deepest = 0;
    bool cutOff = false; // a tag ended in a reference the parser would read past
};

// Why the text must not reach the parser, or an empty string.
juce::String problemWith (const char* text, size_t size)
{
    if (size > maxXmlDocumentBytes)
        return "larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxXmlDocumentBytes);

    if (holdsDeclaration (text, text + size))
        return "holds a document type or entity declaration";

    const auto measured = XmlDepthCheck (text, size).measure();

    if (measured == XmlDepthCheck::readsPastTheEnd)
        return "ends inside a character reference, where the reader would run past the end of the text";

    if (measured > maxXmlElementDepth)
        return "nests elements more than " + juce::String (maxXmlElementDepth) + " deep";

    if (measured >= 0)
        return {};

    // Markup the walk cannot follow: each level the parser could enter takes one '<'.
    int openings = 0;

    for (size_t i = 0; i < size; ++i)
        openings += text[i] == '<' ? 1 : 0;

    if (openings > maxXmlElementDepth)
        return "malformed, with more than " + juce::String (maxXmlElementDepth)
               + " '<' in markup that cannot be followed, so it could nest elements more than that deep";

    return {};
}

// ValueTree::fromXml decodes an attribute named "base64:..." as a binary value.
juce::String lyingBinaryValueIn (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).startsWith ("base64:"))
            if (const auto problem = base64LengthProblem (element.getAttributeValue (i)); problem.isNotEmpty())
                return "holds a binary value " + element.getAttributeName (i) + " whose " + problem;

    for (auto* child : element.getChildIterator())
        if (const auto problem = lyingBinaryValueIn (*child); problem.isNotEmpty())
            return problem;

    return {};
}
} // namespace

juce::String base64LengthProblem (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return {}; // the decoder refuses it without reading

    // The number is read as an int, whatever its sign or size; each character after the dot
    // that the decoder takes carries six bits, so a sound number never exceeds what they hold.
    const auto number = text.substring (0, dot).trimStart();
    juce::int64 characters = 0;

    for (auto c = text.getCharPointer() + dot + 1; ! c.isEmpty(); ++c)
        if (*c >= '+' && *c <= 'z')
            ++characters;

    const auto holds = characters * 6 / 8;

    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return "length \"" + number.substring (0, 24) + "\" is not a plain number";

    if (number.length() > 18 || number.getLargeIntValue() > holds)
        return "length " + number.substring (0, 24) + " is more than its text holds (" + juce::String (holds) + " bytes)";

    return {};
}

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

        if (result.element != nullptr)
        {
            result.refusal = lyingBinaryValueIn (*result.element);

            if (result.refusal.isNotEmpty())
                result.element.reset();
        }
    }

    return result;
}

namespace
{
XmlReadResult parseRead (const juce::Result& read, const juce::MemoryBlock& data, bool onlyOuterElement)
{
    if (read.failed())
    {
        XmlReadResult result;
        result.refusal = read.getErrorMessage();
        return result;
    }

    return parseXmlSafely (data.getData(), data.getSize(), onlyOuterElement);
}
} // namespace

XmlReadResult readXmlFileSafely (const juce::File& file, bool onlyOuterElement)
{
    juce::MemoryBlock data;
    const auto read = readRegularFile (file, (juce::int64) maxXmlDocumentBytes, data);
    return parseRead (read, data, onlyOuterElement);
}

XmlReadResult readXmlFileSafely (const std::filesystem::path& path, bool onlyOuterElement)
{
    juce::MemoryBlock data;
    const auto read = readRegularFile (path, (juce::int64) maxXmlDocumentBytes, data);
    return parseRead (read, data, onlyOuterElement);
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
