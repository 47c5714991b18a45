#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// A lock held by at most one process at a time, on a file the caller names
// (in the user's own folder, so each user, or each HOME, has its own). The
// system lets go of it when the holding process ends, however it ends, so a
// crashed run never leaves it taken.
class InstanceLock
{
public:
    explicit InstanceLock (juce::File lockFile);
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    enum class Result
    {
        acquired,       // this process holds it now
        heldElsewhere,  // another process holds it
        failed          // the file could not be opened or locked (whyNot says why)
    };

    Result tryAcquire (juce::String& whyNot);
    bool isHeld() const { return fd >= 0; }

private:
    juce::File file;
    int fd = -1;
};
} // namespace zal::platform
