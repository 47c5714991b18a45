// Google Drive requests: listing (every page), download, deletion, the bearer
// token, one refresh per request, ids kept to one path segment, and only 2xx
// answers counted as success.
#include "GoogleFixture.h"

using namespace cloudtest;

namespace
{
// Scripts or seeds a fake Drive service, runs one provider operation to completion, then checks
// both ends: the outcome handed to the callback and the requests the fake logged. The starting
// token is "at", so a request that needs no refresh carries "Bearer at". The request log grows
// across operations, so loops that count requests or read the first one clear it before each
// round. Cases without any token build their own provider, leaving the fixture's signed-in one
// alone.
class GoogleRequests : public GoogleFixture
{
};

// The query decodes to 'root' in parents and trashed=false. nextPageToken has to be among the
// requested fields: Drive leaves out what is not asked for, and paging would then stop after the
// first page.
const juce::String rootListing = "/drive/v3/files?q=%27root%27%20in%20parents%20and%20trashed%3Dfalse"
                                 "&fields=nextPageToken%2Cfiles(id%2Cname%2CmimeType%2CmodifiedTime%2Csize)";
} // namespace

// The listing request byte for byte, and the records it yields (sizes, times, folders).
TEST_F(GoogleRequests, ListingRequestAndRecords)
{
    // Sizes arrive as JSON strings, as Drive sends them. The bare 7 is not an object and must be
    // skipped without spoiling the rest, so five elements give four records.
    fake.script(R"({"match": {"route": "/drive/v3/files"}, "json": {"files": [
        {"id": "f1", "name": "Folder", "mimeType": "application/vnd.google-apps.folder", "modifiedTime": "2024-05-06T07:08:09.010Z"},
        {"id": "f2", "name": "Big.bin", "mimeType": "application/octet-stream", "size": "1048576", "modifiedTime": "not a time"},
        {"id": "f3", "name": "Odd", "mimeType": "text/plain", "size": "x12"},
        {"id": "f4", "name": "Signed", "mimeType": "text/plain", "size": " -5"},
        7]}})");
    // An empty folder id must act as "root"; the path compared below has %27root%27 in it.
    auto o = run([&](OutcomePtr out) { provider->listFiles("", listInto(out)); });
    ASSERT_TRUE(o->success) << o->message;
    ASSERT_EQ(o->files.size(), 4);
    EXPECT_TRUE(o->files[0].isFolder);
    EXPECT_EQ(o->files[0].modifiedTime, juce::Time::fromISO8601("2024-05-06T07:08:09.010Z").toMilliseconds());
    // The folder has no size member, which counts as 0, just like the unreadable "x12" of the
    // third record.
    EXPECT_EQ(o->files[0].size, 0);
    EXPECT_EQ(o->files[1].size, 1048576);
    EXPECT_EQ(o->files[1].modifiedTime, 0);
    EXPECT_EQ(o->files[2].size, 0);
    // The leading blank is skipped and the sign kept, so " -5" becomes -5 and is not clamped to 0.
    EXPECT_EQ(o->files[3].size, -5);

    auto entry = fake.log(1)[0];
    EXPECT_EQ(entry["method"].toString(), "GET");
    EXPECT_EQ(entry["path"].toString(), rootListing);
    EXPECT_EQ(headerOf(entry, "Authorization"), "Bearer at");
    EXPECT_EQ(entry["bodyLength"].toString(), "0");
}

// Every page is read: an entry only on page 2 is listed.
TEST_F(GoogleRequests, ListingFollowsEveryPage)
{
    // Five entries at two per page make pages of 2, 2 and 1, hence the three requests expected
    // below.
    fake.settings(R"({"pageSize": 2})");
    fake.seed("google", R"([{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"}, {"name": "e"}])");
    auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    ASSERT_TRUE(o->success);
    EXPECT_EQ(o->files.size(), 5);
    EXPECT_NE(o->find("e"), nullptr);
    EXPECT_EQ(paths().size(), 3);
    // Index 1 is the second request; it repeats the query and appends the token that came with the
    // first page.
    EXPECT_TRUE(paths()[1].endsWith("&pageToken=page2"));
}

