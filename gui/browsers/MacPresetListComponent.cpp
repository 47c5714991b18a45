/*
 * Shows the program bank as a table and turns selection, Return, Escape and row drags into calls
 * on the processor. In select mode a single selected row is previewed and Return commits it; in
 * write mode Return asks before overwriting. A drag records its rows at the start, follows the row
 * under the pointer as it moves, and reorders the bank on the drop. Closing is handed to
 * closeBrowserSoon, which defers it, so the handler that asked can still finish.
 */
#include "gui/browsers/MacPresetListComponent.h"

#include "gui/browsers/ProgramBrowsing.h"
#include "gui/editor/WindowFocus.h"
#include "gui/editor/ZalAlertComponent.h"

#include "addons/widgets/KdAlertComponent.h"

using namespace zal::browsing;

MacPresetListComponent::MacPresetListComponent (ZalAudioProcessor* processorToUse, bool writeModeToUse)
    : processor (processorToUse), writeMode (writeModeToUse)
{
    table = std::make_unique<juce::TableListBox> (juce::String(), this);
    addAndMakeVisible (*table);
    table->setHeaderHeight (headerHeight);
    table->setRowHeight (rowHeight);
    table->setColour (juce::ListBox::backgroundColourId, listBackground);

    auto& header = table->getHeader();
    const auto flags = juce::TableHeaderComponent::visible;
    header.addColumn ("No.", 1, 60, 60, 60, flags);
    header.addColumn ("Name", 2, 400, 400, 400, flags);
    header.addColumn ("Author", 3, 400, 400, 400, flags);
    header.addColumn ("Comment", 4, 858, 858, 858, flags);

    // Sized before scrolling: an empty viewport would scroll the row out of sight.
    setSize (600, 400);
    const int current = processor->getCurrentProgram();
    // Select mode lets several rows be dragged together; a write needs a single target slot.
    table->setMultipleSelectionEnabled (! writeMode);
    juce::SparseSet<int> selection;
    // A range excludes its end: with current program 5, {5, 6} selects row 5 alone. It is set
    // without notification, or selectedRowsChanged would preview the program that is already
    // current.
    selection.addRange ({ current, current + 1 });
    table->setSelectedRows (selection, juce::dontSendNotification);
    table->scrollToEnsureRowIsOnscreen (current);

    processor->addListener (this);
}

MacPresetListComponent::~MacPresetListComponent()
{
    stopTimer();
    processor->removeListener (this);
    // The table uses this object as its model, so it goes while the model is still whole.
    table.reset();
}

int MacPresetListComponent::getNumRows()
{
    return processor->getNumPrograms();
}

void MacPresetListComponent::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    zal::browsing::paintRowBackground (g, row, width, height, selected, getNumRows());
    // The bar along the top edge marks the row that a drop would hand to movePrograms as its
    // target.
    if (row == dropRow)
    {
        g.setColour (juce::Colour (0xff00ffbf));
        g.fillRect (0, 0, width, 5);
    }
}

void MacPresetListComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    paintCellSeparator (g, width, height);
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    paintCellText (g, desktopTableLook, bankCellText (*processor, row, columnId), width, height, selected);
}

void MacPresetListComponent::selectedRowsChanged (int lastRowSelected)
{
    // Picking a slot must not preview it: the preview would replace the sound that is about to be
    // stored.
    if (writeMode)
        return;
    // Selecting several rows for a drag previews nothing; it takes a lone row that is also the
    // last one selected.
    if (isSingleSelection (table->getSelectedRows(), lastRowSelected))
        processor->previewProgram (lastRowSelected, false);
}

// Write mode keeps the browser open while the question shows and closes it from the callback after
// a yes. Select mode closes at once, even for an invalid row, where commitBankProgram reverts the
// sound instead of choosing a program.
void MacPresetListComponent::returnKeyPressed (int lastRowSelected)
{
    if (writeMode)
    {
        // The answer may come after this page has been deleted; the SafePointer is null then, and
        // the callback does nothing.
        juce::Component::SafePointer<juce::Component> self (this);
        askOverwrite (*processor, *this, lastRowSelected, "\n",
                      [self, p = processor]
                      {
                          if (self != nullptr)
                              closeBrowserSoon (*p, *self);
                      });
        return;
    }
    commitBankProgram (*processor, lastRowSelected);
    closeBrowserSoon (*processor, *this);
}

void MacPresetListComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

juce::var MacPresetListComponent::getDragSourceDescription (const juce::SparseSet<int>& rowsToDrag)
{
    // The drag itself carries a fixed string that tells its kind. The rows stay here until
    // itemDropped reads them.
    draggedRows = rowsToDrag;
    return dragDescription;
}

bool MacPresetListComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // The sound goes back right away; the browser closes later, from the message loop.
    revertSnapshot (*processor);
    closeBrowserSoon (*processor, *this);
    return true;
}

void MacPresetListComponent::programNameChanged (int index)
{
    table->repaintRow (index);
}

// Adds the scroll offset and takes off the header: at y = 130 in a view scrolled down by 80, 130 +
// 80 - 40 = 170, and 170 / 40 is row 4. A position beside the table or past the last program gives
// -1.
int MacPresetListComponent::dropRowAt (juce::Point<int> position) const
{
    if (position.x < 0 || position.x >= table->getWidth())
        return -1;
    // The row area starts below the header.
    const int scrolled = position.y + table->getViewport()->getViewPositionY() - headerHeight;
    // Tested before the division, which rounds toward zero: -39 / 40 would pass for row 0.
    if (scrolled < 0)
        return -1;
    const int row = scrolled / rowHeight;
    return row < processor->getNumPrograms() ? row : -1;
}

