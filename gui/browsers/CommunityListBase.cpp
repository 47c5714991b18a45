/*
 * Shows the processor's displayed community patches in a table that can be searched, sorted,
 * previewed, committed and, for the user's own patches, deleted. The list keeps no patches itself:
 * a row is only a position in the processor's current list, so anything that finishes later finds
 * its patch again by uuid. Selecting a row notes that uuid and starts a download, and the listener
 * callback then loads the patch as a preview. The table and search field must exist before
 * finishConstruction registers the listener, because the callbacks use the table without a null
 * check. Searching and sorting happen in the processor, after which the table is refreshed.
 */
#include "gui/browsers/CommunityListBase.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "addons/widgets/KdAlertComponent.h"
#include "gui/editor/GuiArtwork.h"

using namespace zal::browsing;

namespace
{
// Indexed by column id minus 1, so the order must follow the first four columns of createTable.
const char* const sortKeys[] = { "programName", "authorName", "comment", "uploadDate" };

// The trash-can button that a user's own patch gets in the last column.
class DeleteButton : public juce::ImageButton
{
public:
    explicit DeleteButton (std::function<void()> onClickToUse) : juce::ImageButton ("DeleteButton")
    {
        const auto image = zal::art::trashIcon();
        // The zero alpha threshold at the end makes the icon's transparent pixels clickable too.
        setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {}, 0.0f);
        onClick = std::move (onClickToUse);
    }
};
} // namespace

CommunityListBase::CommunityListBase (ZalAudioProcessor& processorToUse, const Style& styleToUse)
    : processor (processorToUse), style (styleToUse)
{
}

CommunityListBase::~CommunityListBase()
{
    processor.removeListener (this);
}

void CommunityListBase::createTable()
{
    table = std::make_unique<juce::TableListBox> (juce::String(), this);
    addAndMakeVisible (*table);
    table->setColour (juce::ListBox::backgroundColourId, listBackground);
    table->setHeaderHeight (style.headerHeight);
    table->setRowHeight (style.look.rowHeight);
    table->getViewport()->setSingleStepSizes (style.look.rowHeight, style.look.rowHeight);
    const char* const titles[] = { "Name", "Author", "Comment", "Date", "" };
    // Ids start at 1 because JUCE does not allow a column id of 0. The paint, sort and button code
    // relies on these numbers; 5 is the untitled button column.
    for (int i = 0; i < 5; ++i)
        table->getHeader().addColumn (titles[i], i + 1, style.columnWidths[i], 30, -1);
}

void CommunityListBase::createSearchLabel (float fontHeight)
{
    searchLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Search"));
    searchLabel->setFont (ZalLookAndFeel::font (fontHeight));
    searchLabel->setJustificationType (juce::Justification::centredLeft);
    searchLabel->setEditable (false, false, false);
    addAndMakeVisible (*searchLabel);
}

void CommunityListBase::setSearchField (std::unique_ptr<juce::TextEditor> field)
{
    searchField = std::move (field);
    searchField->setMultiLine (false);
    searchField->setReadOnly (false);
    searchField->setScrollbarsShown (true);
    searchField->setCaretVisible (true);
    searchField->setPopupMenuEnabled (true);
    searchField->setFont (ZalLookAndFeel::font (24.0f));
    searchField->onTextChange = [this] { applySearchFilter(); };
    addAndMakeVisible (*searchField);
}

void CommunityListBase::createClearButton()
{
    clearButton = std::make_unique<juce::TextButton> (TRANS ("x"));
    clearButton->addListener (this);
    addAndMakeVisible (*clearButton);
}

void CommunityListBase::finishConstruction()
{
    // Registering comes before the refresh, so a list update that results from it reaches this
    // component.
    processor.addListener (this);
    processor.refreshPatchListIfStale();
}

// The first 12 characters of the digest tell apart authors who use the same name.
juce::String CommunityListBase::authorText (const zal::CommunityPatch& patch)
{
    return patch.authorName + " (" + patch.tripKeyMD5.substring (0, 12) + ")";
}

juce::String CommunityListBase::dateText (const zal::CommunityPatch& patch)
{
    if (patch.uploadDate.trim().isEmpty())
        return {};
    const auto time = juce::Time::fromISO8601 (patch.uploadDate.trim());
    // JUCE returns time zero for text it can't parse, so zero counts as a date only if the text
    // starts with 1970. Text such as "abc" leaves the cell blank.
    if (time.toMilliseconds() == 0 && ! patch.uploadDate.startsWith ("1970"))
        return {};
    return time.formatted ("%Y/%m/%d");
}

bool CommunityListBase::isOwnPatch (const zal::CommunityPatch& patch, const juce::String& userDigest)
{
    // Two empty digests are no match: without a trip key nothing is the user's.
    return userDigest.isNotEmpty() && patch.tripKeyMD5 == userDigest;
}

// Returns -1 if the patch is no longer displayed, for example because a search hides it. An empty
// uuid is turned away first, or it would match a patch that has none.
int CommunityListBase::rowOfUuid (const juce::String& uuid) const
{
    if (uuid.isEmpty())
        return -1;
    const auto patches = processor.getDisplayedPatches();
    for (int i = 0; i < patches.size(); ++i)
        if (patches.getReference (i).uuid == uuid)
            return i;
    return -1;
}

