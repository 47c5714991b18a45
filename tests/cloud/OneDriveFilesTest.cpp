// OneDrive path upload and download: the Graph requests byte for byte, the
// folder walk, escaping, and the failure texts.
#include "OneDriveFixture.h"

using namespace cloudtest;

namespace
{
class OneDriveFiles : public OneDriveFixture
{
protected:
    juce::String idOf(const juce::String& name) { return fake.item("microsoft", name)["id"].toString(); }
};
} // namespace

// A/B/file.xml with A present: lookup A, lookup B in A (empty), create B, PUT into B.
TEST_F(OneDriveFiles, PathUploadSequence)
{
    fake.seed("microsoft", R"([{"name": "A", "folder": true, "id": "idA"}])");
    auto o = upload("A/B/file.xml", "<f/>");
    ASSERT_TRUE(o->success) << o->message;
    EXPECT_EQ(o->message, "Upload successful");
    const auto b = idOf("B");
    const auto p = paths();
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0], "GET /v1.0/me/drive/items/root/children?%24filter=name%20eq%20%27A%27");
    EXPECT_EQ(p[1], "GET /v1.0/me/drive/items/idA/children?%24filter=name%20eq%20%27B%27");
    EXPECT_EQ(p[2], "POST /v1.0/me/drive/items/idA/children");
    EXPECT_EQ(p[3], "PUT /v1.0/me/drive/items/" + b + ":/file.xml:/content");
    auto log = fake.log();
    // JUCE's multi-line layout, with its CR LF line ends.
    EXPECT_EQ(log[2]["body"].toString(),
              "{\r\n  \"name\": \"B\",\r\n  \"folder\": {\r\n  },\r\n  \"@microsoft.graph.conflictBehavior\": \"fail\"\r\n}");
    EXPECT_EQ(headerOf(log[2], "Content-Type"), "application/json");
    EXPECT_EQ(log[3]["body"].toString(), "<f/>");
    EXPECT_EQ(headerOf(log[3], "Content-Type"), "application/octet-stream");
    for (auto& e : *log.getArray())
        EXPECT_EQ(headerOf(e, "Authorization"), "Bearer at");
    EXPECT_EQ(fake.content("microsoft", "file.xml"), "<f/>");
}

// A bare file name goes straight to the root; names are encoded byte by byte; apostrophes doubled in filters.
TEST_F(OneDriveFiles, NamesAndEscaping)
{
    EXPECT_TRUE(upload("Lead 1.xml", "x")->success);
    EXPECT_EQ(paths()[0], "PUT /v1.0/me/drive/items/root:/Lead%201.xml:/content");
    fake.clearLog();
    EXPECT_TRUE(upload(juce::String(juce::CharPointer_UTF8("Bob's & Co/\xc3\xa9t\xc3\xa9.xml")), "y")->success);
    EXPECT_EQ(paths()[0], "GET /v1.0/me/drive/items/root/children?%24filter=name%20eq%20%27Bob%27%27s%20%26%20Co%27");
    EXPECT_TRUE(paths()[2].endsWith(":/%C3%A9t%C3%A9.xml:/content"));
    fake.clearLog();
    EXPECT_TRUE(upload("Bob's & Co/second.xml", "z")->success); // the filter found the folder: no second one
    EXPECT_EQ(paths().size(), 2);
}

// Empty segments are dropped; a path that names no file is refused within the call.
TEST_F(OneDriveFiles, Paths)
{
    EXPECT_TRUE(upload("/Presets//Lead.xml", "x")->success);
    EXPECT_EQ(paths()[0], "GET /v1.0/me/drive/items/root/children?%24filter=name%20eq%20%27Presets%27");
    for (auto path : { "", "/", "Presets/", " / " })
    {
        auto o = std::make_shared<Outcome>();
        provider->uploadFileByPath(path, bytes("x"), resultInto(o));
        EXPECT_EQ(o->calls, 1) << path;
        EXPECT_EQ(o->message, "Invalid file path") << path;
        EXPECT_EQ(download(path)->message, "Invalid file path") << path;
    }
}

// A file that has the folder's name is not taken for the folder.
TEST_F(OneDriveFiles, FileIsNoFolder)
{
    fake.seed("microsoft", R"([{"name": "Presets", "content": "a file"}])");
    auto o = upload("Presets/Lead.xml", "x");
    EXPECT_FALSE(o->success);
    EXPECT_TRUE(o->message.startsWith("Failed to create folder path for Lead.xml: Failed to create folder 'Presets'. Status: 409, Response: {"))
        << o->message;
    EXPECT_EQ(fake.content("microsoft", "Presets"), "a file");
}

