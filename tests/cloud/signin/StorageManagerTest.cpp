// The storage manager end to end: the provider asks for the device flow, the
// dialog opens over the parent, the sign-in completes against the fake, the
// provider holds the tokens and the manager reports the change once; and the
// ways a sign-in can be left halfway.
#include "SignInFixture.h"

#include "addons/cloud/KdCloudStorageManager.h"
#include "addons/cloud/KdGoogleDriveProvider.h"
#include "addons/cloud/KdOneDriveProvider.h"

using namespace cloudtest;

namespace
{
class StorageManager : public SignInFixture
{
protected:
    void SetUp() override
    {
        SignInFixture::SetUp();
        parent = std::make_unique<juce::Component>();
        parent->setSize(600, 400);
        manager = makeManager();
    }

    std::unique_ptr<kdjuce::KdCloudStorageManager> makeManager()
    {
        auto m = std::make_unique<kdjuce::KdCloudStorageManager>(scratch.get(), "gid", "gsecret", "mid", "");
        m->onStatusChanged = [this](int status) { statuses.add(status); };
        return m;
    }

    // Signs in and waits until the dialog polls.
    kdjuce::KdCloudAuthComponent* openDialog()
    {
        manager->signIn(parent.get());
        if (! pumpUntil([&] { return manager->getAuthDialog() != nullptr && manager->getAuthDialog()->isTimerRunning(); }))
            return nullptr;
        return manager->getAuthDialog();
    }

    ScratchFolder scratch;
    std::unique_ptr<juce::Component> parent;
    std::unique_ptr<kdjuce::KdCloudStorageManager> manager;
    juce::Array<int> statuses;
};
} // namespace

// Both services: sign-in through the dialog in the parent, tokens to the provider, token file, one report.
TEST_F(StorageManager, SignsInThroughTheDialog)
{
    for (int service : { 1, 2 })
    {
        SCOPED_TRACE(service);
        statuses.clear();
        manager = makeManager();
        manager->setServiceType(service);
        fake.device(service == 1 ? R"({"service": "google", "pending": 1})" : R"({"service": "microsoft", "pending": 1})");
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getParentComponent(), parent.get());
        EXPECT_EQ(dialog->getBounds(), parent->getLocalBounds());
        EXPECT_EQ(dialog->getServiceType(), service == 1 ? 0 : 1);
        if (service == 1)
            savePng(*parent, "manager-google-dialog");

        dialog->stopTimer();
        dialog->timerCallback();
        pumpUntil([&] { return ! dialog->isPollInFlight(); });
        dialog->timerCallback(); // success: the manager deletes the dialog inside the callback
        ASSERT_TRUE(pumpUntil([&] { return manager->getAuthDialog() == nullptr; }));
        EXPECT_EQ(parent->getNumChildComponents(), 0);

        auto provider = manager->getCurrentProvider();
        EXPECT_EQ(provider->getAuthStatus(), 2);
        EXPECT_EQ(manager->getStatus(), 2);
        pumpFor(50);
        EXPECT_EQ(statuses, juce::Array<int>({ 2 }));
        const auto tokenFile = service == 1 ? fake.applicationData().getChildFile("KDJUCE_CloudApp/google_drive_tokens.json")
                                            : fake.applicationData().getChildFile("Brimvale/onedrive_tokens.json");
        ASSERT_TRUE(tokenFile.existsAsFile());
        EXPECT_TRUE(tokenFile.loadFileAsString().contains("\"access_token\": \"access-"));

        // Signed in, the provider answers at once; the status stays and is not reported again.
        manager->signIn(parent.get());
        pumpFor(200);
        EXPECT_EQ(manager->getAuthDialog(), nullptr);
        EXPECT_EQ(statuses.size(), 1);
    }
}

