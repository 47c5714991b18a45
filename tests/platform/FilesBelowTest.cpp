#include "ScratchFolder.h"
#include "platform/FilesBelow.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
constexpr zal::platform::WalkBounds unbounded { 1000, 1000 * 1000 };

// Each file given, by its path below `root`, with how often it came.
std::map<juce::String, int> walk (const juce::File& root, zal::platform::WalkBounds bounds = unbounded,
                                  zal::platform::WalkEnd* end = nullptr)
{
    std::map<juce::String, int> found;
    const auto e = zal::platform::forEachFileBelow (root, bounds, [&] (const juce::File& file, juce::int64) {
        ++found[file.getRelativePathFrom (root)];
        return true;
    });
    if (end != nullptr)
        *end = e;
    return found;
}

int totalOf (const std::map<juce::String, int>& found)
{
    int n = 0;
    for (const auto& entry : found)
        n += entry.second;
    return n;
}
} // namespace

// Guards against a folder reached twice through links being listed twice (a
// link to the folder's parent listed every file again), a link cycle never
// ending, and a folder outside reached by two links listed twice. Files
// reached only through a link are still found, once.
TEST (FilesBelow, EachFileOnceWhateverTheLinks)
{
    ScratchFolder scratch;
    const auto documents = scratch / "Documents";
    const auto sounds = documents.getChildFile ("ZAL/Sounds");
    const auto outside = scratch / "Elsewhere";
    ASSERT_TRUE (sounds.getChildFile ("Lead.zalprog").create().wasOk());
    ASSERT_TRUE (sounds.getChildFile ("deep/Pad.xml").create().wasOk());
    ASSERT_TRUE (outside.getChildFile ("Shared.xml").create().wasOk());
    ASSERT_TRUE (documents.getChildFile ("ZAL/Beside.xml").create().wasOk());

    const struct
    {
        const char* link;   // below Sounds
        juce::File target;  // what it points to
    } links[] = {
        { "up", sounds.getParentDirectory() },           // the parent, which holds Sounds again
        { "self", sounds },                               // Sounds itself
        { "deep/back", sounds.getChildFile ("deep") },    // a folder inside itself
        { "outside-1", outside },                         // one place outside by two links
        { "outside-2", outside },
        { "lead-again.zalprog", sounds.getChildFile ("Lead.zalprog") }, // a file twice
        { "gone", scratch / "nothing-here" },             // dangling
    };
    for (const auto& l : links)
        ASSERT_TRUE (l.target.createSymbolicLink (sounds.getChildFile (l.link), true)) << l.link;

    const auto found = walk (sounds);
    for (const auto& entry : found)
        EXPECT_EQ (entry.second, 1) << entry.first;
    // Lead (by either of its names), Pad, Shared (through either link) and
    // Beside (through "up"): four files, each once.
    EXPECT_EQ (totalOf (found), 4);
    EXPECT_EQ (found.count ("deep/Pad.xml"), 1u);
    EXPECT_EQ (found.count ("up/Beside.xml"), 1u);
}

// Guards against a walk that stops at hidden entries or counts the folder's
// own names ("." and "..") as folders, and against a missing or plain-file
// start giving anything.
TEST (FilesBelow, HiddenEntriesAndNothingToWalk)
{
    ScratchFolder scratch;
    ASSERT_TRUE ((scratch / ".hidden/a.xml").create().wasOk());
    ASSERT_TRUE ((scratch / ".b.xml").create().wasOk());
    EXPECT_EQ (walk (scratch.folder), (std::map<juce::String, int> { { ".b.xml", 1 }, { ".hidden/a.xml", 1 } }));
    EXPECT_TRUE (walk (scratch / "missing").empty());
    EXPECT_TRUE (walk (scratch / ".b.xml").empty());
    EXPECT_TRUE (walk (juce::File()).empty());
}

// Guards against a walk that never ends or takes minutes: a chain of folders
// deeper than any player makes, a folder of more entries than the walk may
// look at, and a link to the whole disk. Each ends at its bound and says
// which; the files nearest the start come first, so a link to a large tree
// cannot crowd them out. Also the sizes given, and a walk the caller stops.
TEST (FilesBelow, BoundsEndTheWalkNearestFilesFirst)
{
    ScratchFolder scratch;
    auto folder = scratch / "chain";
    for (int depth = 0; depth <= 40; ++depth)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("at" + juce::String (depth) + ".xml").replaceWithText ("12345"));
        folder = folder.getChildFile ("d");
    }
    zal::platform::WalkEnd end;
    auto found = walk (scratch / "chain", { 16, 1000 }, &end);
    EXPECT_EQ (found.size(), 17u);
    EXPECT_EQ (found.count (juce::String::repeatedString ("d/", 16) + "at16.xml"), 1u);
    EXPECT_TRUE (end.depthBound);
    EXPECT_FALSE (end.entryBound);

    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE ((scratch / "many").getChildFile ("f" + juce::String (i)).create().wasOk());
    found = walk (scratch / "many", { 16, 20 }, &end);
    EXPECT_EQ (found.size(), 20u);
    EXPECT_EQ (end.entries, 20);
    EXPECT_TRUE (end.entryBound);

    // The start's own files before anything behind the link, whatever the
    // order the system lists them in.
    const auto sounds = scratch / "sounds";
    ASSERT_TRUE (sounds.createDirectory().wasOk());
    for (auto* name : { "a", "m", "z" })
        ASSERT_TRUE (juce::File ("/").createSymbolicLink (sounds.getChildFile (juce::String ("root-") + name), true));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (sounds.getChildFile ("mine" + juce::String (i) + ".xml").create().wasOk());
    found = walk (sounds, { 16, 10000 }, &end);
    EXPECT_TRUE (end.entryBound);
    EXPECT_EQ (end.entries, 10000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (found.count ("mine" + juce::String (i) + ".xml"), 1u) << i;

    std::vector<juce::int64> sizes;
    const auto stopped = zal::platform::forEachFileBelow (scratch / "chain", unbounded, [&] (const juce::File&, juce::int64 size) {
        sizes.push_back (size);
        return sizes.size() < 3;
    });
    EXPECT_TRUE (stopped.stopped);
    EXPECT_EQ (sizes, (std::vector<juce::int64> { 5, 5, 5 }));
}
