// Where the program's window goes to be whole when the displays it was left
// on have changed: a table of layouts the test's own screen cannot show.
#include "standalone/ProgramWindow.h"

#include <gtest/gtest.h>

using zal::standalone::ProgramWindow;

namespace
{
struct PlaceCase
{
    const char* what;
    juce::Rectangle<int> frame;
    juce::Array<juce::Rectangle<int>> areas;
    juce::Point<int> expected;
};
} // namespace

// Guards against a frame kept where only a part of it shows (a title bar's
// strip was enough), moved onto a display other than the one holding most
// of it, moved further than it needs, or moved when it fits where it is.
TEST (WindowPlace, WholeOnTheDisplayHoldingMostOfIt)
{
    const juce::Rectangle<int> laptop (0, 0, 1366, 768), large (1366, 0, 1920, 1200), left (-1920, 0, 1920, 1080);
    const PlaceCase cases[] = {
        { "fits where it is", { 100, 50, 900, 550 }, { laptop }, { 100, 50 } },
        { "past the lower right: the least move", { 458, 345, 1199, 711 }, { laptop }, { 167, 57 } },
        { "far past the lower right", { 1720, 1100, 1199, 711 }, { laptop }, { 167, 57 } },
        { "on a left-hand display since removed", { -1000, 100, 878, 535 }, { laptop }, { 0, 100 } },
        { "across two displays: onto the one with most of it", { 1000, 100, 900, 535 }, { laptop, large }, { 1366, 100 } },
        { "mostly on the laptop", { 300, 100, 1200, 535 }, { laptop, large }, { 166, 100 } },
        { "whole on the left display", { -1500, 100, 900, 535 }, { left, laptop }, { -1500, 100 } },
        { "larger than the display: its top left at the edge", { 200, 200, 1500, 900 }, { laptop }, { 0, 0 } },
        { "on no display: onto the nearest", { 4000, 300, 900, 535 }, { laptop, large }, { 2386, 300 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgramWindow::placeKeepingWhole (c.frame, c.areas).toString().toStdString(),
                   c.expected.toString().toStdString())
            << c.what;
}
