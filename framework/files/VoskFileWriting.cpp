#include "VoskFileWriting.h"

namespace vosk
{
juce::String fitFileName (const juce::String& name, int maxBytes)
{
    if ((int) name.getNumBytesAsUTF8() <= maxBytes)
        return name;

    juce::String fitted;
    int bytes = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto size = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (bytes + size > maxBytes)
            break;

        fitted << juce::String::charToString (c);
        bytes += size;
    }

    return fitted;
}

juce::File makeTemporarySibling (const juce::File& target)
{
    // 255 bytes is the longest name most file systems take; the rest leaves room for the dot,
    // the ending and the number that getNonexistentSibling may add.
    constexpr int roomForName = 255 - 24;
    return target.getSiblingFile ("." + fitFileName (target.getFileName(), roomForName) + ".tmp").getNonexistentSibling (false);
}

bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    juce::TemporaryFile temporary (target, makeTemporarySibling (target));

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        out.write (data, numBytes);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write (a full disk) sets no error on the stream; only the size shows it.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileSafely (target, text.getData(), text.getDataSize());
}
} // namespace vosk
