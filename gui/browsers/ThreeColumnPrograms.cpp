/*
 * Converts between program numbers and rows of three cells, and paints such a row. Hit testing and
 * painting both rest on program = 3 * row + column, so a change to one must be made in the other.
 */
#include "gui/browsers/ThreeColumnPrograms.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "processor/ZalAudioProcessor.h"

namespace zal::browsing::threecolumns
{
int numRows (int numPrograms)
{
    // Rounds up so that a partly filled last row counts: 7 programs give 3 rows, 0 give none.
    return (numPrograms + 2) / 3;
}

int rowOfProgram (int program)
{
    return program / 3;
}

int programAt (int row, int x, int rowWidth, int numPrograms)
{
    // Before the first paint a list may not know its row width yet.
    if (rowWidth <= 0 || row < 0 || x < 0 || x >= rowWidth)
        return -1;
    // With x below rowWidth the column stays within 0 to 2: at width 300, x = 299 gives 897 / 300
    // = 2.
    const int column = x * 3 / rowWidth;
    const int program = 3 * row + column;
    return program < numPrograms ? program : -1;
}

void paintRow (juce::Graphics& g, ZalAudioProcessor& processor, int row, int width, int height, int marked)
{
    const int cellWidth = width / 3;
    const int numPrograms = processor.getNumPrograms();
    const juce::Colour colour (0xc0ffffff);
    g.setFont (ZalLookAndFeel::font (15.0f));
    for (int i = 0; i < 3; ++i)
    {
        const int program = 3 * row + i;
        if (program < 0 || program >= numPrograms)
            continue;
        g.setColour (colour);
        g.drawText (juce::String::formatted ("%03d: ", program) + processor.getProgramName (program),
                    cellWidth * i + 4, 0, cellWidth - 4, height, juce::Justification::centredLeft, true);
        if (program == marked)
            g.drawRect (cellWidth * i, 0, cellWidth, height, 1);
    }
}
} // namespace zal::browsing::threecolumns
