/*
 * Shows the program's comment in a text field and writes each edit straight back to the processor.
 * Program changes travel the other way: the listener callbacks post an async update, which reloads
 * the field on the message thread without setting off a write.
 */
#include "gui/editor/MacInfoComponent.h"

#include "engine/ZalProgram.h"
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "gui/editor/ZalLookAndFeel.h"

MacInfoComponent::MacInfoComponent (ZalAudioProcessor* p) : processor (p)
{
    commentEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*commentEditor);
    commentEditor->setMultiLine (false);
    commentEditor->setReturnKeyStartsNewLine (false);
    commentEditor->setReadOnly (false);
    commentEditor->setScrollbarsShown (true);
    commentEditor->setCaretVisible (true);
    commentEditor->setPopupMenuEnabled (true);
    // Caps the number of characters that can be entered at the program's own limit.
    commentEditor->setInputRestrictions (ZalProgram::maxCommentLength);
    commentEditor->setBounds (16, 56, 1720, 224);

    closeButton = std::make_unique<juce::TextButton>();
    addAndMakeVisible (*closeButton);
    closeButton->setButtonText (TRANS ("X"));
    closeButton->addListener (this);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5c71a4));

    titleLabel = std::make_unique<juce::Label>();
    titleLabel->setText (TRANS ("Comment"), juce::dontSendNotification);
    addAndMakeVisible (*titleLabel);
    titleLabel->setFont (ZalLookAndFeel::font (25.0f));
    titleLabel->setJustificationType (juce::Justification::centredLeft);
    titleLabel->setEditable (false);

    commentEditor->setFont (ZalLookAndFeel::font (20.0f));
    // Loaded without notification and before onTextChange is set, so opening the panel does not
    // store anything.
    commentEditor->setText (processor->getProgramComment(), juce::dontSendNotification);
    commentEditor->onTextChange = [this] { processor->setProgramComment (commentEditor->getText()); };

    processor->addListener (this);
    setSize (1752, 888);
}

MacInfoComponent::~MacInfoComponent()
{
    // Removed first, so that no callback can post an update after the pending one is cancelled.
    processor->removeListener (this);
    cancelPendingUpdate();
}

juce::Rectangle<int> MacInfoComponent::boundsWithin (const juce::Component& view, bool compact)
{
    // The compact view has no row worth keeping visible: a strip left open
    // there shows half a button that still takes clicks under the panel.
    if (compact)
        return view.getLocalBounds();
    const int h = view.getHeight();
    // Scales the strip with the view: a height of 960 leaves 72 free and gives 888, a height of
    // 480 leaves 36 and gives 444.
    return { 0, 0, view.getWidth(), h - juce::roundToInt (72.0 * h / 960.0) };
}

void MacInfoComponent::handleAsyncUpdate()
{
    const auto comment = processor->getProgramComment();
    if (commentEditor->getText() != comment)
        commentEditor->setText (comment, juce::dontSendNotification);
}

void MacInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

void MacInfoComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    closeButton->setBounds (16, 16, 32, 32);
    titleLabel->setBounds (56, 16, w - 80, 32);
    // At height 888 the limit of 224 applies; at 200 the field gets 128, which keeps 16 free
    // below. Very small panels give 0 rather than a negative size.
    commentEditor->setBounds (16, 56, juce::jmax (0, w - 32), juce::jlimit (0, 224, h - 72));
}

void MacInfoComponent::buttonClicked (juce::Button* button)
{
    if (button != closeButton.get())
        return;
    // The panel does not hide itself but asks the editor to; without a matching editor the click
    // does nothing.
    if (auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor()))
        editor->showInfo (false);
}
