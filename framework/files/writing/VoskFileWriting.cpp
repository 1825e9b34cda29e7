#include "framework/files/writing/VoskFileWriting.h"

#include "framework/files/writing/VoskDescriptorOutputStream.h"
#include "framework/files/VoskFolderListing.h"
#include "framework/files/VoskRegularFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#if ! JUCE_WINDOWS
 #include <csignal>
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

namespace
{
// A temporary is named "." + (the target's name, shortened) + "." + writer's process id + "-" +
// random hex + this ending: hidden, never "*.xml", and the process id tells a leftover from a
// file another process is writing right now.
const std::string temporaryEnding { ".sombrel-tmp" };
// What the batch of earlier versions named its temporaries: the same, with a count for the hex.
const std::string earlierBatchEnding { ".staging" };

bool isAllOf (const std::string& text, const char* characters)
{
    return ! text.empty() && text.find_first_not_of (characters) == std::string::npos;
}

bool endsWith (const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}

struct TemporaryName
{
    bool isTemporary = false;
    int writer = 0; // the writer's process id; 0 when the name does not tell it
};

TemporaryName readTemporaryName (const std::string& name)
{
    if (name.size() < 2 || name[0] != '.')
        return {};

    for (const auto* ending : { &temporaryEnding, &earlierBatchEnding })
    {
        if (! endsWith (name, *ending))
            continue;

        const auto stem = name.substr (0, name.size() - ending->size());
        const auto dot = stem.rfind ('.');

        if (dot == 0 || dot == std::string::npos)
            return {};

        const auto stamp = stem.substr (dot + 1);
        const auto dash = stamp.find ('-');

        if (dash == std::string::npos)
            return {};

        const auto processId = stamp.substr (0, dash);
        const auto rest = stamp.substr (dash + 1);
        const auto restDigits = ending == &temporaryEnding ? "0123456789abcdef" : "0123456789";

        if (! isAllOf (processId, "0123456789") || processId.size() > 9 || ! isAllOf (rest, restDigits) || rest.size() > 16)
            return {};

        return { true, std::stoi (processId) };
    }

    // The save of earlier versions: "." + preset file name + ".tmp", a number before ".tmp" when
    // that was taken. Its writer is not named.
    if (endsWith (name, ".tmp"))
    {
        auto stem = name.substr (0, name.size() - 4);

        while (! stem.empty() && stem.back() >= '0' && stem.back() <= '9')
            stem.pop_back();

        if (! stem.empty() && stem.back() == '_')
            stem.pop_back();

        return { endsWith (stem, ".xml") && stem.size() > 5, 0 };
    }

    return {};
}
} // namespace

bool isWritersTemporary (const juce::File& file)
{
    return readTemporaryName (file.getFileName().toStdString()).isTemporary;
}

FileWritingSeams& fileWritingSeams()
{
    static FileWritingSeams seams;
    return seams;
}

namespace
{
// Longest file name, in bytes, that every file system the files live on takes.
constexpr int maxNameBytes = 255;

// A temporary whose writer cannot be told to be gone is cleared once it is this old.
constexpr juce::int64 staleAfterSeconds = 24 * 60 * 60;

int currentProcessId()
{
   #if JUCE_WINDOWS
    return (int) GetCurrentProcessId();
   #else
    return (int) getpid();
   #endif
}

juce::File makeTemporaryName (const juce::File& target)
{
    const auto stamp = "." + juce::String (currentProcessId()) + "-" + juce::String::toHexString (juce::Random().nextInt())
                       + juce::String (temporaryEnding);
    const auto room = maxNameBytes - 1 - (int) stamp.getNumBytesAsUTF8();
    return childFile (target.getParentDirectory(), "." + fitFileName (target.getFileName(), room) + stamp);
}

bool isProcessGone (int processId)
{
   #if JUCE_LINUX || JUCE_MAC
    return kill ((pid_t) processId, 0) != 0 && errno == ESRCH;
   #else
    juce::ignoreUnused (processId);
    return false;
   #endif
}

// Two live writers never take each other's files: only a writer whose process is gone, or
// one silent for a day, loses its temporary.
bool isAbandoned (const TemporaryName& name, juce::int64 secondsOld)
{
    if (secondsOld > staleAfterSeconds)
        return true;

    return name.writer > 0 && name.writer != currentProcessId() && isProcessGone (name.writer);
}
} // namespace

