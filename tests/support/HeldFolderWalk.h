// Holds the Sounds folder's walk before each file it reads, until released.
#pragma once

#include "processor/UserProgramList.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zaltest
{
class HeldFolderWalk
{
public:
    HeldFolderWalk()
    {
        zal::UserProgramList::setReadPause ([this] (const juce::File&) {
            std::unique_lock<std::mutex> hold (lock);
            ++reads;
            onMessageThread = onMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
            changed.notify_all();
            changed.wait (hold, [this] { return released; });
        });
    }

    ~HeldFolderWalk()
    {
        release();
        zal::UserProgramList::setReadPause (nullptr);
    }

    // Waits until the walk is held at a file; false after a minute.
    bool waitForRead()
    {
        std::unique_lock<std::mutex> hold (lock);
        return changed.wait_for (hold, std::chrono::seconds (60), [this] { return reads > 0; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> hold (lock);
        released = true;
        changed.notify_all();
    }

    int readsSoFar()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return reads;
    }

    // Whether a file was read on the message thread.
    bool readOnMessageThread()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return onMessageThread;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int reads = 0;
    bool released = false;
    bool onMessageThread = false;
};
} // namespace zaltest
