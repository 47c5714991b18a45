/*
 * Plays the host's side of an editor window: it answers the plug-in's resize requests through a
 * function given at construction and drives the plug-in's descriptors and timers from a small
 * loop. The plug-in finds both roles through queryInterface and registers its handlers, which turn
 * then serves. run and runUntil repeat turn, so plug-in callbacks run on the thread that calls
 * them.
 */
#include "tools/testhost/HostFrame.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;

tresult PLUGIN_API HostFrame::queryInterface (const TUID iid, void** obj)
{
    // Both bases derive from FUnknown, so the cast has to name one; the same one each time keeps
    // the object's identity stable.
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        *obj = static_cast<IPlugFrame*> (this);
    else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult PLUGIN_API HostFrame::resizeView (IPlugView* view, ViewRect* size)
{
    if (view == nullptr || size == nullptr)
        return kInvalidArgument;
    return resize (view, size);
}

tresult PLUGIN_API HostFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    handlers.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API HostFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.first == handler; }),
                    handlers.end());
    return kResultOk;
}

tresult PLUGIN_API HostFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval)
{
    timers.push_back (handler);
    return kResultOk;
}

tresult PLUGIN_API HostFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
    return kResultOk;
}

void HostFrame::turn (int milliseconds)
{
    const auto registered = handlers; // a handler may change the list
    std::vector<pollfd> fds;
    for (auto& h : registered)
        fds.push_back ({ h.second, POLLIN, 0 });
    // Entry i of fds belongs to entry i of the copied list, which is why both come from the same
    // copy.
    if (::poll (fds.data(), (nfds_t) fds.size(), milliseconds) > 0)
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                registered[i].first->onFDIsSet (fds[i].fd);
    // Each timer fires once per turn, whatever interval it asked for, and also when no descriptor
    // was ready.
    for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
        timer->onTimer();
}

void HostFrame::run (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        turn (5);
}

bool HostFrame::runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the first turn, so one that already holds returns true
    // without running any handler.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        turn (5);
    }
    return true;
}
