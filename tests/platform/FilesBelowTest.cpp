#include "ScratchFolder.h"
#include "platform/FilesBelow.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Each file given, by its path below `root`, with how often it came.
std::map<juce::String, int> walk (const juce::File& root)
{
    std::map<juce::String, int> found;
    zal::platform::forEachFileBelow (root, [&] (const juce::File& file) { ++found[file.getRelativePathFrom (root)]; });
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
