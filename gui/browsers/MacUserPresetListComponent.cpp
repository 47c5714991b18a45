/*
 * Lists the user program files in one stretched column, previews the selected one and commits it
 * on Return or a double click. Coming into view makes the processor scan the folder; when the list
 * changes, userProgramsChanged refreshes the table and looks up the remembered file, whose row may
 * have moved. Escape reverts the sound and closes the browser.
 */
#include "gui/browsers/MacUserPresetListComponent.h"

#include "gui/browsers/ProgramBrowsing.h"

using namespace zal::browsing;

MacUserPresetListComponent::MacUserPresetListComponent (ZalAudioProcessor* processorToUse)
    : processor (processorToUse)
{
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
    // Registered last, when the table that the listener callbacks use exists.
    processor->addListener (this);
}

MacUserPresetListComponent::~MacUserPresetListComponent()
{
    // Unregistered before the table goes, because the callbacks use it without a check.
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
        paintCellText (g, desktopTableLook, processor->getUserProgramName (row), width, height, selected);
}

void MacUserPresetListComponent::selectedRowsChanged (int lastRowSelected)
{
    // An emptied selection (-1) previews nothing.
    if (! juce::isPositiveAndBelow (lastRowSelected, getNumRows()))
        return;
    // The file is remembered, not the row: after a scan the same row may hold another program.
    selectedFile = processor->getUserProgramFile (lastRowSelected);
    processor->previewProgram (lastRowSelected, true);
}

void MacUserPresetListComponent::returnKeyPressed (int lastRowSelected)
{
    // A program whose file has gone leaves the list; the browser stays.
    const bool listed = juce::isPositiveAndBelow (lastRowSelected, getNumRows());
    // Whether the row was listed is settled before the commit, since a vanished file can shorten
    // the list. A listed row that fails keeps the browser open; an unlisted one, such as -1, has
    // its sound reverted and closes it.
    if (! commitUserProgram (*processor, lastRowSelected) && listed)
        return;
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

void MacUserPresetListComponent::userProgramsChanged()
{
    table->updateContent();
    // Starts empty, so a file that has left the list ends with nothing selected.
    juce::SparseSet<int> selection;
    // With no file remembered yet, the loop ends before its first pass.
    for (int row = 0; row < getNumRows() && selectedFile != juce::File(); ++row)
        if (processor->getUserProgramFile (row) == selectedFile)
        {
            // If the file moved from row 2 to row 3, {3, 4} selects row 3 alone, as the end is
            // excluded.
            selection.addRange ({ row, row + 1 });
            break;
        }
    // No notification, or the end of a scan would preview the program again.
    table->setSelectedRows (selection, juce::dontSendNotification);
    table->repaint();
}

void MacUserPresetListComponent::visibilityChanged()
{
    walkWhenShown();
}

void MacUserPresetListComponent::parentHierarchyChanged()
{
    walkWhenShown();
}

// A page can come into view by turning visible or by gaining a parent, so both callbacks lead
// here. Since shown keeps the last answer, a scan starts on the change from hidden to showing, and
// the second callback of the same change starts no other.
void MacUserPresetListComponent::walkWhenShown()
{
    // The tabs hold only the current page, visible.
    const bool showing = isVisible() && getParentComponent() != nullptr;
    if (showing && ! shown)
        processor->scanUserProgramFiles();
    // Also stored when the page goes, so the next visit scans again.
    shown = showing;
}

void MacUserPresetListComponent::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void MacUserPresetListComponent::resized()
{
    table->setBounds (getLocalBounds());
}
