#include "../GuiFixture.h"

#include "processor/CommunityAddresses.h"
#include "tools/FakeCommunityService.h"

using namespace guitest;

namespace
{
// Threads of this process with that name (as the kernel keeps it).
int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}
} // namespace

// Guards against the upload's progress overlay and its task outliving the
// view they report to: the editor closed, and then the processor deleted,
// while the server has not answered yet.
TEST (UploadTeardown, EditorAndProcessorGoDuringAnUpload)
{
    FakeCommunityService service;
    ASSERT_TRUE (service.isRunning());
    service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 60, "json": {"result": "ok"}})");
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
        // Threads it starts (the request's own) inherit its name.
        ASSERT_GE (threadsNamed ("ZAL3 upload"), 1);
        delete shown.editor;
        shown.editor = nullptr;
        // The task went with the view: nothing is left to take the server's
        // late answer to a view or a processor that are gone. (A stopped
        // juce::Thread may take a moment more to leave the process: JUCE's
        // stop returns once its function has ended.)
        EXPECT_TRUE (pumpUntil ([] { return threadsNamed ("ZAL3 upload") == 0; }, 20000));
        pumpPending();
    }
    processor.reset();
    pumpPending();
}
