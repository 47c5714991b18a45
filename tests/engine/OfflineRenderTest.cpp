#include "engine/OfflineRender.h"

#include <gtest/gtest.h>

// Guards against the render tool's event text being misread: every kind
// parses, comments and blank lines are skipped, and a bad line is named.
TEST(OfflineRender, ParsesEventText)
{
    std::vector<OfflineRender::Event> events;
    std::string error;
    ASSERT_TRUE(OfflineRender::parseEvents("# a phrase\n\non 0 60 100\nbreath 0 0.5 0 110\ncc 0.1 1 64 # vibrato\n"
                                           "bend 0.2 -8192\noff 1.5 60\n",
                                           events, error))
        << error;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, OfflineRender::Event::noteOn);
    EXPECT_EQ(events[0].value, 100);
    EXPECT_EQ(events[1].kind, OfflineRender::Event::breathCurve);
    EXPECT_DOUBLE_EQ(events[1].endTime, 0.5);
    EXPECT_EQ(events[1].endValue, 110);
    EXPECT_EQ(events[2].number, 1);
    EXPECT_EQ(events[3].value, -8192);
    EXPECT_DOUBLE_EQ(events[4].time, 1.5);

    for (const char* bad : { "on 0 60\n", "wobble 1 2\n", "cc x 1 2\n", "on nan 60 100\n" })
    {
        events.clear();
        EXPECT_FALSE(OfflineRender::parseEvents(std::string("on 0 1 2\n") + bad, events, error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}
