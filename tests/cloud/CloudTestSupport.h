#pragma once

// Pumping the message loop, recording completion callbacks and a scratch
// folder for the cloud library's tests.

#include "addons/cloud/KdCloudStorageProvider.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace juce
{
inline void PrintTo(const String& text, std::ostream* os) { *os << '"' << text << '"'; }
} // namespace juce

namespace cloudtest
{
using Provider = kdjuce::KdCloudStorageProvider;

// Runs the message loop until done() or the time-out; true when done.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Lets posted messages (a late second call, say) arrive.
inline void pumpFor(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// What one completion callback received. Written only on the thread that
// calls the callback; the tests read it on the message thread.
struct Outcome
{
    int calls = 0;
    bool offMessageThread = false;
    bool success = false;
    juce::String message;
    juce::MemoryBlock data;
    juce::Array<Provider::FileInfo> files;

    void note()
    {
        ++calls;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
    }

    juce::String text() const { return data.toString(); }
    const Provider::FileInfo* find(const juce::String& name) const
    {
        for (auto& f : files)
            if (f.name == name)
                return &f;
        return nullptr;
    }
};

using OutcomePtr = std::shared_ptr<Outcome>;

inline Provider::ResultCallback resultInto(OutcomePtr o)
{
    return [o](bool success, juce::String message) {
        o->note();
        o->success = success;
        o->message = message;
    };
}

inline Provider::DownloadCallback downloadInto(OutcomePtr o)
{
    return [o](bool success, juce::MemoryBlock data, juce::String error) {
        o->note();
        o->success = success;
        o->data = std::move(data); // JUCE copy-assigns an empty block with memcpy(nullptr, nullptr, 0)
        o->message = error;
    };
}

inline Provider::FileListCallback listInto(OutcomePtr o)
{
    return [o](bool success, juce::Array<Provider::FileInfo> files, juce::String error) {
        o->note();
        o->success = success;
        o->files = files;
        o->message = error;
    };
}

// Waits for the one call of a callback, then a little longer for a second one.
inline ::testing::AssertionResult completesOnce(const OutcomePtr& o, int timeoutMs = 15000)
{
    if (! pumpUntil([&] { return o->calls > 0; }, timeoutMs))
        return ::testing::AssertionFailure() << "callback never called";
    pumpFor(30);
    if (o->calls != 1)
        return ::testing::AssertionFailure() << "callback called " << o->calls << " times";
    if (o->offMessageThread)
        return ::testing::AssertionFailure() << "callback called off the message thread";
    return ::testing::AssertionSuccess();
}

// The operations of the interface that take a callback, each run and awaited.
inline OutcomePtr run(const std::function<void(OutcomePtr)>& start)
{
    auto o = std::make_shared<Outcome>();
    start(o);
    EXPECT_TRUE(completesOnce(o));
    return o;
}

inline juce::File operator/(const juce::File& folder, const juce::String& relative) { return folder.getChildFile(relative); }

inline juce::MemoryBlock bytes(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kdjuce-cloud-" + juce::String::toHexString(juce::Random().nextInt64())))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(false); }

    const juce::File& get() const { return folder; }
    juce::File operator/(const juce::String& relative) const { return folder.getChildFile(relative); }

private:
    juce::File folder;
};

inline bool write(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithText(text);
}
} // namespace cloudtest
