#include "platform/PlainFileName.h"

#include <gtest/gtest.h>

// Guards against a name reaching outside its folder: JUCE's getChildFile
// takes "~..." and "/..." for paths of their own and walks "..", so a file
// made from such a name lands elsewhere (a home folder, the working folder,
// a parent). A name that would do so is refused, a plain one is the folder's
// child, and the root folder's children have the root as parent.
TEST (ChildFile, OnlyAPlainNameIsAChild)
{
    const juce::File folder ("/tmp/zal-child-file");
    const juce::String refused[] = {
        "", ".", "..", "~", "~Pad.zalprog", "~root", "~/x", "a/b", "/x", "../x", "a\\b",
        juce::String::repeatedString ("x", 256),
        juce::String::repeatedString (juce::String::fromUTF8 ("\xe5\xa4\x95"), 86), // 258 bytes
    };
    for (const auto& name : refused)
        EXPECT_FALSE (zal::platform::childFile (folder, name).has_value()) << name;

    const juce::String plain[] = { "Pad.zalprog", "a~b", "...x", ".hidden", "x..", juce::String::repeatedString ("x", 255),
                                   juce::String::fromUTF8 ("\xd7\xa6\xd7\x9c") };
    for (const auto& name : plain)
    {
        const auto child = zal::platform::childFile (folder, name);
        ASSERT_TRUE (child.has_value()) << name;
        EXPECT_EQ (child->getParentDirectory(), folder) << name;
        EXPECT_EQ (child->getFileName(), name);
    }
    const auto atRoot = zal::platform::childFile (juce::File ("/"), "x");
    ASSERT_TRUE (atRoot.has_value());
    EXPECT_EQ (atRoot->getFullPathName(), "/x");
    EXPECT_FALSE (zal::platform::childFile (juce::File(), "x").has_value()) << "no folder";
}
