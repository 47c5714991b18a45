#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The four modulation pages, two slots each.
class IphoneModEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneModEditorFrame (ZalAudioProcessor* processor);
};
