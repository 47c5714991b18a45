#include "gui/sections/IphoneModEditor.h"

IphoneModEditor::IphoneModEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int slot)
    : IphoneEditorBase (processor, flickListener), firstSlot (slot), slotParameterOffset (slot * 4)
{
    leftTitle = createTitle (TRANS ("MOD 1"), { 8, 8, 88, 24 });
    rightTitle = createTitle (TRANS ("MOD 2"));
    leftDepthKnob = createKnob (-10, 10, 0.1, 0xffffff00);
    rightDepthKnob = createKnob (-10, 10, 0.1, 0xffffff00);
    leftSource1Box = createChoiceBox ({});
    leftSource2Box = createChoiceBox ({});
    leftDestinationBox = createChoiceBox ({});
    rightSource1Box = createChoiceBox ({});
    rightSource2Box = createChoiceBox ({});
    rightDestinationBox = createChoiceBox ({});

    leftTitle->setText ("MOD " + juce::String (firstSlot + 1), juce::dontSendNotification);
    rightTitle->setText ("MOD " + juce::String (firstSlot + 2), juce::dontSendNotification);

    const int o = slotParameterOffset;
    bindParameter (84 + o, leftSource1Box.get());
    bindParameter (85 + o, leftSource2Box.get());
    bindParameter (86 + o, leftDestinationBox.get());
    bindParameter (87 + o, leftDepthKnob.get());
    bindParameter (88 + o, rightSource1Box.get());
    bindParameter (89 + o, rightSource2Box.get());
    bindParameter (90 + o, rightDestinationBox.get());
    bindParameter (91 + o, rightDepthKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneModEditor::~IphoneModEditor() = default;

void IphoneModEditor::resized()
{
    const int c = getWidth() / 2;
    rightTitle->setBounds (c + 8, 8, 88, 24);
    leftDepthKnob->setBounds (c - 104, 80, 56, 56);
    rightDepthKnob->setBounds (c + 164, 80, 56, 56);
    leftSource1Box->setBounds (c - 256, 64, 108, 24);
    leftSource2Box->setBounds (c - 256, 104, 108, 24);
    leftDestinationBox->setBounds (c - 122, 48, 108, 24);
    rightSource1Box->setBounds (c + 12, 64, 108, 24);
    rightSource2Box->setBounds (c + 12, 104, 108, 24);
    rightDestinationBox->setBounds (c + 146, 48, 108, 24);
}
