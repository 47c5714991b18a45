// Google Drive folders, uploads and paths: the request sequence of a path
// upload, the multipart body, updates in place, escaping in searches, and the
// failures that must not turn into duplicates.
#include "GoogleFixture.h"

using namespace cloudtest;

namespace
{
class GoogleUploads : public GoogleFixture
{
protected:
    OutcomePtr upload(const juce::String& path, const juce::String& text)
    {
        return run([&](OutcomePtr o) { provider->uploadFileByPath(path, bytes(text), resultInto(o)); });
    }

    int countNamed(const juce::String& name)
    {
        int n = 0;
        const auto tree = fake.tree("google");
        if (auto* items = tree.getArray())
            for (auto& i : *items)
                n += i["name"].toString() == name ? 1 : 0;
        return n;
    }
};

juce::String searchPath(const juce::String& escapedQuery)
{
    return "GET /drive/v3/files?q=" + escapedQuery + "&fields=files(id)";
}
} // namespace

// Presets/Live/Lead.xml: a search per folder, a create per missing one, a file search, a multipart create.
TEST_F(GoogleUploads, PathUploadSequence)
{
    auto o = upload("Presets/Live/Lead.xml", "<lead/>");
    ASSERT_TRUE(o->success) << o->message;
    EXPECT_EQ(o->message, "File uploaded successfully");
    const auto presets = fake.item("google", "Presets")["id"].toString();
    const auto live = fake.item("google", "Live")["id"].toString();
    const auto p = paths();
    ASSERT_EQ(p.size(), 6);
    EXPECT_EQ(p[0], searchPath("%27root%27%20in%20parents%20and%20name%20%3D%20%27Presets%27%20and%20mimeType%20%3D%20%27application%2Fvnd.google-apps.folder%27%20and%20trashed%20%3D%20false"));
    EXPECT_EQ(p[1], "POST /drive/v3/files");
    EXPECT_TRUE(p[2].startsWith("GET /drive/v3/files?q=%27" + presets + "%27%20in%20parents%20and%20name%20%3D%20%27Live%27"));
    EXPECT_EQ(p[3], "POST /drive/v3/files");
    EXPECT_EQ(p[4], searchPath("%27" + live + "%27%20in%20parents%20and%20name%20%3D%20%27Lead.xml%27%20and%20mimeType%20%21%3D%20%27application%2Fvnd.google-apps.folder%27%20and%20trashed%20%3D%20false"));
    EXPECT_EQ(p[5], "POST /upload/drive/v3/files?uploadType=multipart");
    EXPECT_EQ(fake.content("google", "Lead.xml"), "<lead/>");

    auto log = fake.log();
    EXPECT_EQ(log[1]["body"].toString(), juce::JSON::toString(juce::JSON::parse(R"({"name": "Presets", "mimeType": "application/vnd.google-apps.folder", "parents": ["root"]})")));
    EXPECT_EQ(headerOf(log[1], "Content-Type"), "application/json");

    // The second time: every level found, the file updated in place with PATCH.
    fake.clearLog();
    auto again = upload("/Presets//Live/Lead.xml", "<lead2/>");
    EXPECT_EQ(again->message, "File updated successfully");
    const auto lead = fake.item("google", "Lead.xml")["id"].toString();
    EXPECT_EQ(paths().size(), 4);
    EXPECT_EQ(paths()[3], "PATCH /upload/drive/v3/files/" + lead + "?uploadType=media");
    EXPECT_EQ(fake.log()[3]["body"].toString(), "<lead2/>");
    EXPECT_EQ(headerOf(fake.log()[3], "Content-Type"), "application/octet-stream");
    EXPECT_EQ(countNamed("Lead.xml"), 1);
}

// The multipart body byte for byte, with its own boundary per upload.
TEST_F(GoogleUploads, MultipartBody)
{
    upload("a.bin", "A");
    upload("b.bin", "B");
    auto log = fake.log();
    juce::StringArray boundaries;
    for (auto& e : *log.getArray())
    {
        if (e["route"].toString() != "/upload/drive/v3/files")
            continue;
        const auto type = headerOf(e, "Content-Type");
        ASSERT_TRUE(type.startsWith("multipart/related; boundary=---kdjuce-boundary-"));
        const auto b = type.fromFirstOccurrenceOf("boundary=", false, false);
        EXPECT_TRUE(b.fromFirstOccurrenceOf("---kdjuce-boundary-", false, false).containsOnly("0123456789abcdef"));
        boundaries.add(b);
        const auto name = boundaries.size() == 1 ? "a.bin" : "b.bin";
        const auto meta = juce::JSON::toString(juce::JSON::parse(juce::String(R"({"name": ")") + name + R"(", "parents": ["root"]})"));
        EXPECT_EQ(e["body"].toString(), "--" + b + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + meta + "\r\n--" + b
                                            + "\r\nContent-Type: application/octet-stream\r\n\r\n" + (boundaries.size() == 1 ? "A" : "B")
                                            + "\r\n--" + b + "--\r\n");
    }
    ASSERT_EQ(boundaries.size(), 2);
    EXPECT_NE(boundaries[0], boundaries[1]);
}

// Names with apostrophes and backslashes: searched correctly, so a second upload updates and a download finds them.
TEST_F(GoogleUploads, ApostropheNamesRoundTrip)
{
    for (auto name : { "Bob's/It's mine.xml", "back\\slash/a'b\\c.xml" })
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(upload(name, "one")->success);
        EXPECT_TRUE(upload(name, "two")->success);
        auto got = run([&](OutcomePtr o) { provider->downloadFileByPath(name, downloadInto(o)); });
        EXPECT_TRUE(got->success) << got->message;
        EXPECT_EQ(got->text(), "two");
    }
    EXPECT_EQ(countNamed("It's mine.xml"), 1);
    EXPECT_EQ(countNamed("Bob's"), 1);
    // A crafted name can no longer match another file.
    upload("victim.xml", "safe");
    upload("x' or name = 'victim.xml", "overwrite?");
    EXPECT_EQ(fake.content("google", "victim.xml"), "safe");
}

