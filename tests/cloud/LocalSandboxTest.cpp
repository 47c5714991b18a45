// Every attempt to leave the local provider's base folder is refused and
// changes nothing outside it; the base folder itself is never deleted.
#include "LocalFixture.h"

using namespace cloudtest;

namespace
{
class LocalSandbox : public LocalFixture
{
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        // Links inside the base that point out of it.
        ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), (base / "linkOut").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ(::symlink((outside / "secret.txt").getFullPathName().toRawUTF8(),
                            (base / "secretLink").getFullPathName().toRawUTF8()), 0);
        // HOME is a scratch folder for these tests; "~" must never reach it.
        home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        ASSERT_TRUE(write(home / probeName, "home"));
    }

    void TearDown() override { (home / probeName).deleteFile(); }

    juce::File home;
    // One name per process: two runs at once must not share the probe.
    const juce::String probeName = "kdjuce-sandbox-probe-" + juce::String(juce::Time::currentTimeMillis()) + "-"
                                   + juce::String(juce::Random::getSystemRandom().nextInt()) + ".txt";
};

juce::String base64Of(const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return juce::Base64::toBase64(utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace

// Escapes by id (decoded paths) and by path, tried with every operation.
TEST_F(LocalSandbox, EscapesAreRefused)
{
    const auto outsideAbsolute = outside.getFullPathName();
    const juce::StringArray escapes {
        "..", "../outside", "../outside/secret.txt", "Sub/../../outside/secret.txt", "..\\outside\\secret.txt",
        outsideAbsolute, outsideAbsolute + "/secret.txt", "/", "~", "~/" + probeName,
        "linkOut/secret.txt", "linkOut", "secretLink",
    };
    const auto before = snapshot();
    const auto homeBefore = (home / probeName).loadFileAsString();

    for (auto& escape : escapes)
    {
        SCOPED_TRACE(escape);
        const auto id = base64Of(escape);
        auto download = run([&](OutcomePtr o) { provider->downloadFile(id, downloadInto(o)); });
        EXPECT_FALSE(download->success);
        EXPECT_EQ(download->data.getSize(), 0u);
        auto byPath = run([&](OutcomePtr o) { provider->downloadFileByPath(escape, downloadInto(o)); });
        EXPECT_FALSE(byPath->success);
        EXPECT_EQ(byPath->data.getSize(), 0u);
        auto list = run([&](OutcomePtr o) { provider->listFiles(id, listInto(o)); });
        EXPECT_FALSE(list->success);
        EXPECT_TRUE(list->files.isEmpty());
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->uploadFile("dropped.txt", bytes("x"), id, resultInto(o)); })->success);
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->uploadFile(escape, bytes("x"), "root", resultInto(o)); })->success);
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->uploadFileByPath(escape + "/dropped.txt", bytes("x"), resultInto(o)); })->success);
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->createFolder("made", id, resultInto(o)); })->success);
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->createFolder(escape, "root", resultInto(o)); })->success);
        if (! escape.endsWith("Link") && escape != "linkOut") // the links themselves lie inside: deleting them is allowed
        {
            EXPECT_FALSE(run([&](OutcomePtr o) { provider->deleteFile(id, resultInto(o)); })->success);
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ((home / probeName).loadFileAsString(), homeBefore);
}

// The base folder is never deleted: not by "root", "", invalid ids or a path back to it.
TEST_F(LocalSandbox, BaseFolderIsNeverDeleted)
{
    const auto before = snapshot();
    for (auto id : { juce::String("root"), juce::String(), juce::String("@@@@"), juce::String("QQ"), base64Of("Sub/.."),
                     base64Of("."), base64Of("") })
    {
        SCOPED_TRACE(id);
        auto o = run([&](OutcomePtr out) { provider->deleteFile(id, resultInto(out)); });
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, "Failed to delete file");
    }
    EXPECT_EQ(snapshot(), before);
}

// Invalid Base64 names nothing (it once decoded to an empty path meaning "/").
TEST_F(LocalSandbox, InvalidIdentifiers)
{
    for (juce::String id : { juce::String("not base64"), juce::String("QQ"), juce::String("QQ="), juce::String("QR=="),
                             juce::String("===="), juce::String("YQ==YQ=="), base64Of("a\nb") })
    {
        SCOPED_TRACE(id);
        auto list = run([&](OutcomePtr o) { provider->listFiles(id, listInto(o)); });
        EXPECT_EQ(list->message, "Folder not found");
        auto download = run([&](OutcomePtr o) { provider->downloadFile(id, downloadInto(o)); });
        EXPECT_EQ(download->message, "File not found");
        auto remove = run([&](OutcomePtr o) { provider->deleteFile(id, resultInto(o)); });
        EXPECT_EQ(remove->message, "Failed to delete file");
    }
    // Invalid UTF-8 and an embedded NUL are refused too.
    const char latin1[] = { 'a', static_cast<char>(0xe9) };
    const char withNul[] = { 'a', 0, 'b' };
    for (auto id : { juce::Base64::toBase64(latin1, sizeof(latin1)), juce::Base64::toBase64(withNul, sizeof(withNul)) })
        EXPECT_FALSE(run([&](OutcomePtr o) { provider->uploadFile("x.txt", bytes("x"), id, resultInto(o)); })->success) << id;
}

// A link inside the base is removed, never followed, by a deletion.
TEST_F(LocalSandbox, DeletingALinkKeepsItsTarget)
{
    auto o = run([&](OutcomePtr out) { provider->deleteFile(base64Of("linkOut"), resultInto(out)); });
    EXPECT_TRUE(o->success);
    EXPECT_FALSE((base / "linkOut").isSymbolicLink());
    EXPECT_EQ((outside / "secret.txt").loadFileAsString(), "secret");
}
