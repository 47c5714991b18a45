/*
 * Gives tests of the community client everything it talks to: a host that records its calls, a
 * service on this machine, small limits and a clock that moves only when a test moves it. Client
 * callbacks land in the host's event list, and a test runs the message loop until the expected
 * entry appears there. Calls on the wrong thread are counted rather than failed, so a test can
 * check the count at the end. Alerts are the exception: they may come from any thread and sit
 * behind a lock.
 */
#pragma once

// A stand-in processor for the community client and a fixture that brings up
// the fake service on 127.0.0.1 and a client pointed at it.

#include "processor/CommunityClient.h"
#include "tools/FakeCommunityService.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <mutex>

// Readable failure messages for JUCE strings.
namespace juce
{
// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// type they print.
inline void PrintTo (const String& text, std::ostream* os) { *os << '"' << text << '"'; }
inline void PrintTo (const StringArray& texts, std::ostream* os) { *os << "[" << texts.joinIntoString ("|") << "]"; }
} // namespace juce

namespace communitytest
{
// Records every call of the client, and on which thread it came.
class FakeProcessor : public zal::CommunityHost
{
public:
    juce::String userName = "Ann";
    juce::String tripKey = "s3cret";
    juce::String programName = "Warm Reed";
    juce::String comment = "for breath";
    // When false, createProgramStateXml() returns null, which lets a test play a host with nothing
    // to upload.
    bool hasState = true;

    juce::String getUserName() override { noteThread(); return userName; }
    juce::String getTripKey() override { noteThread(); return tripKey; }
    juce::String getCurrentProgramName() override { noteThread(); return programName; }
    juce::String getProgramComment() override { noteThread(); return comment; }
    void setProgramAuthor (const juce::String& author) override { noteThread(); programAuthor = author; }

    std::unique_ptr<juce::XmlElement> createProgramStateXml() override
    {
        noteThread();
        if (! hasState)
            return nullptr;
        // The fields are pasted in as they are, so they must hold no markup characters; parseXML
        // returns null for text that is not well formed.
        return juce::parseXML ("<ZALState><CurrentProgram><ZALProgram><Name>" + programName + "</Name><Author>" + programAuthor
                               + "</Author><Comment>" + comment + "</Comment><Parameters><Osc1Wave>2</Osc1Wave>"
                               "<Cutoff>0.5</Cutoff></Parameters></ZALProgram><FXProgram/></CurrentProgram></ZALState>");
    }

    juce::String updatePatchMD5 (juce::XmlElement& state) override
    {
        noteThread();
        auto* program = state.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
        // Only the text of the parameters counts: the state above gives "20.5". The 64-bit hash
        // has at most 16 hex digits, and zeros on the left bring it to the 32 of an MD5 string.
        const auto digest = juce::String::toHexString (program->getChildByName ("Parameters")->getAllSubText().hashCode64()).paddedLeft ('0', 32);
        // Drops an earlier digest first, so that repeated calls leave exactly one.
        program->deleteAllChildElementsWithTagName ("PatchMD5");
        auto* element = new juce::XmlElement ("PatchMD5");
        element->addTextElement (digest);
        int commentIndex = 0;
        // Finds the position of Comment so that the digest goes straight after it. With Name,
        // Author, Comment the index is 2 and the digest is inserted at 3, before Parameters.
        // Without a Comment both sides become null past the last child, and the digest is
        // appended.
        while (program->getChildElement (commentIndex) != program->getChildByName ("Comment"))
            ++commentIndex;
        program->insertChildElement (element, commentIndex + 1);
        return digest;
    }

    void applyProgramStateXml (const juce::XmlElement& state) override { noteThread(); applied.add (state.toString()); }

    void showAlert (const juce::String& title, const juce::String& message) override
    {
        // Does not call noteThread(), since an alert off the message thread is no error here.
        const std::lock_guard<std::mutex> lock (alertMutex);
        alerts.add (title + "|" + message);
    }

    void patchListUpdated() override { noteThread(); events.add ("patchListUpdated"); }
    void patchDownloaded (int index) override { noteThread(); events.add ("patchDownloaded " + juce::String (index)); }
    void patchDownloadFailed (int index, const juce::String& message) override { noteThread(); events.add ("patchDownloadFailed " + juce::String (index) + " " + message); }
    void patchDeleted (const juce::String& uuid) override { noteThread(); events.add ("patchDeleted " + uuid); }
    void patchDeleteFailed (const juce::String& uuid, const juce::String& message) override { noteThread(); events.add ("patchDeleteFailed " + uuid + " " + message); }

