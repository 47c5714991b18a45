// Each operation of the local provider against present, missing, blocked and
// unwritable targets, with the texts its callers show.
#include "LocalFixture.h"

using namespace cloudtest;

namespace
{
// A name the file system refuses (longer than 255 bytes): a write that fails
// even for root, who ignores permissions.
const juce::String tooLong = juce::String::repeatedString("n", 300);

// One row of a table handed to check. The rows are brace-initialised by position, so changing the
// order of these fields breaks every table below.
struct Case
{
    const char* what;
    std::function<void(Provider&, OutcomePtr)> start;
    bool success;
    // Compared in full, so a success has to come with an empty text wherever a row gives "".
    juce::String message;
    // Looks at the disk under the base folder once the call has answered. Rows that give {} leave
    // it empty and test the outcome alone.
    std::function<bool(const juce::File& base)> after;
};

class LocalOperations : public LocalFixture
{
protected:
    // Runs the rows in order against one provider and one base folder, with no reset in between,
    // so a row sees what earlier rows left behind. In UploadFile, for example, a.txt goes from
    // "alpha" to "beta" and is then emptied. Keep this in mind when adding or moving rows.
    void check(const std::vector<Case>& cases)
    {
        for (auto& c : cases)
        {
            // The checks below are shared by all rows, so the trace is what tells which row
            // failed.
            SCOPED_TRACE(c.what);
            auto o = run([&](OutcomePtr out) { c.start(*provider, out); });
            EXPECT_EQ(o->success, c.success);
            EXPECT_EQ(o->message, c.message);
            // Calling an empty std::function throws, so rows without a disk check must be skipped.
            if (c.after)
            {
                EXPECT_TRUE(c.after(base));
            }
        }
    }
};
} // namespace

// Folder creation: new, existing, nested, missing parent, a file in the way, a refused name.
TEST_F(LocalOperations, CreateFolder)
{
    // One text serves every cause of failure; the callers cannot tell a file in the way from an
    // invalid parent id.
    const auto fail = juce::String("Failed to create folder");
    // The row for an existing folder looks for Sub/b.xml, because a create that replaced the
    // folder would also report success but lose its content. The rows with a file in the way check
    // that the file survives.
    check({
        { "new", [](Provider& p, OutcomePtr o) { p.createFolder("New", "root", resultInto(o)); }, true, "",
          [](auto& b) { return (b / "New").isDirectory(); } },
        { "existing counts as created", [](Provider& p, OutcomePtr o) { p.createFolder("Sub", "", resultInto(o)); }, true, "",
          [](auto& b) { return (b / "Sub/b.xml").existsAsFile(); } },
        { "separator makes both levels", [](Provider& p, OutcomePtr o) { p.createFolder("x/y", "root", resultInto(o)); }, true, "",
          [](auto& b) { return (b / "x/y").isDirectory(); } },
        { "inside a listed folder", [](Provider& p, OutcomePtr o) { p.createFolder("In", idForRelative("Sub"), resultInto(o)); }, true, "",
          [](auto& b) { return (b / "Sub/In").isDirectory(); } },
        { "missing parent is created", [](Provider& p, OutcomePtr o) { p.createFolder("C", idForRelative("Missing"), resultInto(o)); },
          true, "", [](auto& b) { return (b / "Missing/C").isDirectory(); } },
        { "file of that name", [](Provider& p, OutcomePtr o) { p.createFolder("a.txt", "root", resultInto(o)); }, false, fail,
          [](auto& b) { return (b / "a.txt").loadFileAsString() == "alpha"; } },
        { "parent is a file", [](Provider& p, OutcomePtr o) { p.createFolder("C", idForRelative("Blocker"), resultInto(o)); }, false, fail,
          [](auto& b) { return (b / "Blocker").existsAsFile(); } },
        { "name the file system refuses", [](Provider& p, OutcomePtr o) { p.createFolder(tooLong, "root", resultInto(o)); }, false, fail, {} },
        { "empty name", [](Provider& p, OutcomePtr o) { p.createFolder("", "root", resultInto(o)); }, false, fail, {} },
        { "invalid parent id", [](Provider& p, OutcomePtr o) { p.createFolder("C", "!!notbase64", resultInto(o)); }, false, fail, {} },
    });
}