// A refused search (401, 429, 5xx) fails the upload; nothing is created twice.
TEST_F(GoogleUploads, RefusedSearchFails)
{
    upload("Presets/Lead.xml", "one");
    upload("Top.xml", "one");
    for (auto status : { 401, 429, 503 })
    {
        const auto refusal = R"({"match": {"route": "/drive/v3/files", "method": "GET"}, "body": "no", "status": )" + juce::String(status) + "}";
        fake.script(refusal);
        auto o = upload("Presets/Lead.xml", "two");
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, "Failed to create folder path: API connection failed while checking for folder.");
        fake.script(refusal);
        auto file = upload("Top.xml", "two");
        EXPECT_FALSE(file->success);
        EXPECT_EQ(file->message, "API connection failed while checking for existing file.");
    }
    EXPECT_EQ(countNamed("Presets"), 1);
    EXPECT_EQ(countNamed("Lead.xml"), 1);
    EXPECT_EQ(countNamed("Top.xml"), 1);
    EXPECT_EQ(fake.content("google", "Lead.xml"), "one");
    EXPECT_EQ(fake.content("google", "Top.xml"), "one");
}

// Paths: slashes and blanks only, a leading slash, a file where a folder is wanted.
TEST_F(GoogleUploads, Paths)
{
    for (auto path : { "", "/", " / //  " })
    {
        EXPECT_EQ(upload(path, "x")->message, "Invalid file path");
        auto got = run([&](OutcomePtr o) { provider->downloadFileByPath(path, downloadInto(o)); });
        EXPECT_EQ(got->message, "Invalid file path");
    }
    EXPECT_EQ(run([&](OutcomePtr o) { provider->uploadFile("", bytes("x"), "root", resultInto(o)); })->message, "Invalid file path");

    EXPECT_TRUE(upload("/Lead.xml", "lead")->success);
    EXPECT_EQ(countNamed("Lead.xml"), 1);
    EXPECT_EQ(countNamed("/Lead.xml"), 0);

    // A file named Presets at the top: the path upload makes a folder beside it.
    fake.seed("google", R"([{"name": "Presets", "content": "a file"}])");
    EXPECT_TRUE(upload("Presets/a.xml", "a")->success);
    EXPECT_EQ(countNamed("Presets"), 2);

    // A listing that fails on the way down.
    fake.script(R"({"match": {"route": "/drive/v3/files", "method": "GET"}, "status": 500, "body": "down"})");
    auto failed = run([&](OutcomePtr o) { provider->downloadFileByPath("Presets/a.xml", downloadInto(o)); });
    EXPECT_EQ(failed->message, "Failed to list files: Failed to parse list files response.");

    // Lead.xml as a folder is not the file Lead.xml.
    fake.seed("google", R"([{"name": "Presets", "folder": true, "id": "P"}, {"name": "Lead.xml", "folder": true, "parent": "P"}])");
    auto got = run([&](OutcomePtr o) { provider->downloadFileByPath("Presets/Lead.xml", downloadInto(o)); });
    EXPECT_EQ(got->message, "File or folder not found: Lead.xml");
}

// createFolder: found or made, once; a failed creation reports its text.
TEST_F(GoogleUploads, CreateFolder)
{
    auto made = run([&](OutcomePtr o) { provider->createFolder("Banks", "", resultInto(o)); });
    EXPECT_TRUE(made->success);
    EXPECT_EQ(made->message, "");
    auto again = run([&](OutcomePtr o) { provider->createFolder("Banks", "root", resultInto(o)); });
    EXPECT_TRUE(again->success);
    EXPECT_EQ(countNamed("Banks"), 1);

    fake.script(R"({"match": {"route": "/drive/v3/files", "method": "POST"}, "status": 403, "json": {"error": {"code": 403}}})");
    auto refused = run([&](OutcomePtr o) { provider->createFolder("Other", "root", resultInto(o)); });
    EXPECT_EQ(refused->message, "Failed to parse created folder ID.");
    fake.script(R"({"match": {"route": "/drive/v3/files", "method": "POST"}, "close": true})");
    auto cut = run([&](OutcomePtr o) { provider->createFolder("Other", "root", resultInto(o)); });
    EXPECT_EQ(cut->message, "Failed to create folder: Failed to connect to server.");
}

// Upload failures carry the service's answer.
TEST_F(GoogleUploads, UploadFailures)
{
    fake.script(R"({"match": {"route": "/upload/drive/v3/files"}, "status": 403, "body": "quota"})");
    EXPECT_EQ(upload("q.bin", "x")->message, "Upload failed: quota");
    upload("u.bin", "x");
    fake.script(R"({"match": {"method": "PATCH"}, "status": 500, "body": "later"})");
    EXPECT_EQ(upload("u.bin", "y")->message, "Update failed: later");
}