    // Back to the defaults above, with nothing recorded.
    void reset()
    {
        // These repeat the member initialisers, so change both together. Apart from the alerts
        // nothing is locked, so call this on the message thread.
        userName = "Ann";
        tripKey = "s3cret";
        programName = "Warm Reed";
        comment = "for breath";
        hasState = true;
        programAuthor = {};
        events.clear();
        applied.clear();
        callsOffMessageThread = 0;
        const std::lock_guard<std::mutex> lock (alertMutex);
        alerts.clear();
    }

    juce::StringArray getAlerts()
    {
        const std::lock_guard<std::mutex> lock (alertMutex);
        return alerts;
    }

    juce::String programAuthor;
    juce::StringArray events;  // message thread only
    juce::StringArray applied; // documents applied as the current sound
    // Atomic because the increments happen on the very threads that are not the message thread.
    std::atomic<int> callsOffMessageThread { 0 };

private:
    void noteThread()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++callsOffMessageThread;
    }

    std::mutex alertMutex;
    juce::StringArray alerts;
};

// Runs the message loop until the condition holds or the time is up.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 10000)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching anything, and one that comes true in the last 5 ms slice still counts.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Delivers whatever is queued right now.
inline void pumpBriefly (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline zal::CommunityAddresses addressesOf (const FakeCommunityService& service)
{
    zal::CommunityAddresses addresses;
    addresses.set (service.baseUrl(), service.downloadBaseUrl());
    return addresses;
}

// Short deadlines so hostile replies end quickly in tests.
inline zal::CommunityClient::Limits testLimits()
{
    // The 2-second deadlines stay well below the 10 seconds pumpUntil() waits by default, so a
    // client timeout is seen before the test gives up.
    zal::CommunityClient::Limits limits;
    limits.listDeadlineMs = 2000;
    limits.downloadDeadlineMs = 2000;
    limits.deleteDeadlineMs = 2000;
    limits.uploadDeadlineMs = 2000;
    limits.maxListBytes = 256 * 1024;
    limits.maxPatchBytes = 64 * 1024;
    limits.maxReplyBytes = 8 * 1024;
    return limits;
}

inline juce::var patchRecord (const juce::String& uuid, const juce::String& name, const juce::String& author = "Ann",
                              const juce::String& body = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("programName", name);
    object->setProperty ("authorName", author);
    object->setProperty ("tripKeyMD5", juce::String ("5f4dcc3b5aa765d61d8327deb882cf99"));
    object->setProperty ("comment", "c " + name);
    object->setProperty ("uuid", uuid);
    // The day comes from the length of the uuid and stays within 1 to 9, which keeps the date at
    // two digits: 36 characters give 01, 4 give 05.
    object->setProperty ("uploadDate", "2026-01-0" + juce::String (uuid.length() % 9 + 1));
    object->setProperty ("patchMD5", juce::String::repeatedString ("a", 32));
    if (body.isNotEmpty())
        object->setProperty ("body", body);
    return juce::var (object);
}

class CommunityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        client->setClock ([this] { return clockNow.load(); });
    }

    // Seeds the service, makes the list stale, fetches and waits until the list arrived.
    void fetchList (const juce::Array<juce::var>& records)
    {
        service.seedPatches (juce::var (records));
        clockNow += zal::CommunityClient::staleAfterMs;
        // Taken before the refresh, so the first new event is at this index. A failed ASSERT
        // leaves only this helper, and the calling test runs on.
        const auto before = processor.events.size();
        client->refreshPatchListIfStale();
        ASSERT_TRUE (pumpUntil ([&] { return processor.events.size() > before; }));
        ASSERT_EQ (processor.events[before], "patchListUpdated");
    }

    std::atomic<juce::int64> clockNow { 1'000'000'000'000 }; // the client's clock
    FakeCommunityService service;
    FakeProcessor processor;
    // Declared last, so it is destroyed first, while the processor, service and clock it uses
    // still exist.
    std::unique_ptr<zal::CommunityClient> client = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), testLimits());
};
} // namespace communitytest