// Listing failures: an error answer, an unreadable one, no connection, no token.
TEST_F(GoogleRequests, ListingFailures)
{
    // The 503 row holds a well-formed empty list on purpose: judged by its body alone, it would
    // pass as an empty folder. Only the closed connection gets the other text, because no answer
    // came to parse.
    const std::pair<const char*, const char*> table[] = {
        { R"({"match": {"route": "/drive/v3/files"}, "status": 401, "json": {"error": {"code": 401}}})", "Failed to parse list files response." },
        { R"({"match": {"route": "/drive/v3/files"}, "status": 503, "json": {"files": []}})", "Failed to parse list files response." },
        { R"({"match": {"route": "/drive/v3/files"}, "body": "<html/>"})", "Failed to parse list files response." },
        { R"({"match": {"route": "/drive/v3/files"}, "close": true})", "API request to list files failed: Failed to connect to server." },
    };
    for (auto& [reply, text] : table)
    {
        fake.script(reply);
        auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, text);
    }
    // The counterpart to the 503 row: the same empty list without an error status is a success
    // with no files.
    fake.script(R"({"match": {"route": "/drive/v3/files"}, "json": {"files": []}})");
    auto empty = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    EXPECT_TRUE(empty->success);
    EXPECT_TRUE(empty->files.isEmpty());

    auto p = std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s"); // no tokens at all
    auto o = run([&](OutcomePtr out) { p->listFiles("root", listInto(out)); });
    EXPECT_EQ(o->message, "API request to list files failed: Authentication required.");
}

// An expired token: one refresh, then the request with the new token.
TEST_F(GoogleRequests, ExpiredTokenRefreshesOnce)
{
    expire();
    auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    EXPECT_TRUE(o->success);
    auto log = fake.log(2);
    ASSERT_EQ(logSize(log), 2);
    EXPECT_EQ(log[0]["route"].toString(), "/token");
    // The fake picks the new token, so the header is compared with what the provider now holds.
    // That alone would also pass if the old token had been kept, which the next check rules out.
    EXPECT_EQ(headerOf(log[1], "Authorization"), "Bearer " + provider->getAccessToken());
    EXPECT_NE(provider->getAccessToken(), "at");
}

// A refresh that "succeeds" but leaves the token invalid: never more than one refresh per request.
TEST_F(GoogleRequests, AtMostOneRefreshPerRequest)
{
    // Three ways to end up without a valid token: a lifetime of 100 seconds, which the 100 second
    // safety margin uses up at once (100 - 100 = 0), no lifetime at all, and an empty token.
    const char* replies[] = {
        R"({"match": {"route": "/token"}, "json": {"access_token": "short", "expires_in": 100}})",
        R"({"match": {"route": "/token"}, "json": {"access_token": "noexpiry"}})",
        R"({"match": {"route": "/token"}, "json": {"access_token": ""}})",
    };
    for (auto* reply : replies)
    {
        SCOPED_TRACE(reply);
        fake.clearLog();
        expire();
        fake.script(reply);
        auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
        // Keeps the message loop going after the answer, so that a second refresh started late
        // would still be logged and counted.
        pumpFor(200);
        int refreshes = 0;
        for (auto& p : paths())
            refreshes += p == "POST /token" ? 1 : 0;
        EXPECT_EQ(refreshes, 1);
        // An empty token cannot be sent, so the request fails locally. The other two replies leave
        // a token that is used despite its expiry: one POST to /token plus one GET makes two log
        // entries.
        if (provider->getAccessToken().isEmpty())
            EXPECT_EQ(o->message, "API request to list files failed: Authentication required.");
        else
            EXPECT_EQ(paths().size(), 2); // sent once with the new token; the service judges it
    }
}

