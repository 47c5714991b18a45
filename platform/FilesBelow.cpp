/*
 * Walks a folder tree breadth first with a queue of folders still to list and a set of the device
 * and inode pairs already met. Each folder taken from the queue is listed and closed before its
 * names are examined, so one folder at most is open at a time. Files go to the callback at once,
 * folders to the end of the queue.
 */
#include "platform/FilesBelow.h"

#include <deque>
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

// At most `limit` names: a folder of millions costs no more than the walk may look at.
std::vector<std::string> entriesOf (const std::string& folder, int limit)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives no names, and the walk goes on with the next one.
    if (auto* dir = ::opendir (folder.c_str()))
    {
        while ((int) names.size() < limit)
        {
            const auto* entry = ::readdir (dir);
            if (entry == nullptr)
                break;
            if (std::string name = entry->d_name; name != "." && name != "..")
                names.push_back (std::move (name));
        }
        ::closedir (dir);
    }
    return names;
}
} // namespace

WalkEnd forEachFileBelow (const juce::File& folder, const WalkBounds& bounds,
                          const std::function<bool (const juce::File&, juce::int64)>& found)
{
    WalkEnd end;
    struct stat info {};
    const std::string root = folder.getFullPathName().toStdString();
    if (root.empty() || ::stat (root.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return end;
    std::set<Identity> seen { { info.st_dev, info.st_ino } };

    // Folders waiting, with their depth below the start: memory, not the call stack.
    std::deque<std::pair<std::string, int>> waiting { { root, 0 } };
    while (! waiting.empty())
    {
        // A copy, because pop_front destroys the element it came from.
        const auto [path, depth] = waiting.front();
        waiting.pop_front();
        // One name more than may still be looked at shows whether the folder goes on past the
        // bound: with maxEntries 10 and 8 looked at, up to 3 names come back, and the third one
        // sets entryBound.
        const auto names = entriesOf (path, bounds.maxEntries - end.entries + 1);
        for (const auto& name : names)
        {
            if (end.entries == bounds.maxEntries)
            {
                end.entryBound = true;
                return end;
            }
            ++end.entries;
            const auto child = path + (path.back() == '/' ? "" : "/") + name;
            // A link has the identity of its target, so whichever is met second is skipped.
            // Skipped names, dangling links among them, have already been counted.
            if (::stat (child.c_str(), &info) != 0 || ! seen.insert ({ info.st_dev, info.st_ino }).second)
                continue;
            if (S_ISDIR (info.st_mode))
            {
                if (depth < bounds.maxDepth)
                    waiting.push_back ({ child, depth + 1 });
                else
                    end.depthBound = true;
            }
            else if (! found (juce::File (juce::String::fromUTF8 (child.c_str())), (juce::int64) info.st_size))
            {
                end.stopped = true;
                return end;
            }
        }
    }
    return end;
}
} // namespace zal::platform
