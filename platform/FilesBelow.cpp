#include "platform/FilesBelow.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace zal::platform
{
namespace
{
using Identity = std::pair<dev_t, ino_t>;

std::vector<std::string> entriesOf (const std::string& folder)
{
    std::vector<std::string> names;
    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::string name = entry->d_name; name != "." && name != "..")
                names.push_back (std::move (name));
        ::closedir (dir);
    }
    return names;
}

struct Level
{
    std::string path;
    std::vector<std::string> names;
    size_t next = 0;
};
} // namespace

void forEachFileBelow (const juce::File& folder, const std::function<void (const juce::File&)>& found)
{
    struct stat info {};
    const std::string root = folder.getFullPathName().toStdString();
    if (root.empty() || ::stat (root.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return;
    std::set<Identity> seen { { info.st_dev, info.st_ino } };

    // The walk keeps its own stack: a deep tree costs memory, not the call stack.
    std::vector<Level> levels;
    levels.push_back ({ root, entriesOf (root) });
    while (! levels.empty())
    {
        auto& level = levels.back();
        if (level.next == level.names.size())
        {
            levels.pop_back();
            continue;
        }
        const auto path = level.path + (level.path.back() == '/' ? "" : "/") + level.names[level.next++];
        if (::stat (path.c_str(), &info) != 0 || ! seen.insert ({ info.st_dev, info.st_ino }).second)
            continue;
        if (S_ISDIR (info.st_mode))
            levels.push_back ({ path, entriesOf (path) });
        else
            found (juce::File (juce::String::fromUTF8 (path.c_str())));
    }
}
} // namespace zal::platform
