#pragma once

// Folder trees as the disk's own bytes, for tests that put names in the tree which are not
// UTF-8: juce::File's listing cannot be trusted with those.
#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace rawtree
{
/** Relative path (bytes) -> "file:" + bytes, "folder" or "link". */
using Tree = std::map<std::string, std::string>;

inline std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

inline Tree snapshot (const juce::File& top, const juce::File& excluded = {})
{
    namespace fs = std::filesystem;
    Tree tree;
    const auto topPath = pathOf (top);
    const auto excludedPath = excluded == juce::File() ? fs::path() : pathOf (excluded);
    std::error_code error;

    for (fs::recursive_directory_iterator it (topPath, error), end; ! error && it != end; it.increment (error))
    {
        if (it->path() == excludedPath)
        {
            it.disable_recursion_pending();
            continue;
        }

        const auto key = it->path().lexically_relative (topPath).string();

        if (it->is_symlink())
            tree[key] = "link";
        else if (it->is_directory())
            tree[key] = "folder";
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
