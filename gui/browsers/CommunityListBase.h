#pragma once

#include "gui/browsers/ProgramBrowsing.h"
#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the desktop and the mobile community lists share: the table model over
// the processor's displayed patch list, preview by download, commit, revert,
// search, sort, the delete button on the user's own patches and the
// reactions to the processor's community callbacks.
//
// Rows change under a list when a search, a sort, a deletion or a new fetch
// rebuilds the displayed list, so everything that outlives one call (the
// preview waiting for its download, a delete button, the delete question)
// names its patch by uuid, never by row.
class CommunityListBase : public juce::Component,
                          public juce::TableListBoxModel,
                          public ZalAudioProcessor::Listener,
                          public juce::Button::Listener
{
public:
    struct Style
    {
        zal::browsing::TableLook look;
        int headerHeight;
        int columnWidths[5];
        juce::String deletedNotice;
    };

    ~CommunityListBase() override;

    juce::TableListBox& getTable() { return *table; }
    juce::TextEditor& getSearchField() { return *searchField; }
    juce::TextButton& getClearButton() { return *clearButton; }
    juce::Label& getSearchLabel() { return *searchLabel; }

    // The cell texts of a record, as painted.
    static juce::String authorText (const zal::CommunityPatch& patch);
    static juce::String dateText (const zal::CommunityPatch& patch);
    // Whether the user's own digest marks the record as the user's: a
    // non-empty digest that matches.
    static bool isOwnPatch (const zal::CommunityPatch& patch, const juce::String& userDigest);

    void applySearchFilter();
    // The delete button's click: asks, then deletes the patch with this uuid
    // wherever it stands in the list by then.
    void confirmDeletePatch (const juce::String& uuid);

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics&) override;

    // ZalAudioProcessor::Listener
    void programNameChanged (int index) override;
    void patchListUpdated() override;
    void patchDownloaded (int index) override;
    void patchDownloadFailed (int index, juce::String message) override;
    void patchDeleted (juce::String uuid) override;
    void patchDeleteFailed (juce::String uuid, juce::String message) override;

protected:
    CommunityListBase (ZalAudioProcessor& processor, const Style& style);

    // Built by the derived class in its own order, then finished here.
    void createTable();
    void createSearchLabel (float fontHeight);
    void setSearchField (std::unique_ptr<juce::TextEditor> field);
    void createClearButton();
    void finishConstruction();

    void commit (int row);
    void revert();
    int rowOfUuid (const juce::String& uuid) const;

    ZalAudioProcessor& processor;
    const Style style;
    std::unique_ptr<juce::TableListBox> table;
    std::unique_ptr<juce::Label> searchLabel;
    std::unique_ptr<juce::TextEditor> searchField;
    std::unique_ptr<juce::TextButton> clearButton;

private:
    juce::String previewUuid; // the patch whose download the preview waits for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommunityListBase)
};
