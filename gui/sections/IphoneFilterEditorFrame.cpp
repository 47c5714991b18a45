/*
 * Fills the pager with two filter pages of one class, the third filter and the routing page, in
 * the order a flick steps through them.
 */
#include "gui/sections/IphoneFilterEditorFrame.h"

#include "gui/sections/IphoneFilterEditor.h"
#include "gui/sections/IphoneFilter3Editor.h"
#include "gui/sections/IphoneRoutingEditor.h"

IphoneFilterEditorFrame::IphoneFilterEditorFrame (ZalAudioProcessor* p) : IphoneEditorFrameBase (p)
{
    auto* processor = getProcessor();
    addPage (new IphoneFilterEditor (processor, this, 0));
    addPage (new IphoneFilterEditor (processor, this, 1));
    addPage (new IphoneFilter3Editor (processor, this));
    addPage (new IphoneRoutingEditor (processor, this));
    // Needs the pages in place, as addPage itself shows nothing.
    setPage (0, false);
}
