/*
 * Builds a frame with a single amplifier page, which reports its flicks to the frame.
 */
#include "gui/sections/IphoneAmpEditorFrame.h"

#include "gui/sections/IphoneAmpEditor.h"

IphoneAmpEditorFrame::IphoneAmpEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneAmpEditor (processor, this));
    setPage (0, false);
}
