#include "VoskFileWriting.h"

namespace vosk
{
bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    juce::TemporaryFile temporary (target, target.getSiblingFile ("." + target.getFileName() + ".tmp")
                                               .getNonexistentSibling (false));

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
