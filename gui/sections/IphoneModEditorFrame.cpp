#include "gui/sections/IphoneModEditorFrame.h"

#include "gui/sections/IphoneModEditor.h"

IphoneModEditorFrame::IphoneModEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneModEditor (processor, this, 0));
    addPage (new IphoneModEditor (processor, this, 2));
    addPage (new IphoneModEditor (processor, this, 4));
    addPage (new IphoneModEditor (processor, this, 6));
    setPage (0, false);
}
