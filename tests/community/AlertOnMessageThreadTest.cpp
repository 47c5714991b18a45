// Alerts posted from any thread open over the editor on the message thread,
// or are logged and dropped when no editor is open.
#include "processor/AlertOnMessageThread.h"
#include "addons/widgets/KdAlertComponent.h"

#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
struct CapturingLogger : juce::Logger
{
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

int alertsOver (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += dynamic_cast<kdjuce::KdAlertComponent*> (child) != nullptr ? 1 : 0;
    return count;
}
} // namespace

// Guards against an alert opened on the worker thread or without a parent.
TEST (AlertOnMessageThread, OpensOverTheParentOrIsDropped)
{
    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    juce::Component editorView;
    editorView.setSize (400, 300);
    juce::Component* parent = &editorView;

    std::thread worker ([&] { zal::showAlertOnMessageThread ([&] { return parent; }, "Upload Error", "No response from server."); });
    worker.join();
    EXPECT_EQ (alertsOver (editorView), 0); // nothing until the message thread runs
    ASSERT_TRUE (pumpUntil ([&] { return alertsOver (editorView) == 1; }));

    // The editor went away before the message was delivered.
    zal::showAlertOnMessageThread ([&] { return parent; }, "Error", "No data to upload.");
    parent = nullptr;
    pumpBriefly();
    EXPECT_EQ (alertsOver (editorView), 1);
    EXPECT_TRUE (logger.lines.joinIntoString ("\n").contains ("Error: No data to upload.")) << logger.lines.joinIntoString ("\n");

    juce::Logger::setCurrentLogger (nullptr);
    editorView.deleteAllChildren();
}
