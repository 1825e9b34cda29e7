#pragma once

#include "framework/files/VoskFileReport.h"
#include "framework/files/zip/VoskZipArchive.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vosk
{
/** A preset is a few KB; anything this large is not one, and a zip bomb stops here. */
constexpr juce::int64 maxZipEntryBytes = 16 * 1024 * 1024;

/** What one archive may unpack in all: thousands of presets fit many times over, while 40
    entries inflating one shared 16 MiB block, or a small zip that declares gigabytes, do not. */
constexpr juce::int64 maxZipArchiveBytes = 256 * 1024 * 1024;

/** Path segments below the destination an entry may have. The tree lists files two levels
    down (a pack's presets three); each level costs the path checks more, so an entry
    thousands of folders deep is refused before any of them. */
constexpr int maxZipEntryDepth = 6;

/** Folders one archive may make in the tree that none of its files needs (folder entries with
    nothing in them): each costs the disk an inode and the scan a listing, and holds nothing to
    restore. The folders its files need are bounded by the entries themselves. */
constexpr int maxZipFoldersMade = 1000;

enum class ZipOverwrite
{
    replace,  // a complete entry replaces a file of the same name
    keepBoth  // an existing file stays; the entry is written as "Name (2).xml", claimed so that
              // another writer at the same time never gets the same name
};

/** Maps an entry's name (backslashes already read as slashes) to its path below the
    destination, or to an empty string to pass the entry over without comment. A name that holds
    both slashes and backslashes is refused before any rule sees it. */
using ZipEntryRule = std::function<juce::String (const juce::String& entryName)>;

/** Why a path below the destination may not be written (a folder name the tree reserves),
    or an empty string when it may. */
using ZipPathCheck = std::function<juce::String (const juce::String& pathBelowDestination)>;

/** Where an extraction would place an entry, judged on its stored name alone. */
struct ZipEntryPlacement
{
    juce::String path;    // below the destination; empty when refused or passed over by the rule
    juce::String refusal; // why the name is refused; empty when it is not
};

/** What extractZipSafely makes of an entry's stored name before it looks at the disk: the
    rule's path, or why the name is refused (not UTF-8, both kinds of separator, empty, deeper
    than maxZipEntryDepth, absolute, "..", a leading "~" folder, or what checkPath says). Both
    empty: the rule passes the entry over. A writer of archives asks this, with the rule and
    check its reader will use, so that it writes nothing that reader would refuse. */
ZipEntryPlacement placeZipEntry (const juce::String& storedName, const ZipEntryRule& rule, const ZipPathCheck& checkPath = nullptr);

/** Extracts the entries the rule picks, each only when it lands strictly inside the
    destination without passing through a symbolic link, is no link itself, is no deeper than
    maxZipEntryDepth, passes checkPath, fits the size bound, decompresses to exactly its
    declared size and matches its stored CRC-32. A second entry for a file an earlier entry
    names is refused; the first one is kept. A file is only ever replaced by a complete
    entry; one that already holds the entry's bytes is left as it is. Every check runs before
    the disk is touched. An archive that would unpack to more than maxZipArchiveBytes, or to
    more than the disk has free, or whose folder entries would make more than maxZipFoldersMade
    folders that none of its files needs, writes nothing. An entry that cannot be written (a
    full disk, a name the file system does not take) is refused on its own, the file it would
    have replaced kept whole, and no folder made for it is left behind; the others are still
    written.
    When no file was written, no folder the extraction made is left, even one the archive
    names as an entry of its own. Returns the number of files written. */
int extractZipSafely (ZipArchive& archive, const juce::File& destination, const ZipEntryRule& rule,
                      ZipOverwrite overwrite, FileReport* report = nullptr,
                      const ZipPathCheck& checkPath = nullptr);

/** Whether the entry is one of the records of a file's extra attributes that macOS's "Compress"
    adds under "__MACOSX/" beside every file ("__MACOSX/My Pack/._a.xml"): no file of the user's,
    so an archive of presets passes it over. */
bool isMacAttributesEntry (const juce::String& entryName);

/** The one folder that holds every entry of the archive, as a zipped folder has it ("My Pack" for
    My Pack/a.xml, My Pack/b.xml and a My Pack/ entry), macOS's attribute records left aside;
    an empty string when the entries lie in more than one place or one lies at the top. */
juce::String findSharedTopFolder (ZipArchive& archive);

/** The archive through a stream that reads only a regular file: a named pipe given as a zip
    would wait for a writer for good, and a device would never end. Null, with report's failure
    saying why, for an archive that cannot be read whole or holds no entries. */
std::unique_ptr<ZipArchive> openZipArchive (const juce::File& file, FileReport* report);
} // namespace vosk
