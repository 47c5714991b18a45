/*
 * Shows the bank in a list box whose rows each hold several programs, and makes the tapped one
 * current. The columns helpers turn a program into its row, paint the row and turn a tap's x back
 * into a program; painting leaves the row width behind for the tap to use.
 */
#include "gui/browsers/IphoneMiniProgramList.h"

#include "gui/browsers/ProgramBrowsing.h"
#include "gui/browsers/ThreeColumnPrograms.h"
#include "processor/ZalAudioProcessor.h"

namespace columns = zal::browsing::threecolumns;

IphoneMiniProgramList::IphoneMiniProgramList (ZalAudioProcessor* processorToUse) : processor (processorToUse)
{
    list = std::make_unique<juce::ListBox> (juce::String(), this);
    addAndMakeVisible (*list);
    list->setColour (juce::ListBox::backgroundColourId, zal::browsing::listBackground);
    list->setRowHeight (32);
    list->updateContent();
    setSize (568, 143);
    // Comes after setSize, whose resized() gives the list the height that scrolling needs.
    list->scrollToEnsureRowIsOnscreen (columns::rowOfProgram (processor->getCurrentProgram()));
}

IphoneMiniProgramList::~IphoneMiniProgramList()
{
    list.reset();
}

int IphoneMiniProgramList::getNumRows()
{
    return columns::numRows (processor->getNumPrograms());
}

void IphoneMiniProgramList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    paintedRowWidth = width;
    columns::paintRow (g, *processor, row, width, height, processor->getCurrentProgram());
}

void IphoneMiniProgramList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Zero means no row has been painted yet, so the list's own row width is used.
    const int width = paintedRowWidth > 0 ? paintedRowWidth : list->getVisibleRowWidth();
    const int program = columns::programAt (row, e.x, width, processor->getNumPrograms());
    if (program < 0)
        return;
    processor->chooseProgram (program);
    // The mark may move to another row, so the whole list is redrawn.
    list->repaint();
}

void IphoneMiniProgramList::paint (juce::Graphics& g)
{
    g.fillAll (zal::browsing::listBackground);
}

void IphoneMiniProgramList::resized()
{
    list->setBounds (getWidth() / 2 - 276, 8, 520, 128);
}
