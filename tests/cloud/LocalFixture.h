#pragma once

// A local provider over a small tree in a scratch folder, with a sibling
// folder outside the provider's base that nothing may reach.
//
//   <scratch>/base/a.txt           "alpha"
//   <scratch>/base/Sub/b.xml       "<b/>"
//   <scratch>/base/Empty/
//   <scratch>/base/Blocker         a file where tests want a folder
//   <scratch>/outside/secret.txt   "secret"

#include "CloudTestSupport.h"

#include "addons/cloud/KdLocalStorageProvider.h"

namespace cloudtest
{
inline juce::String idForRelative(const juce::String& relativeWithBackslashes)
{
    const auto utf8 = relativeWithBackslashes.toUTF8();
    return juce::Base64::toBase64(utf8.getAddress(), utf8.sizeInBytes() - 1);
}

class LocalFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(write(base / "a.txt", "alpha"));
        ASSERT_TRUE(write(base / "Sub/b.xml", "<b/>"));
        ASSERT_TRUE((base / "Empty").createDirectory().wasOk());
        ASSERT_TRUE(write(base / "Blocker", "in the way"));
        ASSERT_TRUE(write(outside / "secret.txt", "secret"));
        provider = std::make_shared<kdjuce::KdLocalStorageProvider>(base);
    }

    // A listing of everything below the scratch folder with each file's content:
    // what must not change when an operation is refused.
    juce::StringArray snapshot() const
    {
        juce::StringArray entries;
        for (const auto& f : scratch.get().findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                          juce::File::FollowSymlinks::no))
            entries.add(f.getRelativePathFrom(scratch.get()) + (f.existsAsFile() ? "=" + f.loadFileAsString() : ""));
        entries.sort(false);
        return entries;
    }

    ScratchFolder scratch;
    juce::File base = scratch / "base";
    juce::File outside = scratch / "outside";
    std::shared_ptr<kdjuce::KdLocalStorageProvider> provider;
};
} // namespace cloudtest
