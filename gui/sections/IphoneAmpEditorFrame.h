/*
 * Declares the frame that holds the amplifier editor.
 */
#pragma once

#include "gui/sections/IphoneEditorFrameBase.h"

// The amplifier page.
class IphoneAmpEditorFrame : public IphoneEditorFrameBase
{
public:
    explicit IphoneAmpEditorFrame (ZalAudioProcessor* processor);
};
