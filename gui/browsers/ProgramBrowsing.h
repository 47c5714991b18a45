#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ZalAudioProcessor;

// What every program browser does with the processor's compare snapshot, and
// the pieces the browsers share: the program number, closing, the overwrite
// question and the look of the program tables. Message thread only.
namespace zal::browsing
{
// "%03d" of the 0-based index.
juce::String programNumberText (int index);

// The editor's current main view: the parent of alerts; null without an editor.
juce::Component* mainViewOf (ZalAudioProcessor& processor);

// Drop: forget the held snapshot without applying it. Revert: apply it (with
// notification), then forget it. Both recompute the modified flags and do
// nothing when no snapshot is held.
void dropSnapshot (ZalAudioProcessor& processor);
void revertSnapshot (ZalAudioProcessor& processor);

// Commits. Each checks its target before the snapshot is dropped; a target
// that does not exist returns to the snapshot instead, so the engine never
// keeps a preview the host does not know about. True when the target was taken.
// A user program whose file has gone since it was listed leaves its row (the
// browser stays open); the snapshot's sound plays, and a snapshot is held.
bool commitBankProgram (ZalAudioProcessor& processor, int row);
bool commitUserProgram (ZalAudioProcessor& processor, int row);
bool commitCommunityPatch (ZalAudioProcessor& processor, int row);

// Closes the browser overlay that holds `page` (the page itself may be the
// overlay) through the editor, once the current callback has returned: a page
// never deletes itself under its own call stack. Nothing when the page or the
// editor is gone by then.
void closeBrowserSoon (ZalAudioProcessor& processor, juce::Component& page);

// The question asked before the current program is written into `slot`. On
// "Yes", while `asker` still exists: writes the slot (a failed save shows
// "Failed to write data to file."), makes it current, then calls `written`.
// "No" does nothing. A slot outside the bank is never asked about.
void askOverwrite (ZalAudioProcessor& processor, juce::Component& asker, int slot, const juce::String& separator,
                   std::function<void()> written);
juce::String overwriteMessage (ZalAudioProcessor& processor, int slot, const juce::String& separator);

// A failed bank save, shown over the main view.
void showBankSaveFailed (ZalAudioProcessor& processor);

// The program tables' look.
struct TableLook
{
    int rowHeight;
    int fontMargin;
    int inset;
};

constexpr TableLook desktopTableLook { 40, 16, 8 };
constexpr TableLook mobileBankTableLook { 24, 10, 5 };
constexpr TableLook mobileCommunityTableLook { 20, 6, 3 };

const juce::Colour listBackground { 0xff323e44 };

void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected, int numRows);
void paintCellText (juce::Graphics& g, const TableLook& look, const juce::String& text, int width, int height,
                    bool selected);
void paintCellSeparator (juce::Graphics& g, int width, int height);

// A bank table's cell: column 1 the number, 2 the name, 3 the author, 4 the comment; empty outside the bank.
juce::String bankCellText (ZalAudioProcessor& processor, int row, int columnId);

// The single-row guard of the bank tables: exactly one row selected, and it is `row`.
bool isSingleSelection (const juce::SparseSet<int>& selection, int row);
} // namespace zal::browsing
