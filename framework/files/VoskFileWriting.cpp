#include "VoskFileWriting.h"

#include "framework/files/VoskDescriptorOutputStream.h"
#include "framework/files/VoskRegularFile.h"

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <cstdio>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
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

#if JUCE_LINUX || JUCE_MAC
namespace
{
juce::Result failWithErrno()
{
    return juce::Result::fail (std::strerror (errno));
}

// Always a new file: a name someone else took in between, or a link planted there, is never
// written through; another name is tried instead.
int createTemporaryBeside (const juce::File& target, juce::File& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = makeTemporarySibling (target);
        const auto descriptor = open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    return -1;
}

// Once the rename is on disk, the new name survives a power cut as well as the bytes do.
void syncFolderOf (const juce::File& file)
{
    const auto descriptor = open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        fsync (descriptor);
        close (descriptor);
    }
}

// Every byte written and checked, then synced, then closed; only then moved over the target.
juce::Result writeThenRename (const juce::File& temporary, int descriptor, const juce::File& target,
                              const std::function<bool (juce::OutputStream&)>& writeContent)
{
    DescriptorOutputStream out (descriptor);
    const auto wroteAll = writeContent (out);
    auto result = out.getStatus();

    if (result.wasOk() && ! wroteAll)
        result = juce::Result::fail ("the content could not be written whole");

    if (result.wasOk() && fsync (descriptor) != 0)
        result = failWithErrno();

    struct stat info {};

    if (result.wasOk() && (fstat (descriptor, &info) != 0 || (juce::int64) info.st_size != out.getEnd()))
        result = juce::Result::fail ("the file on disk is not the size written");

    if (close (descriptor) != 0 && result.wasOk())
        result = failWithErrno();

    if (result.wasOk() && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        result = failWithErrno();

    if (result.failed())
        unlink (temporary.getFullPathName().toRawUTF8());
    else
        syncFolderOf (target);

    return result;
}
} // namespace

juce::Result findReplaceableFile (const juce::File& target, juce::File& replaced)
{
    const auto* path = target.getFullPathName().toRawUTF8();
    struct stat info {};

    if (lstat (path, &info) != 0)
    {
        if (errno != ENOENT)
            return failWithErrno();

        replaced = target;
        return juce::Result::ok();
    }

    if (S_ISREG (info.st_mode))
    {
        replaced = target;
        return juce::Result::ok();
    }

    if (! S_ISLNK (info.st_mode))
        return juce::Result::fail (describeFileKind (info.st_mode));

    // Replacing the link itself would cut it from the file its owner made it for.
    if (stat (path, &info) != 0)
        return errno == ENOENT ? juce::Result::fail ("a link to nothing") : failWithErrno();

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail (describeFileKind (info.st_mode));

    std::unique_ptr<char, decltype (&std::free)> resolved (realpath (path, nullptr), &std::free);

    if (resolved == nullptr)
        return failWithErrno();

    replaced = juce::File (juce::String::fromUTF8 (resolved.get()));
    return juce::Result::ok();
}

namespace
{
juce::Result writeBesideThenReplace (const juce::File& replaced, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    juce::File temporary;
    const auto descriptor = createTemporaryBeside (replaced, temporary);

    if (descriptor < 0)
        return failWithErrno();

    return writeThenRename (temporary, descriptor, replaced, writeContent);
}
} // namespace
#else
juce::Result findReplaceableFile (const juce::File& target, juce::File& replaced)
{
    if (target.isDirectory())
        return juce::Result::fail ("a folder, not a file");

    replaced = target;
    return juce::Result::ok();
}

namespace
{
juce::Result writeBesideThenReplace (const juce::File& replaced, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    // Whole in memory first: the size on disk is then the check for a short write, which sets
    // no error on a FileOutputStream.
    juce::MemoryOutputStream content;

    if (! writeContent (content))
        return juce::Result::fail ("the content could not be written whole");

    juce::TemporaryFile temporary (replaced, makeTemporarySibling (replaced));

    {
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return out.getStatus();

        out.write (content.getData(), content.getDataSize());
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (temporary.getFile().getSize() != (juce::int64) content.getDataSize())
        return juce::Result::fail ("not every byte could be written (is the disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the file could not be replaced");

    return juce::Result::ok();
}
} // namespace
#endif

juce::Result replaceFileSafelyWith (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    juce::File replaced;
    const auto replaceable = findReplaceableFile (target, replaced);

    if (replaceable.failed())
        return replaceable;

    return writeBesideThenReplace (replaced, writeContent);
}

bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.write (data, numBytes); }).wasOk();
}

bool writeXmlSafely (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileSafely (target, text.getData(), text.getDataSize());
}
} // namespace vosk
