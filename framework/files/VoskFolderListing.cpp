/*
 * Lists a folder's children under names that are always well-formed text, while keeping each
 * child's path in the disk's own bytes so it can still be opened. listChildren and pathOnDisk both
 * turn raw names into shown names through nameOf, utf8Of and sequenceLength, where each bad byte
 * becomes U+FFFD. pathOnDisk goes the other way: it walks up to an ancestor that exists as named,
 * then rescans each folder below it for the one child that shows the wanted name. DiskPaths::find
 * keeps each folder's name-to-path map after its first listing, so later lookups in that folder
 * need no new scan.
 */
#include "framework/files/VoskFolderListing.h"

#include "framework/files/VoskCaseFolding.h"
#include "framework/files/VoskPrintableText.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace vosk
{
namespace
{
namespace fs = std::filesystem;

// The length of the well-formed UTF-8 sequence at p, or 0 when there is none there: no
// overlong forms, no surrogates, nothing past U+10FFFF, so that decoding and encoding again
// gives the same bytes.
size_t sequenceLength (const unsigned char* p, const unsigned char* end)
{
    // A lead byte below 0x80 is one byte long, a NUL included; callers check for NUL before
    // calling.
    const auto lead = p[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint32 code = 0, smallest = 0;

    // The lead byte's high bits give the length. A continuation byte (10xxxxxx) or 0xF8 and above
    // as a lead returns 0.
    if ((lead & 0xe0) == 0xc0)
        length = 2, code = lead & 0x1fu, smallest = 0x80;
    else if ((lead & 0xf0) == 0xe0)
        length = 3, code = lead & 0x0fu, smallest = 0x800;
    else if ((lead & 0xf8) == 0xf0)
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    else
        return 0;

    // A sequence cut off by the end of the buffer is refused, so the loop below never reads past
    // end.
    if ((size_t) (end - p) < length)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;

        code = (code << 6) | (p[i] & 0x3fu);
    }

    // For example "\xc0\xaf" gives length 2 and code 0x2f, below 0x80, so it is refused as
    // overlong; "\xed\xa0\x80" gives 0xd800, a surrogate.
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;

    return length;
}

std::string utf8Of (const std::string& bytes, bool& wasUtf8)
{
    std::string text;
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto* end = p + bytes.size();
    wasUtf8 = true;

    while (p < end)
    {
        // A NUL byte is replaced rather than copied, because the result is later passed on through
        // c_str, where a NUL would end the name early.
        if (const auto length = *p != 0 ? sequenceLength (p, end) : 0; length > 0)
        {
            text.append (reinterpret_cast<const char*> (p), length);
            p += length;
        }
        else
        {
            // This is U+FFFD in UTF-8, one per bad byte, and decoding starts again at the next
            // byte: "\xe2\x82" at the end of a name gives two U+FFFD.
            text += "\xef\xbf\xbd";
            wasUtf8 = false;
            ++p;
        }
    }

    return text;
}

juce::String nameOf (const fs::path& path, bool& wasUtf8)
{
   #if JUCE_WINDOWS
    // Windows names come as wide strings, so they are never reported as bad UTF-8.
    wasUtf8 = true;
    return juce::String (path.filename().wstring().c_str());
   #else
    return juce::String::fromUTF8 (utf8Of (path.filename().native(), wasUtf8).c_str());
   #endif
}

bool isThere (const fs::path& path)
{
    // symlink_status counts a link to nothing as there. A failed status leaves the result empty,
    // which counts as absent.
    std::error_code error;
    return fs::exists (fs::symlink_status (path, error));
}
} // namespace

juce::String textOfName (const std::string& bytes)
{
    bool wasUtf8 = true;
    return juce::String::fromUTF8 (utf8Of (bytes, wasUtf8).c_str());
}

std::vector<ListedChild> listChildren (const juce::File& folder, bool folders, const juce::String& suffix)
{
    std::vector<ListedChild> children;
    const auto onDisk = pathOnDisk (folder);

    if (onDisk.empty())
        return children;

    std::error_code error;

    // Listing stops at the first error and keeps the children found up to then.
    for (fs::directory_iterator it (onDisk, error), end; ! error && it != end; it.increment (error))
    {
        std::error_code kindError;

        // As JUCE lists them: a link counts as what it points at; anything that is not a folder
        // counts as a file.
        if (it->is_directory (kindError) != folders)
            continue;

        ListedChild child;
        const auto name = nameOf (it->path(), child.nameIsUtf8);

        if (suffix.isNotEmpty() && ! endsWithIgnoringCase (name, suffix))
            continue;

        // The shown name may contain U+FFFD; the real bytes stay in pathOnDisk.
        child.file = childFile (folder, name);
        child.pathOnDisk = it->path();
        children.push_back (std::move (child));
    }

    // Names that differ only in bad bytes show alike: "\xff.wav" and "\xfe.wav" both show as
    // U+FFFD followed by ".wav", so both are flagged.
    std::map<juce::String, int> timesShown;

    for (const auto& child : children)
        ++timesShown[child.file.getFileName()];

    for (auto& child : children)
        child.shownLikeAnother = timesShown[child.file.getFileName()] > 1;

    // The sort comes after flagging, so it changes only the order.
    std::sort (children.begin(), children.end(), [] (const ListedChild& a, const ListedChild& b)
               { return compareIgnoringCase (a.file.getFullPathName(), b.file.getFullPathName()) < 0; });

    return children;
}

fs::path pathOnDisk (const juce::File& listed)
{
    const auto asNamed = pathOf (listed);

    if (isThere (asNamed))
        return asNamed;

    const auto parent = listed.getParentDirectory();

    // The root was reached with no part of the path found as named.
    if (parent == listed)
        return {};

    const auto parentOnDisk = pathOnDisk (parent);

    if (parentOnDisk.empty())
        return {};

    fs::path found;
    std::error_code error;

    for (fs::directory_iterator it (parentOnDisk, error), end; ! error && it != end; it.increment (error))
    {
        bool wasUtf8 = true;

        if (nameOf (it->path(), wasUtf8) != listed.getFileName())
            continue;

        // A second child showing the same name makes the answer ambiguous, so nothing is returned.
        if (! found.empty())
            return {};

        found = it->path();
    }

    return found;
}

// An empty buffer counts as well-formed; any NUL byte makes it fail.
bool isWellFormedUtf8 (const char* bytes, size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto length = *p != 0 ? sequenceLength (p, end) : 0;

        if (length == 0)
            return false;

        p += length;
    }

    return true;
}

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    // addTrailingSeparator avoids a doubled separator when the folder already ends in one.
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