void CommunityListBase::applySearchFilter()
{
    processor.setPatchSearchText (searchField->getText().trim());
    table->updateContent();
    table->repaint();
}

void CommunityListBase::confirmDeletePatch (const juce::String& uuid)
{
    // The answer arrives in a callback, when this list may be gone and its rows may have moved. So
    // the callback holds a SafePointer and the uuid, and looks up the row only after a yes; if the
    // patch has left the list, nothing is deleted.
    juce::Component::SafePointer<CommunityListBase> self (this);
    kdjuce::KdAlertComponent::showYesNo (mainViewOf (processor), TRANS ("Confirmation"),
                                         TRANS ("Do you want to delete this item?"),
                                         [self, uuid] (int result)
                                         {
                                             if (result != 1 || self == nullptr)
                                                 return;
                                             const int row = self->rowOfUuid (uuid);
                                             if (row >= 0)
                                                 self->processor.deletePatch (row);
                                         });
}

int CommunityListBase::getNumRows()
{
    return processor.getNumDisplayedPatches();
}

void CommunityListBase::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    // The namespace is needed: the bare name would find this member function instead of the shared
    // helper.
    zal::browsing::paintRowBackground (g, row, width, height, selected, getNumRows());
}

void CommunityListBase::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    paintCellSeparator (g, width, height);
    const auto patch = processor.getDisplayedPatch (row);
    juce::String text;
    switch (columnId)
    {
        case 1: text = patch.programName; break;
        case 2: text = authorText (patch); break;
        case 3: text = patch.comment; break;
        case 4: text = dateText (patch); break;
        default: return;
    }
    paintCellText (g, style.look, text, width, height, selected);
}

// JUCE hands over ownership of the existing component, which must be returned or deleted. The
// button column is rebuilt each time, because the row may now show another patch while the old
// button still holds the previous uuid. Rows past the end and other users' patches get no button.
juce::Component* CommunityListBase::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != 5)
        return existing;

    delete existing;
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return nullptr;
    const auto patch = processor.getDisplayedPatch (row);
    if (! isOwnPatch (patch, processor.tripKeyMD5))
        return nullptr;

    juce::Component::SafePointer<CommunityListBase> self (this);
    return new DeleteButton ([self, uuid = patch.uuid]
                             {
                                 if (self != nullptr)
                                     self->confirmDeletePatch (uuid);
                             });
}

void CommunityListBase::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void CommunityListBase::sortOrderChanged (int columnId, bool forwards)
{
    // Keeps the index below within sortKeys; column 4 sorts by "uploadDate".
    if (columnId < 1 || columnId > 4)
        return;
    processor.sortPatchList (sortKeys[columnId - 1], forwards);
    table->updateContent();
}

void CommunityListBase::selectedRowsChanged (int lastRowSelected)
{
    // JUCE passes -1 when the selection is cleared, which leaves the current preview as it is.
    if (! juce::isPositiveAndBelow (lastRowSelected, getNumRows()))
        return;
    // Stored before the download starts, since patchDownloaded ignores results while this is
    // empty.
    previewUuid = processor.getDisplayedPatch (lastRowSelected).uuid;
    processor.downloadPatch (lastRowSelected);
}

void CommunityListBase::returnKeyPressed (int lastRowSelected)
{
    commit (lastRowSelected);
}

void CommunityListBase::commit (int row)
{
    commitCommunityPatch (processor, row);
    closeBrowserSoon (processor, *this);
}

void CommunityListBase::revert()
{
    revertSnapshot (processor);
    closeBrowserSoon (processor, *this);
}

bool CommunityListBase::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    revert();
    return true;
}

void CommunityListBase::buttonClicked (juce::Button* button)
{
    if (button == clearButton.get())
    {
        searchField->clear();
        // Applied directly, so the full list returns without depending on a change notice from the
        // field.
        applySearchFilter();
    }
}

void CommunityListBase::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void CommunityListBase::programNameChanged (int index)
{
    table->repaintRow (index);
}

void CommunityListBase::patchListUpdated()
{
    table->updateContent();
    table->repaint();
}

void CommunityListBase::patchDownloaded (int index)
{
    // The index was taken when the download was asked for; the list may have
    // changed since. Only the patch the user selected last is previewed.
    if (previewUuid.isEmpty())
        return;
    // If the patch was asked for at row 3 and a sort moved it to row 7, the uuid at 3 no longer
    // matches and the search gives 7. If it is not displayed any more, the row is -1 and nothing
    // is loaded.
    int row = index;
    if (processor.getDisplayedPatch (row).uuid != previewUuid)
        row = rowOfUuid (previewUuid);
    if (row >= 0)
        processor.loadDownloadedPatch (row);
}

void CommunityListBase::patchDownloadFailed (int, juce::String message)
{
    kdjuce::KdAlertComponent::showMessage (mainViewOf (processor), TRANS ("Download Error"), message);
}

void CommunityListBase::patchDeleted (juce::String)
{
    kdjuce::KdAlertComponent::showMessage (mainViewOf (processor), TRANS ("Patch deleted"), style.deletedNotice);
    // The row count has changed with the deletion, so the table has to read it again before it
    // repaints.
    table->updateContent();
    table->repaint();
}

void CommunityListBase::patchDeleteFailed (juce::String, juce::String message)
{
    kdjuce::KdAlertComponent::showMessage (mainViewOf (processor), TRANS ("Failed to delete patch"), message);
}
