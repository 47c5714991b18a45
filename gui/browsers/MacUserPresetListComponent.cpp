#include "gui/browsers/MacUserPresetListComponent.h"

#include "gui/browsers/ProgramBrowsing.h"

using namespace zal::browsing;

namespace
{
juce::XmlElement* childIgnoringCase (const juce::XmlElement* parent, const char* tag)
{
    if (parent != nullptr)
        for (auto* child : parent->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
    return nullptr;
}

// Files come from users and other programs: the tags are matched without regard to case.
juce::String userProgramName (ZalAudioProcessor& processor, int row)
{
    auto* list = processor.getUserPrograms();
    auto* state = list != nullptr && row >= 0 ? list->getChildElement (row) : nullptr;
    auto* name = childIgnoringCase (childIgnoringCase (childIgnoringCase (state, "CurrentProgram"), "ZALProgram"), "Name");
    return name != nullptr ? name->getAllSubText() : juce::String();
}
} // namespace

MacUserPresetListComponent::MacUserPresetListComponent (ZalAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    // The table reads its row count as it is set up: scan first.
    processor->scanUserProgramFiles();

    table = std::make_unique<juce::TableListBox> (juce::String(), this);
    addAndMakeVisible (*table);
    table->setColour (juce::ListBox::backgroundColourId, listBackground);
    table->setHeaderHeight (desktopTableLook.rowHeight);
    table->setRowHeight (desktopTableLook.rowHeight);
    table->getHeader().addColumn ("Name", 1, 500, 30, -1);
    // The name fills the row: a double click anywhere on it takes the program
    // (the table hears it only inside a column).
    table->getHeader().setStretchToFitActive (true);
    table->updateContent();

    setSize (600, 400);
    processor->addListener (this);
}

MacUserPresetListComponent::~MacUserPresetListComponent()
{
    processor->removeListener (this);
    table.reset();
}

int MacUserPresetListComponent::getNumRows()
{
    return processor->getNumUserPrograms();
}

void MacUserPresetListComponent::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    zal::browsing::paintRowBackground (g, row, width, height, selected, getNumRows());
}

void MacUserPresetListComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    paintCellSeparator (g, width, height);
    if (columnId == 1 && juce::isPositiveAndBelow (row, getNumRows()))
        paintCellText (g, desktopTableLook, userProgramName (*processor, row), width, height, selected);
}

void MacUserPresetListComponent::selectedRowsChanged (int lastRowSelected)
{
    // An emptied selection (-1) previews nothing.
    if (juce::isPositiveAndBelow (lastRowSelected, getNumRows()))
        processor->previewProgram (lastRowSelected, true);
}

void MacUserPresetListComponent::returnKeyPressed (int lastRowSelected)
{
    commitUserProgram (*processor, lastRowSelected);
    closeBrowserSoon (*processor, *this);
}

void MacUserPresetListComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

bool MacUserPresetListComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    revertSnapshot (*processor);
    closeBrowserSoon (*processor, *this);
    return true;
}

void MacUserPresetListComponent::programNameChanged (int index)
{
    table->repaintRow (index);
}

void MacUserPresetListComponent::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void MacUserPresetListComponent::resized()
{
    table->setBounds (getLocalBounds());
}
