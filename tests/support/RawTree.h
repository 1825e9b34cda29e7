#pragma once

// Folder trees as the disk's own bytes, for tests that put names in the tree which are not
// UTF-8: juce::File's listing cannot be trusted with those.
#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace rawtree
{
/** Relative path (the disk's own bytes) -> "file:" + bytes, "folder", "link:" + target or
    "special" (a pipe, a device, a socket), without following links. */
using Tree = std::map<std::string, std::string>;

inline std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** The tree below a folder, leaving out one sub-folder (the presets root, say). */
inline Tree snapshot (const juce::File& top, const juce::File& excluded = {})
{
    namespace fs = std::filesystem;
    Tree tree;
    const auto topPath = pathOf (top);
    const auto excludedPath = excluded == juce::File() ? fs::path() : pathOf (excluded);
    std::error_code error;

    for (fs::recursive_directory_iterator it (topPath, fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        if (it->path() == excludedPath)
        {
            it.disable_recursion_pending();
            continue;
        }

        const auto key = it->path().lexically_relative (topPath).string();

        if (it->is_symlink())
        {
            tree[key] = "link:" + fs::read_symlink (it->path(), error).string();
            error.clear();
        }
        else if (it->is_directory())
        {
            tree[key] = "folder";
        }
        else if (! it->is_regular_file())
        {
            // A pipe would block the read, a device never end it.
            tree[key] = "special";
        }
        else
        {
            std::ifstream in (it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            tree[key] = "file:" + bytes.str();
        }
    }

    return tree;
}

/** The files and links of a snapshot, without its folders. */
inline Tree filesOnly (const Tree& tree)
{
    Tree files;

    for (const auto& [path, value] : tree)
        if (value != "folder")
            files[path] = value;

    return files;
}

/** The paths at which two trees differ, a few of them, for a failure message that can be read;
    empty when they are the same. A path for which ignoreChange is true may change or be new. */
inline juce::String differences (const Tree& actual, const Tree& expected,
                                 const std::function<bool (const std::string&)>& ignoreChange = nullptr)
{
    juce::StringArray paths;

    for (const auto& [path, value] : actual)
        if ((expected.count (path) == 0 || expected.at (path) != value) && (ignoreChange == nullptr || ! ignoreChange (path)))
            paths.add ("changed or new: " + juce::String (path));

    for (const auto& [path, value] : expected)
        if (actual.count (path) == 0)
            paths.add ("missing: " + juce::String (path));

    paths.removeRange (10, paths.size());
    return paths.joinIntoString ("\n");
}

inline bool write (const juce::File& folder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories (pathOf (folder));
    std::ofstream out (pathOf (folder) / name, std::ios::binary);
    out << bytes;
    return out.good();
}

inline bool exists (const juce::File& folder, const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists (std::filesystem::symlink_status (pathOf (folder) / name, error));
}
} // namespace rawtree