// Failure texts of the upload chain.
TEST_F(OneDriveFiles, UploadFailures)
{
    fake.script(R"({"match": {"method": "GET"}, "status": 500, "json": {"error": "x"}})");
    EXPECT_EQ(upload("A/f.xml", "x")->message, "Failed to create folder path for f.xml: Failed to check folder existence with status: 500");
    fake.script(R"({"match": {"method": "POST"}, "status": 507, "json": {"error": {"code": "quotaLimitReached"}}})");
    EXPECT_EQ(upload("A/f.xml", "x")->message, "Failed to create folder path for f.xml: Failed to create folder 'A'. Status: 507, Response: "
                                                   + juce::JSON::toString(juce::JSON::parse(R"({"error": {"code": "quotaLimitReached"}})")));
    fake.script(R"({"match": {"method": "PUT"}, "status": 403, "body": ""})");
    EXPECT_EQ(upload("f.xml", "x")->message, "Upload failed for file: f.xml to root. Status: 403, Response: null");

    // A token that cannot be refreshed reaches the chain as 401.
    provider->setTokens("x", "revoked");
    provider->setTokenExpiry(0);
    EXPECT_EQ(upload("A/f.xml", "x")->message, "Failed to create folder path for f.xml: Failed to check folder existence with status: 401");
}

// Download by path: metadata with %2F, content from the address the service names, without Authorization.
TEST_F(OneDriveFiles, DownloadByPath)
{
    upload("Presets/Sound.xml", "<sound/>");
    fake.clearLog();
    auto o = download("Presets/Sound.xml");
    ASSERT_TRUE(o->success) << o->message;
    EXPECT_EQ(o->text(), "<sound/>");
    auto log = fake.log(2);
    EXPECT_EQ(log[0]["path"].toString(), "/v1.0/me/drive/root:/Presets%2FSound.xml");
    EXPECT_EQ(headerOf(log[0], "Authorization"), "Bearer at");
    EXPECT_TRUE(log[1]["path"].toString().startsWith("/download/"));
    EXPECT_FALSE(hasHeader(log[1], "Authorization"));

    upload("empty.bin", "");
    auto empty = download("empty.bin");
    EXPECT_TRUE(empty->success);
    EXPECT_EQ(empty->data.getSize(), 0u);
}

// Download failures: missing, no token, unreadable metadata, no or refused address, an error page.
TEST_F(OneDriveFiles, DownloadFailures)
{
    struct Case
    {
        const char* what;
        juce::String script; // for the metadata request, or empty
        juce::String text;
    };
    const auto meta = [](const juce::String& reply) { return R"({"match": {"routePrefix": "/v1.0/me/drive/root:"}, )" + reply.substring(1); };
    const std::vector<Case> cases {
        { "missing", {}, "File not found or metadata failed" },
        { "201 is not 200", meta(R"({"status": 201, "json": {"id": "x"}})"), "File not found or metadata failed" },
        { "not JSON", meta(R"({"body": "<html/>"})"), "Failed to parse file metadata" },
        { "no address", meta(R"({"json": {"id": "x"}})"), "Could not get download URL" },
        { "file address", meta(R"({"json": {"@microsoft.graph.downloadUrl": "file:///etc/passwd"}})"), "Could not get download URL" },
        { "plain http off the machine", meta(R"({"json": {"@microsoft.graph.downloadUrl": "http://example.org/x"}})"), "Could not get download URL" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.script.isNotEmpty())
            fake.script(c.script);
        auto o = download("none.xml");
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, c.text);
        EXPECT_EQ(o->data.getSize(), 0u);
    }
    // The address answers with an error page: a failure with the status, not the page as the file.
    upload("page.xml", "real");
    fake.script(R"({"match": {"routePrefix": "/download/"}, "status": 403, "contentType": "text/html", "body": "<html>denied</html>"})");
    auto page = download("page.xml");
    EXPECT_FALSE(page->success);
    EXPECT_EQ(page->message, "Failed to download file content (status 403)");
    fake.script(R"({"match": {"routePrefix": "/download/"}, "close": true})");
    EXPECT_EQ(download("page.xml")->message, "Failed to download file content (stream nullptr)");

    auto p = std::make_shared<kdjuce::KdOneDriveProvider>("c");
    auto o = run([&](OutcomePtr out) { p->downloadFileByPath("page.xml", downloadInto(out)); });
    EXPECT_EQ(o->message, "File not found or metadata failed");
}

// The id operations answer "Not implemented", later, and send nothing.
TEST_F(OneDriveFiles, IdOperationsAreNotImplemented)
{
    std::vector<OutcomePtr> outcomes;
    for (int i = 0; i < 5; ++i)
        outcomes.push_back(std::make_shared<Outcome>());
    provider->createFolder("x", "root", resultInto(outcomes[0]));
    provider->deleteFile("x", resultInto(outcomes[1]));
    provider->downloadFile("x", downloadInto(outcomes[2]));
    provider->uploadFile("x", bytes("x"), "root", resultInto(outcomes[3]));
    provider->listFiles("root", listInto(outcomes[4]));
    for (auto& o : outcomes)
        EXPECT_EQ(o->calls, 0);
    for (auto& o : outcomes)
    {
        EXPECT_TRUE(completesOnce(o));
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, "Not implemented");
    }
    EXPECT_EQ(logSize(fake.log()), 0);
}
