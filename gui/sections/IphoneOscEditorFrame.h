#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The oscillator pages and the pitch and glide page.
class IphoneOscEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneOscEditorFrame (ZalAudioProcessor* processor);
};
