#pragma once

#include "tools/testhost/RawVst3Plugin.h"

#include <functional>
#include <utility>
#include <vector>

// The editor's frame and the host's run loop, one object as Linux hosts give
// it: what the host does with the plug-in's resizeView is the host's to say
// (`resizeView`). Lives for the whole check: no reference counts.
struct HostFrame : Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop
{
    using Resize = std::function<Steinberg::tresult (Steinberg::IPlugView*, Steinberg::ViewRect*)>;
    explicit HostFrame (Resize whatResizeViewDoes) : resize (std::move (whatResizeViewDoes)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // One turn of the host's loop: waits up to `milliseconds` for the
    // plug-in's descriptors and hands each ready one to its handler.
    void turn (int milliseconds);
    void run (int milliseconds);
    // Turns the loop until `condition` holds; false when `timeoutMs` passed first.
    bool runUntil (const std::function<bool()>& condition, int timeoutMs);

private:
    Resize resize;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
};
