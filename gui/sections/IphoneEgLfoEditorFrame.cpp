/*
 * Fills the pager with four envelope pages, told apart by their index, and one LFO page, each
 * reporting flicks to this frame.
 */
#include "gui/sections/IphoneEgLfoEditorFrame.h"

#include "gui/sections/IphoneEgEditor.h"
#include "gui/sections/IphoneLfoEditor.h"

IphoneEgLfoEditorFrame::IphoneEgLfoEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneEgEditor (processor, this, 0));
    addPage (new IphoneEgEditor (processor, this, 1));
    addPage (new IphoneEgEditor (processor, this, 2));
    addPage (new IphoneEgEditor (processor, this, 3));
    addPage (new IphoneLfoEditor (processor, this));
    // Comes last because setPage derives the next button's visibility from the page count.
    setPage (0, false);
}
