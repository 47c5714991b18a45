/*
 * Sets up the shared community list for the desktop: the constructor picks the style and asks the
 * base for the table, search field, label and clear button, and resized puts the search row in a
 * strip 56 pixels high above the table.
 */
#include "gui/browsers/MacCommunityListComponent.h"

namespace
{
CommunityListBase::Style desktopStyle()
{
    return { zal::browsing::desktopTableLook, 40, { 400, 400, 728, 130, 60 }, TRANS ("The patch has been successfully deleted.") };
}
} // namespace

MacCommunityListComponent::MacCommunityListComponent (ZalAudioProcessor* processorToUse)
    : CommunityListBase (*processorToUse, desktopStyle())
{
    createTable();
    setSearchField (std::make_unique<juce::TextEditor> (juce::String()));
    createSearchLabel (24.0f);
    createClearButton();
    setWantsKeyboardFocus (false);
    setSize (600, 400);
    finishConstruction();
}

void MacCommunityListComponent::resized()
{
    table->setBounds (0, 56, getWidth(), getHeight() - 56);
    searchLabel->setBounds (8, 8, 88, 40);
    searchField->setBounds (96, 8, getWidth() - 144, 40);
    // At the initial width of 600 the field runs from 96 to 552, exactly where this button starts.
    clearButton->setBounds (getWidth() - 48, 8, 40, 40);
}