// Deletion: a file, a folder with content, missing and invalid ids.
TEST_F(LocalOperations, DeleteFile)
{
    // A missing target is a failure here, not a deletion already done.
    const auto fail = juce::String("Failed to delete file");
    // The last row passes the plain name "Blocker" as an id. Its seven characters are not padded
    // Base64, and the file must still exist afterwards: falling back to the raw text as a name
    // would delete it.
    check({
        { "file", [](Provider& p, OutcomePtr o) { p.deleteFile(idForRelative("a.txt"), resultInto(o)); }, true, "",
          [](auto& b) { return ! (b / "a.txt").exists(); } },
        { "folder with content", [](Provider& p, OutcomePtr o) { p.deleteFile(idForRelative("Sub"), resultInto(o)); }, true, "",
          [](auto& b) { return ! (b / "Sub").exists(); } },
        { "missing", [](Provider& p, OutcomePtr o) { p.deleteFile(idForRelative("gone.txt"), resultInto(o)); }, false, fail, {} },
        { "below a file", [](Provider& p, OutcomePtr o) { p.deleteFile(idForRelative("Blocker\\x"), resultInto(o)); }, false, fail,
          [](auto& b) { return (b / "Blocker").existsAsFile(); } },
        { "not Base64", [](Provider& p, OutcomePtr o) { p.deleteFile("Blocker", resultInto(o)); }, false, fail,
          [](auto& b) { return (b / "Blocker").existsAsFile(); } },
    });
}

// Download by id: present, missing, a folder, below a file.
TEST_F(LocalOperations, DownloadFile)
{
    // The id is built from a path with a backslash, yet it has to reach Sub/b.xml.
    auto o = run([&](OutcomePtr out) { provider->downloadFile(idForRelative("Sub\\b.xml"), downloadInto(out)); });
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->text(), "<b/>");
    EXPECT_EQ(o->message, "");

    // "root" is a valid id for listing but names a folder, so it fails here just as "Sub" does.
    // The plain texts are wrapped in juce::String because a braced list in a range-for needs a
    // single element type.
    for (auto id : { idForRelative("none.txt"), idForRelative("Sub"), idForRelative("Blocker\\x"), juce::String("root"),
                     juce::String("%%%") })
    {
        SCOPED_TRACE(id);
        auto missing = run([&](OutcomePtr out) { provider->downloadFile(id, downloadInto(out)); });
        EXPECT_FALSE(missing->success);
        EXPECT_EQ(missing->message, "File not found");
        // A failure must not hand over partial data.
        EXPECT_EQ(missing->data.getSize(), 0u);
    }
}

