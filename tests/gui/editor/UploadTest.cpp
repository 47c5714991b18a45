#include "../GuiFixture.h"

#include "addons/widgets/KdAlertComponent.h"
#include "gui/editor/UploadProgress.h"
#include "processor/CommunityAddresses.h"
#include "tools/FakeCommunityService.h"

using namespace guitest;

namespace
{
// A processor that uploads to the fake service, with a user name and trip key.
struct UploadSetUp
{
    UploadSetUp()
    {
        setenv (zal::CommunityAddresses::baseVariable, service.baseUrl().toRawUTF8(), 1);
        processor = makeProcessor();
        unsetenv (zal::CommunityAddresses::baseVariable);
        processor->setUserName ("Tester");
        processor->setTripKey ("trip-key");
        shown = std::make_unique<ShownEditor> (*processor);
        view = shown->editor->getCurrentView();
    }

    // The texts of every label in the open alerts over the view.
    juce::StringArray alertTexts() const
    {
        juce::StringArray texts;
        for (auto* child : view->getChildren())
            if (dynamic_cast<kdjuce::KdAlertComponent*> (child) != nullptr)
                for (auto* part : child->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (part))
                        texts.add (label->getText());
        return texts;
    }

    void closeAlerts()
    {
        for (int i = view->getNumChildComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<kdjuce::KdAlertComponent*> (view->getChildComponent (i)))
                alert->dismiss();
    }

    int uploadsReceived() { return service.log (0, 0.0).size(); }

    FakeCommunityService service;
    std::unique_ptr<ZalAudioProcessor> processor;
    std::unique_ptr<ShownEditor> shown;
    MainComponentBase* view = nullptr;
};
} // namespace

// Guards against "No" starting an upload, and against a success that closes
// no progress panel or shows no confirmation.
TEST (Upload, QuestionAndSuccess)
{
    UploadSetUp s;
    ASSERT_TRUE (s.service.isRunning());

    s.view->askToUpload();
    auto* question = findChild<kdjuce::KdAlertComponent> (*s.view);
    ASSERT_NE (question, nullptr);
    question->closeWithResult (2);
    pumpPending();
    EXPECT_FALSE (s.view->isUploading());
    EXPECT_EQ (s.uploadsReceived(), 0);

    s.view->askToUpload();
    findChild<kdjuce::KdAlertComponent> (*s.view)->closeWithResult (1);
    EXPECT_TRUE (s.view->isUploading());
    EXPECT_NE (s.view->getUploadProgress(), nullptr);
    savePng (*s.view, "upload-progress");
    ASSERT_TRUE (pumpUntil ([&] { return ! s.view->isUploading(); }, 10000));
    EXPECT_EQ (s.view->getUploadProgress(), nullptr);
    EXPECT_TRUE (s.alertTexts().contains ("Upload Successful")) << s.alertTexts().joinIntoString ("|");
    EXPECT_EQ (s.uploadsReceived(), 1);
}

// Guards against a refused upload showing success, or leaving the panel open.
TEST (Upload, FailureShowsOnlyTheProcessorsAlert)
{
    UploadSetUp s;
    s.service.scriptJson (R"({"match": {"path": "/upload"}, "status": 409, "json": {"error": "Duplicate patch"}})");
    s.view->startUpload (1);
    ASSERT_TRUE (pumpUntil ([&] { return ! s.view->isUploading(); }, 10000));
    ASSERT_TRUE (pumpUntil ([&] { return ! s.alertTexts().isEmpty(); }, 2000));
    EXPECT_EQ (s.view->getUploadProgress(), nullptr);
    EXPECT_FALSE (s.alertTexts().contains ("Upload Successful"));
    EXPECT_TRUE (s.alertTexts().contains ("Upload Error")) << s.alertTexts().joinIntoString ("|");
}

// Guards against Cancel blocking the message thread until the server
// answers, and against the cancelled task or its callback staying behind.
TEST (Upload, CancelReturnsAtOnceAndLeavesNothing)
{
    UploadSetUp s;
    s.service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 60, "json": {"result": "ok"}})");
    s.view->startUpload (1);
    // The worker prepares the request on the message thread: keep it running.
    ASSERT_TRUE (pumpUntil ([&] { return s.uploadsReceived() == 1; }, 10000)) << "the request reached the server";

    auto* panel = dynamic_cast<UploadProgressComponent*> (s.view->getUploadProgress());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (s.shown->window->focus (*panel));
    // Waiting for the upload would take the server's 60 s: the bound is only
    // against that.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    s.shown->window->press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0) << "Escape waited for the upload";
    EXPECT_EQ (s.view->getUploadProgress(), nullptr);

    // The worker aborts its request and its end message only deletes it.
    // Its end message deletes the task: any alert would be open by then.
    ASSERT_TRUE (pumpUntil ([&] { return ! s.view->isUploading(); }, 20000));
    EXPECT_TRUE (s.alertTexts().isEmpty()) << s.alertTexts().joinIntoString ("|");
}

// Guards against a host closing the editor during an upload: the view's
// destruction must not wait out the server, and nothing may call into it later.
TEST (Upload, ClosingTheEditorDuringAnUpload)
{
    UploadSetUp s;
    s.service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 60, "json": {"result": "ok"}})");
    s.view->startUpload (1);
    ASSERT_TRUE (pumpUntil ([&] { return s.uploadsReceived() == 1; }, 10000));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    s.shown.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0) << "the server answers only after 60 s";
    pumpPending();
}

// Guards against the Cancel button deleting itself in its own click.
TEST (Upload, CancelButton)
{
    UploadSetUp s;
    s.service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 8, "json": {"result": "ok"}})");
    s.view->startUpload (1);
    auto* panel = dynamic_cast<UploadProgressComponent*> (s.view->getUploadProgress());
    ASSERT_NE (panel, nullptr);
    s.shown->window->click (panel->getCancelButton());
    EXPECT_EQ (s.view->getUploadProgress(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! s.view->isUploading(); }, 3000));
}
