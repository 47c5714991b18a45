#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The exciter and the five effect pages in chain order.
class IphoneFxEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneFxEditorFrame (ZalAudioProcessor* processor);
};
