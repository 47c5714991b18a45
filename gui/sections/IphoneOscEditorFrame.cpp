#include "gui/sections/IphoneOscEditorFrame.h"

#include "gui/sections/IphoneOscEditor.h"
#include "gui/sections/IphonePitchGlideEditor.h"

IphoneOscEditorFrame::IphoneOscEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneOscEditor (processor, this, 0));
    addPage (new IphoneOscEditor (processor, this, 1));
    addPage (new IphoneOscEditor (processor, this, 2));
    addPage (new IphoneOscEditor (processor, this, 3));
    addPage (new IphonePitchGlideEditor (processor, this));
    setPage (0, false);
}
