/*
 * Moves parameter values between three places: the host's copy, the queue for the processor and
 * the plug-in's controller. Controller edits and values read again go towards the processor
 * through queueChange. Values the processor puts out enter the copy at once, but wait in
 * forController, under toControllerLock, until guiTick delivers them.
 */
#include "tools/testhost/ArdourLikeHost.h"

using namespace Steinberg;

namespace
{
// Ardour's fastest GUI timer.
constexpr juce::uint32 guiTimerMs = 40;
} // namespace

ArdourLikeHost::ArdourLikeHost() : ModelHost (u"Ardour") {}

bool ArdourLikeHost::keeps (const Vst::ParameterInfo& info) const
{
    return (info.flags & Vst::ParameterInfo::kIsProgramChange) == 0;
}

tresult PLUGIN_API ArdourLikeHost::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    // An edit of a parameter outside the copy is dropped, yet still answered with kResultOk.
    if (isKept (id))
    {
        setInCopy (id, value);
        queueChange (id, value);
    }
    return kResultOk;
}

tresult PLUGIN_API ArdourLikeHost::restartComponent (int32 flags)
{
    // Ardour sends what it reads differently to the processor too, so that a
    // program the controller switched reaches it.
    if ((flags & Vst::kParamValuesChanged) != 0)
        sendBack (readEveryValue());
    return kResultOk;
}

void ArdourLikeHost::sendBack (const ParameterValues& values)
{
    for (auto [id, value] : values)
        queueChange (id, value);
}

void ArdourLikeHost::heardOutputs (ParameterChanges& outputs)
{
    for (auto& queue : outputs.queues)
        if (! queue->points.empty() && isKept (queue->id))
        {
            // Only the block's last point counts: points of 0.2 and then 0.7 leave 0.7. A later
            // block overwrites a value still waiting for the controller.
            const auto value = queue->points.back().second;
            setInCopy (queue->id, value);
            const std::lock_guard<std::mutex> hold (toControllerLock);
            forController[queue->id] = value;
        }
}

void ArdourLikeHost::guiTick()
{
    const auto now = juce::Time::getMillisecondCounter();
    // The unsigned subtraction stays right when the millisecond counter wraps: from 4294967286 to
    // 10 is 20 ms, still too early. Values keep waiting while the window is closed.
    if (! windowOpen || now - lastTick < guiTimerMs)
        return;
    lastTick = now;
    ParameterValues values;
    {
        const std::lock_guard<std::mutex> hold (toControllerLock);
        // Swapped out so that the lock is free again before the controller is called; heardOutputs
        // never waits for the controller.
        values.swap (forController);
    }
    for (auto [id, value] : values)
        plugin.controller->setParamNormalized (id, value);
}

void ArdourLikeHost::pickProgram (int index)
{
    // Normalises the index in floating point: with 4 steps, index 1 gives 0.25, where integer
    // division would give 0.
    const auto value = (double) index / plugin.programSteps;
    queueChange (plugin.programParameter, value);
    plugin.controller->setParamNormalized (plugin.programParameter, value);
}

void ArdourLikeHost::loadSession (const SavedSession& session)
{
    giveState (plugin, session.state);
    sendBack (readEveryValue());
    // Queued after the values just read, so the session's stored ones come last.
    sendBack (session.values);
}

bool ArdourLikeHost::reopen (const juce::File& bundle, const SavedSession& session, juce::String& error)
{
    if (! open (bundle, error))
        return false;
    // Activated before the state; activated again on the audio thread right
    // before the first blocks.
    activate();
    if (storedValuesFirst)
    {
        // Taken before the loop, so each stored value is compared with what was read at
        // connection, not with a copy already being changed. isKept goes first because at() throws
        // for an unknown id.
        const auto connected = copy();
        for (auto [id, value] : session.values)
            if (isKept (id) && connected.at (id) != value)
            {
                setInCopy (id, value);
                queueChange (id, value);
                plugin.controller->setParamNormalized (id, value);
            }
    }
    giveState (plugin, session.state);
    sendBack (readEveryValue());
    // In the other order the stored values went out before the state and are not sent again.
    if (! storedValuesFirst)
        sendBack (session.values);
    // Requested before audio starts, so that it is in place when the first block comes.
    reactivateBeforeNextBlock();
    startAudio();
    return true;
}