#if JUCE_LINUX || JUCE_MAC
namespace
{
juce::Result failWithErrno()
{
    return juce::Result::fail (std::strerror (errno));
}

int hardLink (const char* existing, const char* newName)
{
    const auto seam = fileWritingSeams().hardLink;
    return seam != nullptr ? seam (existing, newName) : link (existing, newName);
}

int renameWithoutReplacing (const char* from, const char* to)
{
    if (const auto seam = fileWritingSeams().renameWithoutReplacing; seam != nullptr)
        return seam (from, to);

   #if JUCE_LINUX
    return renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
   #else
    errno = ENOTSUP;
    return -1;
   #endif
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

void syncFolder (const juce::File& folder)
{
    // Best effort: the rename has happened either way, and some file systems cannot sync a folder.
    if (const auto descriptor = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); descriptor >= 0)
    {
        fsync (descriptor);
        close (descriptor);
    }

    if (const auto seam = fileWritingSeams().folderSynced; seam != nullptr)
        seam (folder);
}

void clearAbandonedTemporaries (const juce::File& folder)
{
    std::error_code error;
    const auto now = std::time (nullptr);

    for (std::filesystem::directory_iterator it (pathOf (folder), error), end; ! error && it != end; it.increment (error))
    {
        const auto name = readTemporaryName (it->path().filename().string());
        struct stat info {};

        // Only regular files: whatever else carries such a name was not made by a writer.
        if (name.isTemporary && lstat (it->path().c_str(), &info) == 0 && S_ISREG (info.st_mode)
            && isAbandoned (name, (juce::int64) (now - info.st_mtime)))
            unlink (it->path().c_str());
    }
}

juce::Result StagedFile::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                                const juce::File& modeFrom, Sync sync)
{
    discard();
    int descriptor = -1;

    // Always a new file: a name someone else took in between, or a link planted there, is never
    // written through; another name is tried instead.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        const auto candidate = makeTemporaryName (target);
        descriptor = open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (descriptor >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            return failWithErrno();
    }

    if (descriptor < 0)
        return juce::Result::fail ("no free name for a temporary file beside it");

    // Before any byte: private content is never readable by others, even for a moment.
    auto result = modeFrom == juce::File() ? juce::Result::ok() : takeModeAndOwner (descriptor, modeFrom);

    if (result.wasOk())
    {
        DescriptorOutputStream out (descriptor);
        const auto wroteAll = writeContent (out);
        result = out.getStatus();

        if (result.wasOk() && ! wroteAll)
            result = juce::Result::fail ("the content could not be written whole");

        if (result.wasOk() && sync == Sync::file && fsync (descriptor) != 0)
            result = failWithErrno();

        struct stat info {};

        if (result.wasOk() && (fstat (descriptor, &info) != 0 || (juce::int64) info.st_size != out.getEnd()))
            result = juce::Result::fail ("the file on disk is not the size written");
    }

    if (close (descriptor) != 0 && result.wasOk())
        result = failWithErrno();

    if (result.failed())
        discard();

    return result;
}

