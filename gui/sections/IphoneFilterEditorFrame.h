#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The filter pages and the routing page.
class IphoneFilterEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneFilterEditorFrame (ZalAudioProcessor* processor);
};
