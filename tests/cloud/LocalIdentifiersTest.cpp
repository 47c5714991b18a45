// Identifiers and file records of the local provider: what a listing hands out
// must reach the same entry again, and the records must describe it.
#include "LocalFixture.h"

using namespace cloudtest;

using LocalIdentifiers = LocalFixture;

// The documented example: Sub\a.xml is the Base64 of those nine characters.
TEST_F(LocalIdentifiers, ExampleIdentifier)
{
    EXPECT_EQ(idForRelative("Sub\\a.xml"), "U3ViXGEueG1s");
    ASSERT_TRUE(write(base / "Sub/a.xml", "<a/>"));
    auto o = run([&](OutcomePtr out) { provider->listFiles(idForRelative("Sub"), listInto(out)); });
    ASSERT_NE(o->find("a.xml"), nullptr);
    EXPECT_EQ(o->find("a.xml")->id, "U3ViXGEueG1s");
}

// Ids from a listing reach the same entry in download, list, upload (as parent) and delete;
// names are bare file names, never paths; "root" is never listed.
TEST_F(LocalIdentifiers, ListedIdsRoundTrip)
{
    const juce::String unicodeName = juce::CharPointer_UTF8("\xc3\x9cn\xc3\xaf" "code \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.txt");
    ASSERT_TRUE(write(base / "Sub/Deeper" / unicodeName, "u"));
    auto top = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    for (auto& f : top->files)
    {
        EXPECT_FALSE(f.name.containsAnyOf("/\\")) << f.name;
        EXPECT_NE(f.id, "root");
    }
    auto* sub = top->find("Sub");
    ASSERT_NE(sub, nullptr);
    auto level2 = run([&](OutcomePtr out) { provider->listFiles(sub->id, listInto(out)); });
    auto* deeper = level2->find("Deeper");
    ASSERT_NE(deeper, nullptr);
    auto level3 = run([&](OutcomePtr out) { provider->listFiles(deeper->id, listInto(out)); });
    auto* unicode = level3->find(unicodeName);
    ASSERT_NE(unicode, nullptr);
    EXPECT_EQ(unicode->id, idForRelative("Sub\\Deeper\\" + unicodeName));

    auto got = run([&](OutcomePtr out) { provider->downloadFile(unicode->id, downloadInto(out)); });
    EXPECT_EQ(got->text(), "u");
    auto put = run([&](OutcomePtr out) { provider->uploadFile("new.txt", bytes("n"), deeper->id, resultInto(out)); });
    EXPECT_TRUE(put->success);
    EXPECT_EQ((base / "Sub/Deeper/new.txt").loadFileAsString(), "n");
    auto gone = run([&](OutcomePtr out) { provider->deleteFile(unicode->id, resultInto(out)); });
    EXPECT_TRUE(gone->success);
    EXPECT_FALSE((base / "Sub/Deeper").getChildFile(unicode->name).exists());
}

// Record fields: folder flag, size, modification time, hidden entries included.
TEST_F(LocalIdentifiers, FileRecords)
{
    ASSERT_TRUE(write(base / ".hidden", "h"));
    const auto when = juce::Time(2021, 3, 4, 5, 6, 7);
    ASSERT_TRUE((base / "a.txt").setLastModificationTime(when));
    auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    ASSERT_NE(o->find(".hidden"), nullptr);
    auto* file = o->find("a.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isFolder);
    EXPECT_EQ(file->size, 5);
    EXPECT_EQ(file->modifiedTime, when.toMilliseconds());
    auto* folder = o->find("Sub");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isFolder);
    EXPECT_EQ(folder->size, 0);
    EXPECT_EQ(folder->mimeType, "");
}

// MIME types by extension, in lower case; only the last extension counts.
TEST_F(LocalIdentifiers, MimeTypes)
{
    const std::pair<const char*, const char*> table[] = {
        { "notes.txt", "text/plain" },
        { "Data.JSON", "application/json" },
        { "Lead.xml", "application/xml" },
        { "archive.tar.gz", "application/octet-stream" },
        { "noextension", "application/octet-stream" },
        { "json.bin", "application/octet-stream" },
    };
    for (auto& [name, mime] : table)
        ASSERT_TRUE(write(base / "Types" / name, "x"));
    auto o = run([&](OutcomePtr out) { provider->listFiles(idForRelative("Types"), listInto(out)); });
    for (auto& [name, mime] : table)
    {
        auto* f = o->find(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->mimeType, mime) << name;
    }
}
