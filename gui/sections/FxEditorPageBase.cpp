/*
 * Keeps an effect page's bound controls in step with the effect's bypass state. A derived page
 * calls findEffect, binds its controls from the index found, then calls applyBypassFlag, which
 * reaches only controls bound by then. Later changes arrive through fxBypassChanged and act at
 * once or through the base's asynchronous update.
 */
#include "gui/sections/FxEditorPageBase.h"

#include "processor/ZalAudioProcessor.h"

FxEditorPageBase::FxEditorPageBase (ZalAudioProcessor* processor, FlickListener* flickListener, int index)
    : IphoneEditorBase (processor, flickListener), effectIndex (index)
{
}

void FxEditorPageBase::findEffect (const juce::String& effectName)
{
    fxParameterBase = getAudioProcessor()->getFxParameterBaseIndex (effectName);
    jassert (fxParameterBase >= 0);
}

void FxEditorPageBase::applyBypassFlag()
{
    setBoundControlsEnabled (! getAudioProcessor()->getFxBypass (effectIndex));
}

void FxEditorPageBase::fxBypassChanged (int fxIndex, bool bypassed)
{
    if (fxIndex != effectIndex)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        setBoundControlsEnabled (! bypassed);
        return;
    }
    // The flag is set before the update is triggered, so the update that follows finds it.
    bypassFlagChanged.store (true);
    triggerAsyncUpdate();
}

void FxEditorPageBase::handlePendingFlags()
{
    // The processor's flag is the truth by now, whatever order changes came in.
    if (bypassFlagChanged.exchange (false))
        applyBypassFlag();
}

void FxEditorPageBase::setBoundControlsEnabled (bool enabled)
{
    for (int i = 0; i < getNumBindings(); ++i)
        getBinding (i).control->setEnabled (enabled);
}
