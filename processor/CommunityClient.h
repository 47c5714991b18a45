#pragma once

#include "processor/CommunityAddresses.h"
#include "processor/CommunityHost.h"
#include "processor/CommunityHttp.h"
#include "processor/CommunityPatch.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>
#include <functional>

namespace zal
{
// Bounds on every exchange with the service.
struct CommunityLimits
{
    int connectTimeoutMs = 5000;
    int listDeadlineMs = 20000;
    int downloadDeadlineMs = 10000;
    int deleteDeadlineMs = 10000;
    int uploadDeadlineMs = 20000;
    int uploadPreparationMs = 10000; // the worker's wait for the message thread
    size_t maxListBytes = 4 * 1024 * 1024;
    size_t maxPatchBytes = 1024 * 1024;
    size_t maxReplyBytes = 64 * 1024;
    int maxJsonDepth = 16;
};

// The processor's side of the community patch service: the patch list with
// its staleness, search and sort, the fetch thread, download with its cache,
// delete and upload. The processor owns one and forwards its members here;
// results reach the processor through CommunityHost.
//
// Threads: the list operations, download and delete run on the message
// thread; the fetch runs on FetchPatchDataThread; uploadCurrentProgram runs on
// the caller's worker. The two lists are swapped whole under a lock, so the
// message thread never sees one half-built.
class CommunityClient
{
public:
    using Limits = CommunityLimits;

    static constexpr juce::int64 staleAfterMs = 300000;
    static constexpr const char* bearerToken = "pq-demo-bearer7";

    explicit CommunityClient (CommunityHost& host,
                              const CommunityAddresses& addresses = CommunityAddresses::fromEnvironment(),
                              const Limits& limits = {});
    // Stops a running fetch (it is cancelled, not waited out) and drops every
    // message still queued for this client.
    ~CommunityClient();

    const CommunityAddresses& getAddresses() const { return addresses; }
    void setClock (std::function<juce::int64()> millisecondsNow);

    // The list.
    void refreshPatchListIfStale();
    void setPatchSearchText (const juce::String& text);
    void sortPatchList (const juce::String& columnKey, bool forwards);
    juce::String fetchPatchListJson (std::function<bool()> shouldAbort = {});
    // False when the reply was refused before parsing (nothing changed).
    bool parsePatchListJson (const juce::String& text);
    // The two halves of the above: the parse (any thread) and the swap.
    std::optional<ParsedPatchList> checkAndParsePatchList (const juce::String& text) const;
    void adoptPatchList (ParsedPatchList parsed);

    juce::Array<CommunityPatch> getDisplayedPatches() const;
    int getNumDisplayedPatches() const;
    CommunityPatch getDisplayedPatch (int index) const; // empty record out of range
    juce::Array<CommunityPatch> getPatches() const;
    juce::String getPatchSearchText() const;
    juce::int64 getLastPatchFetchTime() const { return lastPatchFetchTime.load(); }
    bool isFetching() const { return fetchPatchDataThread.isThreadRunning(); }
    bool waitForFetchToEnd (int timeoutMs) const { return fetchPatchDataThread.waitForThreadToExit (timeoutMs); }

    // One row of the displayed list.
    void downloadPatch (int index);
    bool loadDownloadedPatch (int index);
    void deletePatch (int index);

    // Blocking, for a worker thread (also allowed on the message thread). The
    // completion is called once, on the calling thread, after any alert.
    void uploadCurrentProgram (std::function<void (bool)> completion);

    class FetchPatchDataThread : public juce::Thread
    {
    public:
        explicit FetchPatchDataThread (CommunityClient& owner);
        void run() override;

    private:
        CommunityClient& client;
    };

private:
    struct PreparedUpload;
    void prepareUpload (PreparedUpload& upload);
    bool waitForPreparation (const std::shared_ptr<PreparedUpload>& upload);
    bool interpretUploadReply (const HttpReply& reply);

    HttpRequest makeRequest (const juce::String& address, int deadlineMs, size_t maxReplyBytes) const;
    void postToMessageThread (std::function<void (CommunityClient&)> call);
    void replacePatches (juce::Array<CommunityPatch> newPatches);
    juce::int64 now() const { return clock(); }

    CommunityHost& host;
    const CommunityAddresses addresses;
    const Limits limits;
    std::function<juce::int64()> clock;

    mutable juce::CriticalSection listLock;
    juce::Array<CommunityPatch> patches;
    juce::Array<CommunityPatch> displayedPatches;
    juce::String patchSearchText;
    std::atomic<juce::int64> lastPatchFetchTime { 0 };

    FetchPatchDataThread fetchPatchDataThread { *this };
    juce::WeakReference<CommunityClient> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CommunityClient)
    JUCE_DECLARE_NON_COPYABLE (CommunityClient)
};
} // namespace zal
