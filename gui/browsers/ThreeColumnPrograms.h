#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZalAudioProcessor;

// The mobile pickers show the bank three programs to a row: row r holds the
// programs 3r, 3r + 1 and 3r + 2.
namespace zal::browsing::threecolumns
{
int numRows (int numPrograms);
int rowOfProgram (int program);

// The program under a click at x in a row of the given width; -1 when the
// click lies past the last program or the width is not known yet.
int programAt (int row, int x, int rowWidth, int numPrograms);

// Paints one row; `marked` gets an outline.
void paintRow (juce::Graphics& g, ZalAudioProcessor& processor, int row, int width, int height, int marked);
} // namespace zal::browsing::threecolumns
