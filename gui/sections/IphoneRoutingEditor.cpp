#include "gui/sections/IphoneRoutingEditor.h"

#include "addons/widgets/KdLed.h"
#include "resources/art/GuiArt.h"

IphoneRoutingEditor::IphoneRoutingEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    title = createTitle (TRANS ("ROUTING"), { 8, 8, 128, 24 });
    connectionBox = createChoiceBox ({ "SERIAL", "PARALLEL 1", "PARALLEL 2" }, { 32, 64, 168, 24 });
    diagram = std::make_unique<kdjuce::KdLed> (zal::art::routingStrip(), 3);
    addAndMakeVisible (*diagram);
    diagram->setBounds (200, 16, 352, 112);

    // The box writes; the diagram only follows.
    bindParameter (46, connectionBox.get());
    bindParameter (46, diagram.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneRoutingEditor::~IphoneRoutingEditor() = default;
