#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The master page.
class IphoneMasterEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneMasterEditorFrame (ZalAudioProcessor* processor);
};
