#include "gui/browsers/IphoneCommunityListComponent.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "addons/widgets/KdTextEditor.h"

namespace
{
// The notice keeps the desktop's key: its mobile spelling differs only by a
// typo and would never be translated.
CommunityListBase::Style mobileStyle()
{
    return { zal::browsing::mobileCommunityTableLook, 20, { 150, 200, 81, 75, 30 }, TRANS ("The patch has been successfully deleted.") };
}

const juce::Colour buttonGrey { 0xff777777 };
} // namespace

IphoneCommunityListComponent::IphoneCommunityListComponent (ZalAudioProcessor* processorToUse)
    : CommunityListBase (*processorToUse, mobileStyle())
{
    createTable();

    okButton = std::make_unique<juce::TextButton> (TRANS ("OK"));
    cancelButton = std::make_unique<juce::TextButton> (TRANS ("Cancel"));
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, buttonGrey);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    createSearchLabel (15.0f);
    searchLabel->setBounds (40, 8, 56, 24);

    auto field = std::make_unique<kdjuce::KdTextEditor> (juce::String());
    field->setScreenKeyboardEnabled (true);
    juce::WeakReference<ZalAudioProcessor> processorRef (&processor);
    field->setKeyboardParentCallback ([processorRef]() -> juce::Component*
                                      {
                                          if (auto* p = processorRef.get())
                                              return zal::browsing::mainViewOf (*p);
                                          return nullptr;
                                      });
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff202020));
    setSearchField (std::move (field));
    searchField->setBounds (96, 8, 256, 24);
    // The field's 24 pixels hold its outline and the text: a 24-pixel font
    // there loses what hangs below the line. While the field has the focus
    // its outline is two pixels wide and drawn over the text, so the line
    // keeps clear of it. A typed key centres the line in the field (JUCE's
    // one-line layout), so the top indent is half the height the font
    // leaves: typed and set text then draw in the same place.
    const int fontHeight = searchField->getHeight() - 7;
    searchField->setIndents (searchField->getLeftIndent(), (searchField->getHeight() - fontHeight) / 2);
    searchField->applyFontToAllText (ZalLookAndFeel::font ((float) fontHeight));

    createClearButton();
    clearButton->setColour (juce::TextButton::buttonColourId, buttonGrey);

    setWantsKeyboardFocus (true);
    setSize (568, 296);
    finishConstruction();
}

IphoneCommunityListComponent::~IphoneCommunityListComponent()
{
    processor.removeListener (this);
}

void IphoneCommunityListComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
        commit (table->getSelectedRows().isEmpty() ? -1 : table->getSelectedRow (0));
    else if (button == cancelButton.get())
        revert();
    else
        CommunityListBase::buttonClicked (button);
}

void IphoneCommunityListComponent::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void IphoneCommunityListComponent::resized()
{
    table->setBounds (0, 40, getWidth(), getHeight() - 40);
    okButton->setBounds (getWidth() / 2 + 196, 8, 72, 24);
    cancelButton->setBounds (getWidth() / 2 + 116, 8, 72, 24);
    clearButton->setBounds (getWidth() / 2 + 68, 8, 24, 24);
}
