/*
 * Models a host that keeps its own copy of every parameter and brings copy, controller and
 * processor into line at set moments. Edits from the plug-in go into the copy and the queue for
 * the processor, while a program pick or a values-changed restart reads the whole copy anew.
 * Sessions give the state first and lay the saved values over it.
 */
#include "tools/testhost/QtractorLikeHost.h"

using namespace Steinberg;

QtractorLikeHost::QtractorLikeHost() : ModelHost (u"Qtractor") {}

bool QtractorLikeHost::keeps (const Vst::ParameterInfo&) const
{
    return true;
}

tresult PLUGIN_API QtractorLikeHost::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    if (isKept (id))
    {
        setInCopy (id, value);
        queueChange (id, value);
    }
    return kResultOk;
}

tresult PLUGIN_API QtractorLikeHost::restartComponent (int32 flags)
{
    if ((flags & Vst::kParamValuesChanged) != 0)
        readEveryValue();
    return kResultOk;
}

void QtractorLikeHost::pickProgram (int index)
{
    // The normalized value: with 4 steps, index 3 gives 0.75.
    const auto value = (double) index / plugin.programSteps;
    queueChange (plugin.programParameter, value);
    plugin.controller->setParamNormalized (plugin.programParameter, value);
    readEveryValue();
}

void QtractorLikeHost::applyAfterState (const ParameterValues& values)
{
    for (auto [id, value] : values)
        if (isKept (id) && id != plugin.programParameter)
        {
            plugin.controller->setParamNormalized (id, value);
            setInCopy (id, value);
            queueChange (id, value);
        }
}

void QtractorLikeHost::loadSession (const SavedSession& session)
{
    giveState (plugin, session.state);
    applyAfterState (session.values);
}

bool QtractorLikeHost::reopen (const juce::File& bundle, const SavedSession& session, juce::String& error)
{
    if (! open (bundle, error))
        return false;
    // The state has to precede the values, or it would overwrite them.
    giveState (plugin, session.state);
    applyAfterState (session.values);
    activate();
    startAudio();
    return true;
}
