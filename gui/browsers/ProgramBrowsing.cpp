/*
 * Holds the rules the browser pages share: what a cell shows, how rows are painted and how
 * browsing ends. Previews run under a compare snapshot kept by the processor; a commit drops it
 * and a failed commit reverts to it. Overwriting asks first, then writes the slot and chooses it
 * from the alert's callback. Code that runs later holds safe or weak references, because the page,
 * the editor or the processor may be gone by then.
 */
#include "gui/browsers/ProgramBrowsing.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "addons/widgets/KdAlertComponent.h"
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "processor/ZalAudioProcessor.h"

namespace zal::browsing
{
namespace
{
// Null when no editor is open or the active one is of another type, so callers have to check.
ZalAudioProcessorEditor* editorOf (ZalAudioProcessor& processor)
{
    return dynamic_cast<ZalAudioProcessorEditor*> (processor.getActiveEditor());
}

// A missing bank counts as one without rows, so commits and writes are turned down alike.
bool isBankRow (ZalAudioProcessor& processor, int row)
{
    auto* bank = processor.getProgramBank();
    return bank != nullptr && juce::isPositiveAndBelow (row, bank->getNumChildElements());
}
} // namespace

juce::String programNumberText (int index)
{
    // Pads to three digits: 7 becomes "007", while 1000 keeps all four.
    return juce::String::formatted ("%03d", index);
}

juce::String bankCellText (ZalAudioProcessor& processor, int row, int columnId)
{
    if (! juce::isPositiveAndBelow (row, processor.getNumPrograms()))
        return {};
    if (columnId == 1)
        return programNumberText (row);
    if (columnId == 2)
        return processor.getProgramName (row);
    // Column 3 reads the author; a column number not handled so far reads the comment.
    if (auto* bank = processor.getProgramBank())
        if (auto* entry = bank->getChildElement (row))
            return ZalAudioProcessor::getProgramField (*entry, columnId == 3 ? "Author" : "Comment");
    return {};
}

juce::Component* mainViewOf (ZalAudioProcessor& processor)
{
    if (auto* editor = editorOf (processor))
        return editor->getMainComponent();
    return nullptr;
}

void dropSnapshot (ZalAudioProcessor& processor)
{
    processor.restoreCompareSnapshot (false);
}

void revertSnapshot (ZalAudioProcessor& processor)
{
    processor.restoreCompareSnapshot (true);
}

bool commitBankProgram (ZalAudioProcessor& processor, int row)
{
    if (! isBankRow (processor, row))
    {
        // A row outside the bank, such as -1 for no selection, ends like a cancel.
        revertSnapshot (processor);
        return false;
    }
    // A program pick is refused while a snapshot is held.
    dropSnapshot (processor);
    processor.chooseProgram (row);
    return true;
}

bool commitUserProgram (ZalAudioProcessor& processor, int row)
{
    if (! juce::isPositiveAndBelow (row, processor.getNumUserPrograms()))
    {
        revertSnapshot (processor);
        return false;
    }
    // Read before the snapshot goes: a file gone since it was listed leaves
    // the browser with the sound from before browsing, and a snapshot of it.
    auto state = processor.readUserProgram (row);
    if (state == nullptr)
    {
        revertSnapshot (processor);
        // The browser stays open after this failure, so a new snapshot is needed for the previews
        // still to come.
        processor.storeCompareSnapshot();
        return false;
    }
    dropSnapshot (processor);
    processor.applyProgramStateXml (*state, true);
    return true;
}

bool commitCommunityPatch (ZalAudioProcessor& processor, int row)
{
    // Applying does not need the snapshot gone; a text that does not load
    // leaves the snapshot to be reverted.
    if (row >= 0 && processor.loadDownloadedPatch (row))
    {
        dropSnapshot (processor);
        return true;
    }
    // Reached for a negative row, which is never passed to the processor, and for a patch that did
    // not load.
    revertSnapshot (processor);
    return false;
}

// Callers are often handlers of the page itself, which must not be deleted under them, so the
// close waits for the message loop. If the page has gone by then the request lapses, and a late
// one cannot close a browser opened since.
void closeBrowserSoon (ZalAudioProcessor& processor, juce::Component& page)
{
    juce::Component::SafePointer<juce::Component> pageRef (&page);
    juce::Component::SafePointer<juce::Component> editorRef (editorOf (processor));
    juce::MessageManager::callAsync ([pageRef, editorRef]
                                     {
                                         if (pageRef == nullptr)
                                             return;
                                         if (auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (editorRef.getComponent()))
                                             editor->showProgramList (false, false);
                                     });
}

juce::String overwriteMessage (ZalAudioProcessor& processor, int slot, const juce::String& separator)
{
    // With a current program "Lead", slot 7 holding "Bass" and a line break as separator, the
    // second line reads "Lead >> 007:Bass".
    return TRANS ("Are you sure to overwrite?") + separator + processor.getCurrentProgramName() + " >> "
           + programNumberText (slot) + ":" + processor.getProgramName (slot);
}

void showBankSaveFailed (ZalAudioProcessor& processor)
{
    kdjuce::KdAlertComponent::showMessage (mainViewOf (processor), TRANS ("Error"), TRANS ("Failed to write data to file."));
}

// Returns before the user has answered: the write happens in the alert's callback, and written
// runs after a yes. For a slot outside the bank no question appears and written is not called.
void askOverwrite (ZalAudioProcessor& processor, juce::Component& asker, int slot, const juce::String& separator,
                   std::function<void()> written)
{
    if (! isBankRow (processor, slot))
        return;

    juce::Component::SafePointer<juce::Component> askerRef (&asker);
    juce::WeakReference<ZalAudioProcessor> processorRef (&processor);
    kdjuce::KdAlertComponent::showYesNo (
        mainViewOf (processor), TRANS ("Write a program"), overwriteMessage (processor, slot, separator),
        [askerRef, processorRef, slot, written = std::move (written)] (int result)
        {
            auto* p = processorRef.get();
            // A result of 1 is the yes. The rest is checked again, because the asker, the
            // processor or the bank may have changed while the question was open.
            if (result != 1 || askerRef == nullptr || p == nullptr || ! isBankRow (*p, slot))
                return;
            if (! p->writeProgramToBank (slot))
                showBankSaveFailed (*p);
            // The written slot becomes the current program, so the index fits the sound just
            // stored.
            p->chooseProgram (slot);
            if (written)
                written();
        });
}

void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected, int numRows)
{
    juce::ignoreUnused (numRows);
    if (selected)
    {
        // A selected row is one solid colour without tint or bottom line; paintCellText sets its
        // text in black to stand out.
        g.fillAll (juce::Colour (0xff00ffbf));
        return;
    }
    // Colours are ARGB: the 0x10 in front is an opacity of 16 / 255, a faint tint on rows 0, 2, 4
    // and so on.
    if (row % 2 == 0)
        g.fillAll (juce::Colour (0x1000ffbf));
    g.setColour (juce::Colour (0x4000ffbf));
    g.fillRect (0, height - 1, width, 1);
}

void paintCellSeparator (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0x4000ffbf));
    g.fillRect (width - 1, 0, 1, height);
}

void paintCellText (juce::Graphics& g, const TableLook& look, const juce::String& text, int width, int height,
                    bool selected)
{
    g.setColour (selected ? juce::Colour (0xff000000) : juce::Colour (0xff00ffbf));
    // The font follows the row height: a row of 40 with a margin of 10 would get a size of 30.
    g.setFont (ZalLookAndFeel::font ((float) (look.rowHeight - look.fontMargin)));
    // Squeezed a little before the ellipsis cuts it: dates and short names then fit their columns.
    g.drawFittedText (text, look.inset, 0, width - 2 * look.inset, height, juce::Justification::centredLeft, 1, 0.8f);
}

bool isSingleSelection (const juce::SparseSet<int>& selection, int row)
{
    // size counts rows, not ranges, so rows 3 to 5 give 3 and fail. An empty selection fails
    // before its first element is read.
    return selection.size() == 1 && selection[0] == row;
}
} // namespace zal::browsing
