#include "../GuiFixture.h"

#include "processor/CommunityAddresses.h"
#include "tools/FakeCommunityService.h"

using namespace guitest;

// Guards against the upload's progress overlay and its task outliving the
// view they report to: the editor closed, and then the processor deleted,
// while the server has not answered yet.
TEST (UploadTeardown, EditorAndProcessorGoDuringAnUpload)
{
    FakeCommunityService service;
    ASSERT_TRUE (service.isRunning());
    service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 3, "json": {"result": "ok"}})");
    setenv (zal::CommunityAddresses::baseVariable, service.baseUrl().toRawUTF8(), 1);
    auto processor = makeProcessor();
    unsetenv (zal::CommunityAddresses::baseVariable);
    processor->setUserName ("Tester");
    processor->setTripKey ("trip-key");
    {
        ShownEditor shown (*processor);
        auto* view = shown.editor->getCurrentView();
        view->startUpload (1);
        ASSERT_NE (view->getUploadProgress(), nullptr);
        EXPECT_TRUE (view->getUploadProgress()->isShowing());
        ASSERT_TRUE (pumpUntil ([&] { return service.log (0, 0.0).size() == 1; }, 10000));
        delete shown.editor;
        shown.editor = nullptr;
        pumpPending();
    }
    processor.reset();
    // The server's late answer reaches nobody.
    juce::Thread::sleep (3500);
    pumpPending();
}
