/*
 * Declares a table page that plays all parts of a row drag: as model it names the dragged rows, as
 * container it carries the drag, and as target it takes the drop. That is why the state of a drag
 * can live in plain members between getDragSourceDescription and itemDropped. The timer serves the
 * scrolling at the edges.
 */
#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop browser's bank table: previews and commits programs (select
// mode) or asks to overwrite one (write mode), and reorders the bank by
// dragging rows, scrolling by itself near its top and bottom edges.
class MacPresetListComponent : public juce::Component,
                               public juce::TableListBoxModel,
                               public ZalAudioProcessor::Listener,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget,
                               public juce::Timer
{
public:
    // Both heights set up the table and also turn a drop position into a row, so the table must
    // not be given others.
    static constexpr int rowHeight = 40;
    static constexpr int headerHeight = 40;
    // Tells the table's own row drags from other drags; itemDropped compares it along with the
    // source component.
    static inline const juce::String dragDescription { "InternalDragging" };

    MacPresetListComponent (ZalAudioProcessor* processor, bool writeMode);
    ~MacPresetListComponent() override;

    juce::TableListBox& getTable() { return *table; }
    int getDropRow() const { return dropRow; }
    bool isScrollingDown() const { return scrollDown; }

    // The row under a position in this component's coordinates, -1 for none.
    int dropRowAt (juce::Point<int> position) const;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDrag) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void programNameChanged (int index) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // juce::DragAndDropContainer
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateDropRow (juce::Point<int> position);

    // Not owned. It has to outlive this component, whose destructor unregisters from it.
    ZalAudioProcessor* processor;
    bool writeMode;
    // Filled when a drag starts and cleared on a drop here. After a drag that ends elsewhere the
    // rows stay until the next start replaces them.
    juce::SparseSet<int> draggedRows;
    // Direction of the timed scroll, set before the timer starts.
    bool scrollDown = false;
    // The row marked as drop target, -1 when the pointer is over none.
    int dropRow = -1;
    std::unique_ptr<juce::TableListBox> table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacPresetListComponent)
};
