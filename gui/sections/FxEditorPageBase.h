#pragma once

#include "gui/sections/IphoneEditorBase.h"

#include <atomic>

// What the four effect pages share: the effect's first host parameter, found
// by the effect's name, and the bypass flag that disables every bound control.
class FxEditorPageBase : public IphoneEditorBase
{
public:
    FxEditorPageBase (ZalAudioProcessor* processor, FlickListener* flickListener, int effectIndex);

    int getEffectIndex() const { return effectIndex; }
    int getFxParameterBase() const { return fxParameterBase; }

    // May come from a host thread (state restore): there it only leaves a
    // flag, and the page's update sets the controls on the message thread.
    void fxBypassChanged (int fxIndex, bool bypassed) override;

protected:
    // Looks up the effect's first parameter; the page binds from it.
    void findEffect (const juce::String& effectName);
    // Enables or disables every bound control from the processor's flag.
    void applyBypassFlag();

    int fxParameterBase = -1;

private:
    void handlePendingFlags() override;
    void setBoundControlsEnabled (bool enabled);

    const int effectIndex;
    std::atomic<bool> bypassFlagChanged { false };
};