// Upload by name: new, replaced, empty data (an empty file, never a deletion),
// a missing parent, a folder or a file in the way, a refused name.
TEST_F(LocalOperations, UploadFile)
{
    const auto fail = juce::String("Failed to write file");
    // Builds the start function of a row, so that the table shows just name, text and parent.
    auto upload = [](const juce::String& name, const juce::String& text, const juce::String& parent) {
        // Captures by value: the arguments are mostly temporaries that are gone by the time check
        // calls this function.
        return [=](Provider& p, OutcomePtr o) { p.uploadFile(name, bytes(text), parent, resultInto(o)); };
    };
    // The rows for empty data test existence as well as size, since getSize also gives 0 for a
    // file that does not exist. An upload that deleted the file would otherwise pass.
    check({
        { "new", upload("n.txt", "new", "root"), true, "", [](auto& b) { return (b / "n.txt").loadFileAsString() == "new"; } },
        { "replaces", upload("a.txt", "beta", ""), true, "", [](auto& b) { return (b / "a.txt").loadFileAsString() == "beta"; } },
        { "empty data writes an empty file", upload("a.txt", "", "root"), true, "",
          [](auto& b) { return (b / "a.txt").existsAsFile() && (b / "a.txt").getSize() == 0; } },
        { "empty data, no such file", upload("e.txt", "", "root"), true, "",
          [](auto& b) { return (b / "e.txt").existsAsFile() && (b / "e.txt").getSize() == 0; } },
        { "into a listed folder", upload("c.xml", "<c/>", idForRelative("Sub")), true, "",
          [](auto& b) { return (b / "Sub/c.xml").loadFileAsString() == "<c/>"; } },
        { "missing parent is created", upload("d.txt", "d", idForRelative("New\\Deep")), true, "",
          [](auto& b) { return (b / "New/Deep/d.txt").loadFileAsString() == "d"; } },
        { "folder in the way", upload("Sub", "x", "root"), false, fail, [](auto& b) { return (b / "Sub/b.xml").existsAsFile(); } },
        { "parent is a file", upload("x.txt", "x", idForRelative("Blocker")), false, fail,
          [](auto& b) { return (b / "Blocker").loadFileAsString() == "in the way"; } },
        { "name the file system refuses", upload(tooLong, "x", "root"), false, fail, {} },
        { "empty name", upload("", "x", "root"), false, fail, {} },
    });
    // No temporary file is left beside the targets.
    for (auto& f : base.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_FALSE(f.getFileName().contains("temp")) << f.getFullPathName();
}

// Listing: root and "" alike, a subfolder, missing, a file.
TEST_F(LocalOperations, ListFiles)
{
    for (auto id : { juce::String("root"), juce::String() })
    {
        auto o = run([&](OutcomePtr out) { provider->listFiles(id, listInto(out)); });
        EXPECT_TRUE(o->success);
        // With the four names found below, the count rules out extra entries. It also shows that
        // the listing stays on one level, as Sub/b.xml is not among them.
        EXPECT_EQ(o->files.size(), 4);
        for (auto name : { "a.txt", "Sub", "Empty", "Blocker" })
            EXPECT_NE(o->find(name), nullptr) << name;
    }
    auto sub = run([&](OutcomePtr out) { provider->listFiles(idForRelative("Sub"), listInto(out)); });
    // Stops the test on a wrong count, because the next line reads entry 0.
    ASSERT_EQ(sub->files.size(), 1);
    EXPECT_EQ(sub->files[0].name, "b.xml");

    for (auto id : { idForRelative("Missing"), idForRelative("a.txt") })
    {
        auto o = run([&](OutcomePtr out) { provider->listFiles(id, listInto(out)); });
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, "Folder not found");
        EXPECT_TRUE(o->files.isEmpty());
    }
}

// Path operations: both separators, the caller's path quoted in the failure,
// missing folders made on the way, a file in the way.
TEST_F(LocalOperations, PathOperations)
{
    // The third spelling has a "." segment and an empty one; both must drop out and leave
    // Sub/b.xml.
    for (auto path : { "Sub/b.xml", "Sub\\b.xml", "./Sub//b.xml" })
    {
        auto o = run([&](OutcomePtr out) { provider->downloadFileByPath(path, downloadInto(out)); });
        EXPECT_TRUE(o->success) << path;
        EXPECT_EQ(o->text(), "<b/>");
    }
    for (auto path : { "Presets/a.xml", "Sub", "" })
    {
        auto o = run([&](OutcomePtr out) { provider->downloadFileByPath(path, downloadInto(out)); });
        EXPECT_FALSE(o->success);
        // Unlike the download by id, the text ends with the path as given. For "" it therefore
        // ends in a colon and a space.
        EXPECT_EQ(o->message, "File not found: " + juce::String(path));
    }

    // Neither A nor B exists yet. The "A/B/" case below relies on this upload having made them.
    auto made = run([&](OutcomePtr out) { provider->uploadFileByPath("A/B/c.txt", bytes("c"), resultInto(out)); });
    EXPECT_TRUE(made->success);
    EXPECT_EQ((base / "A/B/c.txt").loadFileAsString(), "c");

    // A file as parent, an existing folder, no name at all, and a trailing separator after an
    // existing folder. The upload text does not quote the path.
    for (auto path : { "Blocker/c.txt", "Sub", "", "A/B/" })
    {
        auto o = run([&](OutcomePtr out) { provider->uploadFileByPath(path, bytes("x"), resultInto(out)); });
        EXPECT_FALSE(o->success) << path;
        EXPECT_EQ(o->message, "Failed to write file");
    }
}

// authenticate answers within the call; the status is always 2; signOut changes nothing.
TEST_F(LocalOperations, AlwaysSignedIn)
{
    // Made by hand instead of through run, so that the count read straight after authenticate
    // proves the callback came before it returned.
    auto o = std::make_shared<Outcome>();
    provider->authenticate(resultInto(o));
    EXPECT_EQ(o->calls, 1);
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->message, "");
    provider->signOut();
    EXPECT_EQ(provider->getAuthStatus(), 2);
    EXPECT_EQ(provider->getProviderName(), "Local Storage (" + base.getFullPathName() + ")");
}
