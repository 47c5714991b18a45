#include "gui/sections/IphoneMasterEditorFrame.h"

#include "gui/sections/IphoneMasterEditor.h"

IphoneMasterEditorFrame::IphoneMasterEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneMasterEditor (processor, this));
    setPage (0, false);
}
