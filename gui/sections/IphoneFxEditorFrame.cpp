/*
 * Fills the pager with six effect pages; the delay class appears twice, with index 0 and 1 telling
 * the two apart.
 */
#include "gui/sections/IphoneFxEditorFrame.h"

#include "gui/sections/IphoneExciterEditor.h"
#include "gui/sections/IphonePhaserEditor.h"
#include "gui/sections/IphoneChorusEditor.h"
#include "gui/sections/IphoneDelayEditor.h"
#include "gui/sections/IphoneReverbEditor.h"

IphoneFxEditorFrame::IphoneFxEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneExciterEditor (processor, this));
    addPage (new IphonePhaserEditor (processor, this));
    addPage (new IphoneChorusEditor (processor, this));
    addPage (new IphoneDelayEditor (processor, this, 0));
    addPage (new IphoneDelayEditor (processor, this, 1));
    addPage (new IphoneReverbEditor (processor, this));
    // Shows the exciter without a slide. With all six pages added, the previous button is hidden
    // and the next one visible.
    setPage (0, false);
}
