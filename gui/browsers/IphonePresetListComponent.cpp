/*
 * Lets the user try, commit and reorder the programs of the bank in a table. Selecting a row
 * previews it through selectedRowsChanged. OK, Return and a double click end in returnKeyPressed,
 * which commits, while Cancel and Escape revert the snapshot; both paths then ask for the browser
 * to close. The snapshot is not taken here, so the owner has to store it before the first preview.
 * currentRow follows the selection and is the row the move buttons act on.
 */
#include "gui/browsers/IphonePresetListComponent.h"

#include "gui/browsers/ProgramBrowsing.h"

using namespace zal::browsing;

IphonePresetListComponent::IphonePresetListComponent (ZalAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    table = std::make_unique<juce::TableListBox> (juce::String(), this);
    addAndMakeVisible (*table);
    table->setColour (juce::ListBox::backgroundColourId, listBackground);

    okButton = std::make_unique<juce::TextButton> (TRANS ("OK"));
    cancelButton = std::make_unique<juce::TextButton> (TRANS ("Cancel"));
    moveDownButton = std::make_unique<juce::TextButton> (TRANS ("Move Down"));
    moveUpButton = std::make_unique<juce::TextButton> (TRANS ("Move Up"));
    for (auto* button : { okButton.get(), cancelButton.get(), moveDownButton.get(), moveUpButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff777777));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    table->setHeaderHeight (24);
    table->setRowHeight (mobileBankTableLook.rowHeight);
    table->getViewport()->setScrollBarThickness (20);
    table->setMultipleSelectionEnabled (false);
    auto& header = table->getHeader();
    header.addColumn ("No.", 1, 40, 30, -1);
    header.addColumn ("Name", 2, 150, 30, -1);
    header.addColumn ("Author", 3, 150, 30, -1);
    header.addColumn ("Comment", 4, 208, 30, -1);

    // Sized before scrolling: an empty viewport would scroll the row out of sight.
    setSize (568, 296);
    currentRow = processor->getCurrentProgram();
    juce::SparseSet<int> selection;
    // The range leaves out its end: program 5 gives 5 to 6, which is one row. The selection is set
    // without a notification, so opening the page previews nothing.
    selection.addRange ({ currentRow, currentRow + 1 });
    table->setSelectedRows (selection, juce::dontSendNotification);
    table->scrollToEnsureRowIsOnscreen (currentRow);

    processor->addListener (this);
}

IphonePresetListComponent::~IphonePresetListComponent()
{
    // programNameChanged uses the table, so the callbacks stop before the table goes.
    processor->removeListener (this);
    table.reset();
}

int IphonePresetListComponent::getNumRows()
{
    return processor->getNumPrograms();
}

void IphonePresetListComponent::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    zal::browsing::paintRowBackground (g, row, width, height, selected, getNumRows());
}

void IphonePresetListComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    paintCellSeparator (g, width, height);
    // A row outside the bank gets its separator but no text.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    paintCellText (g, mobileBankTableLook, bankCellText (*processor, row, columnId), width, height, selected);
}

void IphonePresetListComponent::selectedRowsChanged (int lastRowSelected)
{
    // When the helper refuses the selection, currentRow and the preview stay as they were.
    if (! isSingleSelection (table->getSelectedRows(), lastRowSelected))
        return;
    currentRow = lastRowSelected;
    processor->previewProgram (lastRowSelected, false);
}

void IphonePresetListComponent::returnKeyPressed (int lastRowSelected)
{
    commitBankProgram (*processor, lastRowSelected);
    closeBrowserSoon (*processor, *this);
}

void IphonePresetListComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

bool IphonePresetListComponent::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, so a parent component can still handle them.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    revertSnapshot (*processor);
    closeBrowserSoon (*processor, *this);
    return true;
}

void IphonePresetListComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
    {
        // -1 stands for no selection; the browser is asked to close in that case too.
        returnKeyPressed (table->getNumSelectedRows() > 0 ? table->getSelectedRow (0) : -1);
    }
    else if (button == cancelButton.get())
    {
        revertSnapshot (*processor);
        closeBrowserSoon (*processor, *this);
    }
    else if (button == moveDownButton.get())
    {
        moveCurrentRow (1);
    }
    else if (button == moveUpButton.get())
    {
        moveCurrentRow (-1);
    }
}

void IphonePresetListComponent::moveCurrentRow (int by)
{
    const int old = currentRow;
    const int target = old + by;
    // Nothing moves past the ends: row 0 moved up would give -1, and the last row moved down would
    // give getNumRows().
    if (! juce::isPositiveAndBelow (old, getNumRows()) || ! juce::isPositiveAndBelow (target, getNumRows()))
        return;

    juce::SparseSet<int> rows;
    rows.addRange ({ old, old + 1 });
    currentRow = target;
    bool saved = true;
    // The processor's rule: a row taken out above the insert position lowers it by one.
    processor->movePrograms (rows, by > 0 ? old + 2 : old - 1, &saved);

    table->updateContent();
    juce::SparseSet<int> selection;
    selection.addRange ({ currentRow, currentRow + 1 });
    // Here the notification is sent, unlike in the constructor, so selectedRowsChanged previews
    // the program at its new place.
    table->setSelectedRows (selection, juce::sendNotification);
    table->scrollToEnsureRowIsOnscreen (currentRow);
    table->repaint();
    // saved starts as true, so the message appears only when movePrograms has cleared it. The
    // table already shows the new order by then.
    if (! saved)
        showBankSaveFailed (*processor);
}

void IphonePresetListComponent::programNameChanged (int index)
{
    table->repaintRow (index);
}

void IphonePresetListComponent::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void IphonePresetListComponent::resized()
{
    table->setBounds (0, 40, getWidth(), getHeight() - 40);
    const int mid = getWidth() / 2;
    okButton->setBounds (mid + 180, 8, 88, 24);
    cancelButton->setBounds (mid + 76, 8, 88, 24);
    moveDownButton->setBounds (mid - 124, 8, 88, 24);
    moveUpButton->setBounds (mid - 228, 8, 88, 24);
    // The overlay shrinks the page under its keyboard after it was built: keep the row in view.
    table->scrollToEnsureRowIsOnscreen (currentRow);
}