fs::path pathOf (const juce::File& file)
{
   #if JUCE_WINDOWS
    return fs::path (file.getFullPathName().toWideCharPointer());
   #else
    return fs::path (file.getFullPathName().toStdString());
   #endif
}

bool isNamedAsOnDisk (const juce::File& file)
{
    return isThere (pathOf (file));
}

bool passesThroughLink (const juce::File& top, const juce::File& path)
{
    // Each folder strictly between top and the path is tested; top itself ends the loop.
    if (! path.isAChildOf (top))
        return true;

    for (auto folder = path.getParentDirectory(); folder != top; folder = folder.getParentDirectory())
        if (folder.isSymbolicLink())
            return true;

    return false;
}
// Keyed by the parent's full path. Only files are listed, so a folder's name is never found here,
// and names flagged shownLikeAnother are left out, so they look up as empty.
std::filesystem::path DiskPaths::find (const juce::File& listed)
{
    auto [folder, added] = folders.try_emplace (listed.getParentDirectory().getFullPathName());

    if (added)
        for (const auto& child : listChildren (listed.getParentDirectory(), false))
            if (! child.shownLikeAnother)
                folder->second.emplace (child.file.getFileName(), child.pathOnDisk);

    const auto found = folder->second.find (listed.getFileName());
    return found == folder->second.end() ? std::filesystem::path() : found->second;
}

juce::String shownBytesBelow (const std::filesystem::path& onDisk, const juce::File& top)
{
    // The relative path's bytes are escaped one by one, so a name that is not UTF-8 shows as \xNN.
    return printableBytes (onDisk.lexically_relative (pathOnDisk (top)).string().c_str());
}
} // namespace vosk
