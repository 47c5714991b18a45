/*
 * Takes an exclusive flock on a file, without waiting, and keeps the descriptor open for as long
 * as the lock is to last. fd is set only once the lock is taken, so it also tells whether the lock
 * is held.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zal::platform
{
InstanceLock::InstanceLock (juce::File lockFile) : file (std::move (lockFile)) {}

InstanceLock::~InstanceLock()
{
    // Closing the descriptor lets go of the lock; the file itself stays.
    if (fd >= 0)
        ::close (fd);
}

InstanceLock::Result InstanceLock::tryAcquire (juce::String& whyNot)
{
    if (fd >= 0)
        return Result::acquired;

    if (! file.getParentDirectory().createDirectory())
    {
        whyNot = "cannot create the folder " + file.getParentDirectory().getFullPathName();
        return Result::failed;
    }

    // Close-on-exec: a program this one starts must not inherit the lock.
    const int opened = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (opened < 0)
    {
        const int error = errno;
        whyNot = "cannot open " + file.getFullPathName() + ": " + juce::String (std::strerror (error));
        return Result::failed;
    }

    // The lock belongs to this opening of the file, so a second InstanceLock on it in the same
    // process gets heldElsewhere too.
    int result;
    do
        result = ::flock (opened, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result != 0)
    {
        // Kept first, since close may change errno.
        const int error = errno;
        ::close (opened);
        if (error == EWOULDBLOCK)
            return Result::heldElsewhere;
        whyNot = "cannot lock " + file.getFullPathName() + ": " + juce::String (std::strerror (error));
        return Result::failed;
    }

    fd = opened;
    return Result::acquired;
}
} // namespace zal::platform
