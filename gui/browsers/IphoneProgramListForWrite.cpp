/*
 * Lets the user pick the slot that a program is written to. A tap only moves selectedSlot, which
 * starts at the current program and is the slot painted as chosen; the processor is not told of
 * it. Overwrite hands the slot to askOverwrite, whose callback closes the page, and Cancel closes
 * it directly. Closing goes through the parent view, in a later message.
 */
#include "gui/browsers/IphoneProgramListForWrite.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "gui/browsers/ProgramBrowsing.h"
#include "gui/browsers/ThreeColumnPrograms.h"
#include "gui/editor/MainComponentBase.h"
#include "processor/ZalAudioProcessor.h"

namespace columns = zal::browsing::threecolumns;

IphoneProgramListForWrite::IphoneProgramListForWrite (ZalAudioProcessor* processorToUse) : processor (processorToUse)
{
    list = std::make_unique<juce::ListBox> (juce::String(), this);
    addAndMakeVisible (*list);
    // Transparent, so the red drawn by paint() shows behind the rows.
    list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    overwriteButton = std::make_unique<juce::TextButton> (TRANS ("Overwrite"));
    cancelButton = std::make_unique<juce::TextButton> (TRANS ("Cancel"));
    for (auto* button : { overwriteButton.get(), cancelButton.get() })
    {
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff777777));
        addAndMakeVisible (*button);
    }

    // The key is spelt correctly; the caption follows it so it is translated.
    caption = std::make_unique<juce::Label> (juce::String(), TRANS ("Select a program to overwrite and press OK."));
    caption->setFont (ZalLookAndFeel::font (15.0f));
    caption->setJustificationType (juce::Justification::centredLeft);
    caption->setEditable (false, false, false);
    caption->setBounds (8, 8, 552, 16);
    addAndMakeVisible (*caption);

    selectedSlot = processor->getCurrentProgram();
    list->setRowHeight (32);
    list->updateContent();
    setSize (568, 320);
    // Needs the list height that setSize has just set through resized().
    list->scrollToEnsureRowIsOnscreen (columns::rowOfProgram (selectedSlot));
}

IphoneProgramListForWrite::~IphoneProgramListForWrite()
{
    // The list uses this object as its model, so it is destroyed while the object is still whole.
    list.reset();
    overwriteButton.reset();
    cancelButton.reset();
    caption.reset();
}

int IphoneProgramListForWrite::getNumRows()
{
    return columns::numRows (processor->getNumPrograms());
}

void IphoneProgramListForWrite::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // Kept for listBoxItemClicked, which has to divide the row into the same columns as were
    // painted.
    paintedRowWidth = width;
    columns::paintRow (g, *processor, row, width, height, selectedSlot);
}

void IphoneProgramListForWrite::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const int width = paintedRowWidth > 0 ? paintedRowWidth : list->getVisibleRowWidth();
    const int program = columns::programAt (row, e.x, width, processor->getNumPrograms());
    // The tap hit no program, so the earlier choice stays.
    if (program < 0)
        return;
    selectedSlot = program;
    repaint();
    list->repaint();
}

void IphoneProgramListForWrite::buttonClicked (juce::Button* button)
{
    if (button == overwriteButton.get())
    {
        // The callback may run after the page is gone; the pointer is then null and nothing is
        // closed.
        juce::Component::SafePointer<IphoneProgramListForWrite> self (this);
        zal::browsing::askOverwrite (*processor, *this, selectedSlot, "\n\n",
                                     [self]
                                     {
                                         if (self != nullptr)
                                             self->close();
                                     });
    }
    else if (button == cancelButton.get())
    {
        close();
    }
}

void IphoneProgramListForWrite::close()
{
    // Posted, not called directly, so that the button's callback has returned before the view
    // takes the page down. If the page is deleted before the message arrives, self is null and the
    // call ends there.
    juce::Component::SafePointer<IphoneProgramListForWrite> self (this);
    juce::MessageManager::callAsync ([self]
                                     {
                                         if (self == nullptr)
                                             return;
                                         // Under any other parent, or none, the page stays where
                                         // it is.
                                         if (auto* view = dynamic_cast<MainComponentBase*> (self->getParentComponent()))
                                             view->showProgramListForWrite (false);
                                     });
}

void IphoneProgramListForWrite::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff801f1f));
}

void IphoneProgramListForWrite::resized()
{
    // The list ends at 272, 8 pixels above the buttons. Its 248 pixels show seven full rows of 32
    // and part of an eighth.
    list->setBounds (getWidth() / 2 - 276, 24, 552, 248);
    // The buttons stand 20 pixels either side of the middle: at a width of 568 they cover 160 to
    // 264 and 304 to 408.
    overwriteButton->setBounds (getWidth() / 2 - 124, 280, 104, 24);
    cancelButton->setBounds (getWidth() / 2 + 20, 280, 104, 24);
}
