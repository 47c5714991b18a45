#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The four envelope pages and the LFO page.
class IphoneEgLfoEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneEgLfoEditorFrame (ZalAudioProcessor* processor);
};