namespace
{
juce::Result renameOver (const juce::File& temporary, const juce::File& target)
{
    // What replaceFileSafely would replace, and nothing else: a pipe or a device that has the
    // name stays as it is.
    juce::File replaced;

    if (const auto replaceable = findReplaceableFile (target, replaced); replaceable.failed())
        return replaceable;

    // The temporary lies beside the name, not beside the file a link there leads to.
    if (replaced != target)
        return juce::Result::fail ("a link; nothing is replaced through one");

    // Not File::replaceFileIn: when the rename fails it deletes the target and copies, which
    // could leave a cut-off file.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failWithErrno();

    return juce::Result::ok();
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

void syncFolder (const juce::File& folder)
{
    if (const auto seam = fileWritingSeams().folderSynced; seam != nullptr)
        seam (folder);
}

void clearAbandonedTemporaries (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
    {
        const auto name = readTemporaryName (file.getFileName().toStdString());
        const auto secondsOld = (juce::Time::getCurrentTime() - file.getLastModificationTime()).inSeconds();

        if (name.isTemporary && isAbandoned (name, (juce::int64) secondsOld))
            file.deleteFile();
    }
}

juce::Result StagedFile::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                                const juce::File&, Sync)
{
    discard();

    // Whole in memory first: the size on disk is then the check for a short write, which sets
    // no error on a FileOutputStream.
    juce::MemoryOutputStream content;

    if (! writeContent (content))
        return juce::Result::fail ("the content could not be written whole");

    temporary = makeTemporaryName (target);
    auto result = juce::Result::ok();

    {
        juce::FileOutputStream out (temporary, 0);
        result = out.getStatus();

        if (out.openedOk())
        {
            out.write (content.getData(), content.getDataSize());
            out.flush();
            result = out.getStatus();
        }
    }

    if (result.wasOk() && temporary.getSize() != (juce::int64) content.getDataSize())
        result = juce::Result::fail ("not every byte could be written (is the disk full?)");

    if (result.failed())
        discard();

    return result;
}

namespace
{
juce::Result renameOver (const juce::File& temporary, const juce::File& target)
{
    if (target.isDirectory())
        return juce::Result::fail ("a folder, not a file");

    // A virus scanner may still hold a file just written; TemporaryFile gives it a few tries too.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (temporary.replaceFileIn (target))
            return juce::Result::ok();

        juce::Thread::sleep (100);
    }

    return juce::Result::fail ("the file is in use");
}
} // namespace

#endif

juce::Result StagedFile::place (const juce::File& target, Placing placing, juce::File* landed)
{
    if (temporary == juce::File())
        return juce::Result::fail ("nothing was written");

    auto landedAt = target;
    auto result = juce::Result::ok();

    // Another writer may take a name at any moment, so a new name is claimed by an operation
    // that fails when it is taken, never looked at first and then written.
    if (placing == Placing::replace)
        result = renameOver (temporary, target);
    else if (placing == Placing::onlyIfFree)
        result = moveWithoutReplacing (temporary, target);
    else
        result = moveToFreeName (temporary, target, landedAt);

    if (result.failed())
    {
        discard();
        return result;
    }

    temporary = juce::File();

    if (landed != nullptr)
        *landed = landedAt;

    return result;
}

void StagedFile::discard()
{
    if (temporary != juce::File())
        temporary.deleteFile();

    temporary = juce::File();
}

StagedFile::~StagedFile()
{
    discard();
}

StagedFile::StagedFile (StagedFile&& other) noexcept
    : temporary (std::exchange (other.temporary, juce::File()))
{
}

StagedFile& StagedFile::operator= (StagedFile&& other) noexcept
{
    if (this != &other)
    {
        discard();
        temporary = std::exchange (other.temporary, juce::File());
    }

    return *this;
}

juce::Result writeFileSafely (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                              Placing placing, juce::File* landed)
{
    const auto folder = target.getParentDirectory();
    clearAbandonedTemporaries (folder);

    StagedFile staged;

    // A file that replaces another keeps who may read it; a new name is new.
    if (const auto written = staged.write (target, writeContent, placing == Placing::replace ? target : juce::File()); written.failed())
        return written;

    if (const auto placed = staged.place (target, placing, landed); placed.failed())
        return placed;

    syncFolder (folder);
    return juce::Result::ok();
}

juce::Result replaceFileSafelyWith (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    juce::File replaced;

    if (const auto replaceable = findReplaceableFile (target, replaced); replaceable.failed())
        return replaceable;

    return writeFileSafely (replaced, writeContent, Placing::replace);
}

juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileSafelyWith (target, [&] (juce::OutputStream& out) { return out.write (data, numBytes); });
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
    if (hardLink (source.c_str(), target.c_str()) == 0)
    {
        // Both names lead to the whole file now; the new one stays even should this fail.
        unlink (source.c_str());
        return juce::Result::ok();
    }

    if (errno == EEXIST)
        return taken;

    // A file system without hard links (FAT on a stick) may still rename without replacing.
    if (renameWithoutReplacing (source.c_str(), target.c_str()) == 0)
        return juce::Result::ok();

    if (errno == EEXIST)
        return taken;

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

juce::Result writeXmlSafely (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);
    return replaceFileSafely (target, text.getData(), text.getDataSize());
}
} // namespace vosk