// Cancel gives 0 (reported only as a change), a failed sign-in 3.
TEST_F(StorageManager, CancelAndFailure)
{
    manager->setServiceType(1);
    fake.device(R"({"service": "google", "pending": 50})");
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dynamic_cast<juce::Button*>(dialog->findChildWithID("cancel"))->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return manager->getAuthDialog() == nullptr; }));
    EXPECT_EQ(manager->getStatus(), 0);
    EXPECT_TRUE(statuses.isEmpty());

    fake.device(R"({"service": "google", "error": "access_denied"})");
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->stopTimer();
    dialog->timerCallback();
    ASSERT_TRUE(pumpUntil([&] { return manager->getAuthDialog() == nullptr; }));
    EXPECT_EQ(manager->getStatus(), 3);
    EXPECT_EQ(statuses, juce::Array<int>({ 3 }));
    EXPECT_EQ(manager->getCurrentProvider()->getAuthStatus(), 0);
}

// Switching service during a sign-in: the tokens go to the provider the dialog was opened for.
TEST_F(StorageManager, TokensGoToTheProviderTheDialogWasOpenedFor)
{
    manager->setServiceType(2);
    fake.device(R"({"service": "microsoft"})");
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    manager->setServiceType(1);
    dialog->stopTimer();
    dialog->timerCallback();
    ASSERT_TRUE(pumpUntil([&] { return manager->getAuthDialog() == nullptr; }));
    manager->setServiceType(2);
    EXPECT_EQ(manager->getCurrentProvider()->getAuthStatus(), 2);
    manager->setServiceType(1);
    EXPECT_EQ(manager->getCurrentProvider()->getAuthStatus(), 0);
    EXPECT_FALSE(fake.applicationData().getChildFile("KDJUCE_CloudApp/google_drive_tokens.json").exists());
}

// The parent closes, or the manager goes, with a sign-in halfway: nothing reaches freed memory.
TEST_F(StorageManager, LeftHalfway)
{
    // The parent goes while the authenticate result is on its way: no dialog, not connected.
    manager->setServiceType(1);
    manager->signIn(parent.get());
    parent.reset();
    pumpFor(200);
    EXPECT_EQ(manager->getAuthDialog(), nullptr);

    // The parent goes while the dialog polls: the sign-in can still be cancelled cleanly.
    parent = std::make_unique<juce::Component>();
    parent->setSize(600, 400);
    fake.device(R"({"service": "google", "pending": 50})");
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    parent.reset();
    manager->cancel();
    EXPECT_EQ(manager->getAuthDialog(), nullptr);

    // The manager goes with a poll in flight and with an authenticate result posted.
    parent = std::make_unique<juce::Component>();
    fake.script(R"({"match": {"route": "/token"}, "delay": 0.3, "json": {"access_token": "late"}})");
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->stopTimer();
    dialog->timerCallback();
    manager->signIn(parent.get());
    manager.reset();
    pumpFor(600);
    EXPECT_TRUE(statuses.isEmpty());
}

// The local folder never needs the dialog; an answer without "device flow" (any capitals) is a failure.
TEST_F(StorageManager, OtherAnswers)
{
    manager->setServiceType(0);
    manager->signIn(parent.get());
    EXPECT_EQ(manager->getStatus(), 0); // applied only when the posted result runs
    ASSERT_TRUE(pumpUntil([&] { return manager->getStatus() == 2; }));

    auto handler = manager->makeAuthenticateResultHandler(parent.get());
    handler(false, "Device Flow authentication required");
    pumpFor(100);
    EXPECT_EQ(manager->getStatus(), 3);
    EXPECT_EQ(manager->getAuthDialog(), nullptr);
    handler(false, "again");
    pumpFor(100);
    EXPECT_EQ(statuses, juce::Array<int>({ 2, 3 }));
}

// The text download adapter.
TEST_F(StorageManager, TextDownloadAdapter)
{
    juce::String got, error;
    bool ok = false;
    auto adapter = kdjuce::KdCloudStorageManager::makeTextDownloadCallback([&](bool success, juce::String text, juce::String e) {
        ok = success;
        got = text;
        error = e;
    });
    adapter(true, juce::MemoryBlock("<x/>", 4), {});
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, "<x/>");
    adapter(false, {}, "File not found");
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, "");
    EXPECT_EQ(error, "File not found");
    kdjuce::KdCloudStorageManager::makeTextDownloadCallback({})(true, juce::MemoryBlock("x", 1), {});
}
