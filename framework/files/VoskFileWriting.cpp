#include "VoskFileWriting.h"

#include "framework/files/VoskDescriptorOutputStream.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskRegularFile.h"
#include "framework/files/VoskSafeFileBatch.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <cstdlib>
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

bool isWriterTemporary (const juce::File& file)
{
    // makeTemporarySibling's form: "." + the target's name, extension and all (perhaps numbered
    // after it) + ".tmp"; a user's own ".notes.tmp" has no such name inside.
    const auto name = file.getFileName();
    const auto targetName = name.substring (1).dropLastCharacters (4);
    const auto isSiblingTemporary = name.startsWithChar ('.') && name.endsWith (".tmp") && ! targetName.startsWithChar ('.')
                                    && targetName.lastIndexOfChar ('.') > 0;

    return isSiblingTemporary || SafeFileBatch::isTemporaryFile (file);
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

// A replaced file's readers stay who they were: a private file stays private, and root writing
// over a user's file gives it back to that user. Only the permission bits are taken: a
// set-user-ID bit would let anyone run new content as the file's owner. A user who may not
// give a file away (not root) keeps it as their own.
juce::Result takeModeAndOwner (int descriptor, const juce::File& replaced)
{
    struct stat old {};

    if (lstat (replaced.getFullPathName().toRawUTF8(), &old) != 0 || ! S_ISREG (old.st_mode))
        return juce::Result::ok();

    struct stat now {};

    if (fstat (descriptor, &now) != 0)
        return failWithErrno();

    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown (descriptor, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return failWithErrno();

    // Not asked when already so: a file system without modes (FAT) refuses any change.
    if ((now.st_mode & 07777) != (old.st_mode & 0777) && fchmod (descriptor, old.st_mode & 0777) != 0)
        return failWithErrno();

    return juce::Result::ok();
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

juce::Result takeModeAndOwnerOf (const juce::File& replaced, const juce::File& temporary)
{
    const auto descriptor = open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (descriptor < 0)
        return failWithErrno();

    const auto taken = takeModeAndOwner (descriptor, replaced);
    close (descriptor);
    return taken;
}

namespace
{
juce::Result writeBesideThenReplace (const juce::File& replaced, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    juce::File temporary;
    const auto descriptor = createTemporaryBeside (replaced, temporary);

    if (descriptor < 0)
        return failWithErrno();

    // Before any byte: private content is never readable by others, even for a moment.
    if (const auto taken = takeModeAndOwner (descriptor, replaced); taken.failed())
    {
        close (descriptor);
        unlink (temporary.getFullPathName().toRawUTF8());
        return taken;
    }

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

juce::Result takeModeAndOwnerOf (const juce::File&, const juce::File&)
{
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
