// The routing page: the choice writes, the diagram follows the parameter.
#include "SectionPages.h"

#include "addons/widgets/KdLed.h"

using namespace sectiontest;

// Guards against a diagram that shows another connection than the one chosen
// or loaded, or a diagram that writes.
TEST (RoutingPage, DiagramFollowsTheConnection)
{
    auto processor = guitest::makeProcessor();
    ParameterWatch watch (*processor);
    ShownPage shown (*processor, page ("routing"));
    auto* box = guitest::findChild<juce::ComboBox> (*shown.page);
    auto* diagram = guitest::findChild<kdjuce::KdLed> (*shown.page);
    ASSERT_TRUE (box != nullptr && diagram != nullptr);
    EXPECT_EQ (diagram->getNumFrames(), 3);
    EXPECT_EQ (box->getNumItems(), 3);
    EXPECT_EQ (box->getItemText (2), "Parallel 2");

    watch.reset();
    box->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (46), 2.0f);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return diagram->getFrameIndex() == 2; }));
    EXPECT_EQ (watch.totalWrites(), 1);

    // A program (or the host) sets the connection: box and diagram move together.
    processor->getParameters()[46]->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return diagram->getFrameIndex() == 1; }));
    EXPECT_EQ (box->getSelectedItemIndex(), 1);
    EXPECT_FLOAT_EQ (diagram->getValue(), 0.5f);
    EXPECT_EQ (watch.totalWrites(), 2);

    // The picture really changes with the frame.
    const auto parallel1 = guitest::render (*diagram);
    processor->getParameters()[46]->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return diagram->getFrameIndex() == 0; }));
    const auto serial = guitest::render (*diagram);
    int differing = 0;
    for (int y = 0; y < serial.getHeight(); y += 2)
        for (int x = 0; x < serial.getWidth(); x += 2)
            differing += serial.getPixelAt (x, y) != parallel1.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 50);
}
