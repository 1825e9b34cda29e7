#include "VoskFileWriting.h"

#include "VoskFolderListing.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <fcntl.h>
 #include <unistd.h>
#endif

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

juce::File makeNumberedSibling (const juce::File& file, int number)
{
    const auto suffix = " (" + juce::String (number) + ")" + file.getFileExtension();
    const auto room = 255 - (int) suffix.getNumBytesAsUTF8();
    return childFile (file.getParentDirectory(), fitFileName (file.getFileNameWithoutExtension(), room) + suffix);
}

juce::Result moveWithoutReplacing (const std::filesystem::path& source, const std::filesystem::path& target)
{
    const auto taken = juce::Result::fail ("'" + juce::String::fromUTF8 (target.filename().string().c_str()) + "' is there already");

   #if JUCE_WINDOWS
    // No hard link here: the name is looked at first, so two writers at the very same moment
    // could still meet.
    std::error_code error;

    if (std::filesystem::exists (std::filesystem::symlink_status (target, error)))
        return taken;

    std::filesystem::rename (source, target, error);
    return error ? juce::Result::fail (error.message()) : juce::Result::ok();
   #else
    if (link (source.c_str(), target.c_str()) == 0)
    {
        // Both names lead to the whole file now; the new one stays even should this fail.
        unlink (source.c_str());
        return juce::Result::ok();
    }

    if (errno == EEXIST)
        return taken;

   #if JUCE_LINUX
    // A file system without hard links (FAT on a stick) may still rename without replacing.
    if (renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return juce::Result::ok();

    if (errno == EEXIST)
        return taken;
   #endif

    // Neither (some network shares): the name is taken by creating it, which only one writer
    // can do, and the whole file then moved over that empty one.
    const auto placeholder = open (target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (placeholder < 0)
        return errno == EEXIST ? taken : juce::Result::fail (std::strerror (errno));

    close (placeholder);

    if (std::rename (source.c_str(), target.c_str()) == 0)
        return juce::Result::ok();

    const auto why = juce::Result::fail (std::strerror (errno));
    unlink (target.c_str());
    return why;
   #endif
}

juce::Result moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    return moveWithoutReplacing (pathOf (source), pathOf (target));
}

juce::Result moveToFreeName (const juce::File& source, const juce::File& target, juce::File& claimed)
{
    // Enough for any folder a person keeps; past it something else is wrong.
    constexpr int maxNumber = 100000;

    for (int number = 1; number <= maxNumber; ++number)
    {
        const auto candidate = number == 1 ? target : makeNumberedSibling (target, number);

        if (candidate.exists() || candidate.isSymbolicLink())
            continue;

        const auto moved = moveWithoutReplacing (source, candidate);

        if (moved.wasOk())
        {
            claimed = candidate;
            return moved;
        }

        // Taken since the look just now: by another writer, so try the next number.
        if (! candidate.exists() && ! candidate.isSymbolicLink())
            return moved;
    }

    return juce::Result::fail ("no free name of the form '" + makeNumberedSibling (target, 2).getFileName() + "' is left");
}

bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileSafely (target, text.getData(), text.getDataSize());
}
} // namespace vosk