// Downloads: the bytes on 2xx, the status in the text otherwise (never an error page as the file).
TEST_F(GoogleRequests, Download)
{
    auto ids = fake.seed("google", R"([{"name": "a.bin", "contentBase64": "AAEC/w=="}])");
    auto o = run([&](OutcomePtr out) { provider->downloadFile(ids[0], downloadInto(out)); });
    ASSERT_TRUE(o->success) << o->message;
    // The length is given because the data starts with a zero byte. Zero and 0xff together also
    // show that the bytes never pass through a text conversion.
    EXPECT_EQ(o->data, juce::MemoryBlock("\x00\x01\x02\xff", 4));
    auto entry = fake.log(1)[0];
    EXPECT_EQ(entry["method"].toString(), "GET");
    // alt=media asks Drive for the content; without it the same address returns the file's
    // metadata as JSON.
    EXPECT_EQ(entry["path"].toString(), "/drive/v3/files/" + ids[0] + "?alt=media");
    EXPECT_EQ(headerOf(entry, "Authorization"), "Bearer at");

    auto missing = run([&](OutcomePtr out) { provider->downloadFile("nothing", downloadInto(out)); });
    EXPECT_FALSE(missing->success);
    EXPECT_EQ(missing->message, "Download failed with status 404");
    // The body of the 404 answer must not end up in the data, where a caller could save it as the
    // file.
    EXPECT_EQ(missing->data.getSize(), 0u);

    // Matched by prefix, since the route of a download ends in the file's id.
    fake.script(R"({"match": {"routePrefix": "/drive/v3/files/"}, "close": true})");
    auto cut = run([&](OutcomePtr out) { provider->downloadFile(ids[0], downloadInto(out)); });
    EXPECT_EQ(cut->message, "Failed to create download stream.");

    auto p = std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s");
    auto unauth = run([&](OutcomePtr out) { p->downloadFile(ids[0], downloadInto(out)); });
    EXPECT_EQ(unauth->message, "Authentication required.");
}

// Deletion: 204 is success; any refusal fails, also one without a body.
TEST_F(GoogleRequests, Delete)
{
    auto ids = fake.seed("google", R"([{"name": "a.bin"}])");
    auto o = run([&](OutcomePtr out) { provider->deleteFile(ids[0], resultInto(out)); });
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->message, "File deleted.");
    EXPECT_EQ(paths()[0], "DELETE /drive/v3/files/" + ids[0]);

    // The text after "Delete failed: " is the answer's body if it has one, so 500 with "oops"
    // gives "oops". The 401 row has an empty body and falls back to the status number.
    const std::pair<const char*, const char*> table[] = {
        { R"({"match": {"method": "DELETE"}, "status": 401, "body": ""})", "Delete failed: HTTP status 401" },
        { R"({"match": {"method": "DELETE"}, "status": 500, "body": "oops"})", "Delete failed: oops" },
        { R"({"match": {"method": "DELETE"}, "close": true})", "Delete failed: Failed to connect to server." },
    };
    for (auto& [reply, text] : table)
    {
        fake.script(reply);
        auto failed = run([&](OutcomePtr out) { provider->deleteFile("x", resultInto(out)); });
        EXPECT_FALSE(failed->success);
        EXPECT_EQ(failed->message, text);
    }
}

// Ids from the service go into the address as one path segment, whatever they hold.
TEST_F(GoogleRequests, IdsStayOnePathSegment)
{
    // Unescaped, the slash would start a new segment, the question mark a query and the hash a
    // fragment. Dots normally need no escaping, but a bare ".." segment means the parent path, so
    // it becomes %2E%2E. The percent sign itself turns into %25, or it would read as the start of
    // an escape.
    const std::pair<const char*, const char*> table[] = {
        { "a/b?c#d", "/drive/v3/files/a%2Fb%3Fc%23d" },
        { "..", "/drive/v3/files/%2E%2E" },
        { "100%", "/drive/v3/files/100%25" },
    };
    for (auto& [id, path] : table)
    {
        fake.clearLog();
        // JSON::toString adds the quotes and escapes the id, so any id can be put into the seed
        // text.
        auto ids = fake.seed("google", juce::String(R"([{"name": "x", "id": )") + juce::JSON::toString(juce::String(id)) + "}]");
        auto o = run([&](OutcomePtr out) { provider->deleteFile(id, resultInto(out)); });
        EXPECT_TRUE(o->success) << id << ": " << o->message;
        EXPECT_EQ(paths()[0], juce::String("DELETE ") + path);
        // The item being gone proves that the escaped path decodes back to exactly the seeded id,
        // not merely that some request succeeded.
        EXPECT_TRUE(fake.item("google", "x").isVoid()) << id;
    }
}