void MacPresetListComponent::updateDropRow (juce::Point<int> position)
{
    const int row = dropRowAt (position);
    // Drag moves come in quick succession, so the table is repainted just when the marked row
    // changes.
    if (row != dropRow)
    {
        dropRow = row;
        repaint();
        table->repaint();
    }
}

void MacPresetListComponent::itemDragEnter (const SourceDetails& details)
{
    updateDropRow (details.localPosition);
}

void MacPresetListComponent::itemDragMove (const SourceDetails& details)
{
    updateDropRow (details.localPosition);

    const int y = details.localPosition.y;
    // The upper zone covers the header and one row, y up to 80; the lower one is the last 40
    // pixels, from 320 on in a table 360 high. The direction is set even while the timer runs, so
    // crossing to the other edge turns the scroll round.
    if (y <= headerHeight + rowHeight)
    {
        scrollDown = false;
        // Starting a running timer resets its countdown, so steady pointer movement would keep it
        // from firing.
        if (! isTimerRunning())
            startTimer (100);
    }
    else if (y >= table->getHeight() - rowHeight)
    {
        scrollDown = true;
        if (! isTimerRunning())
            startTimer (100);
    }
    else
    {
        stopTimer();
    }
}

void MacPresetListComponent::itemDragExit (const SourceDetails&)
{
    // Without this the list would go on scrolling after the pointer has left.
    stopTimer();
    dropRow = -1;
    repaint();
    table->repaint();
}

void MacPresetListComponent::itemDropped (const SourceDetails& details)
{
    stopTimer();

    // isInterestedInDragSource accepts all sources, so the drop is checked here: it must come from
    // this table and carry its description.
    const bool ours = details.sourceComponent.get() == table.get() && details.description.isString()
                      && details.description.toString() == dragDescription;
    const int row = dropRowAt (details.localPosition);
    // A drop outside every row moves nothing.
    if (ours && row >= 0 && ! draggedRows.isEmpty())
    {
        bool saved = true;
        const auto moved = processor->movePrograms (draggedRows, row, &saved);
        table->updateContent();
        // movePrograms returns the rows to select afterwards. With the notification,
        // selectedRowsChanged previews a single moved program in select mode.
        table->setSelectedRows (moved, juce::sendNotification);
        table->repaint();
        if (! saved)
            showBankSaveFailed (*processor);
    }

    // Cleared whatever the outcome, so a later drop cannot reuse these rows.
    draggedRows.clear();
    dropRow = -1;
    repaint();
    table->repaint();
}

namespace
{
// The front-most alert showing in `c`'s window, if any.
juce::Component* alertShownIn (juce::Component& c)
{
    // Later children lie in front, so counting down meets the front-most first. A hidden child is
    // skipped with all it contains.
    for (int i = c.getNumChildComponents(); --i >= 0;)
        if (auto* child = c.getChildComponent (i); child->isVisible())
        {
            if (dynamic_cast<kdjuce::KdAlertComponent*> (child) != nullptr || dynamic_cast<ZalAlertComponent*> (child) != nullptr)
                return child;
            if (auto* inside = alertShownIn (*child))
                return inside;
        }
    return nullptr;
}
} // namespace

void MacPresetListComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // The drag image took the keyboard focus and leaves with it; the window
    // then gets it back at best for its first component. Once the image has
    // gone the table takes it, so Escape, the arrows and Return work; or an
    // alert the drop opened (a failed save), which keeps the keys while it
    // is open.
    juce::Component::SafePointer<MacPresetListComponent> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self == nullptr)
            return;
        // getTopLevelComponent returns the component itself when it has no parent, so the
        // dereference holds.
        auto* alert = alertShownIn (*self->getTopLevelComponent());
        auto& keys = alert != nullptr ? *alert : static_cast<juce::Component&> (*self->table);
        // The argument true counts a focused child as well, so a control inside the alert keeps
        // its focus.
        if (! keys.hasKeyboardFocus (true))
            zal::takeKeyboardFocusBack (keys);
    });
}

// Moves the view by one row's share of the scrollable range per tick. With 100 rows of 40 pixels
// in a view 320 high, the range is 3680 and a step 36.8, so the first tick from the top lands on
// 37.
void MacPresetListComponent::timerCallback()
{
    auto* viewport = table->getViewport();
    // A list shorter than its view gives a negative range; the jmax in the last line then holds
    // the view at the top.
    const int range = viewport->getViewedComponent() != nullptr
                          ? viewport->getViewedComponent()->getHeight() - viewport->getViewHeight()
                          : 0;
    double position = range > 0 ? viewport->getViewPositionY() / (double) range : 0.0;
    // At least 1, so an empty bank does not divide by zero.
    const int numRows = juce::jmax (1, getNumRows());
    const double step = 1.0 / numRows;
    position = scrollDown ? juce::jmin (position + step, 1.0) : juce::jmax (position - step, 0.0);
    viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, juce::roundToInt (range * position)));
}

void MacPresetListComponent::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void MacPresetListComponent::resized()
{
    table->setBounds (0, 0, getWidth(), getHeight() - 40);
}
