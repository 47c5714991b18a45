/*
 * Runs the exchanges with the patch service and keeps the list they yield. A fetch has its own
 * thread: fetchPatchListJson() gets the text, checkAndParsePatchList() turns it into records, and
 * a queued call to adoptPatchList() swaps them in before the host is told. Download, load and
 * delete start from a row copied out under listLock, do their slow work without the lock, and take
 * it again only to change the lists. The host is called with the lock released, so it may ask for
 * the list in its callback.
 */
#include "processor/CommunityClient.h"

#include "processor/CommunityText.h"
#include "processor/OutsideXml.h"

namespace zal
{
CommunityClient::CommunityClient (CommunityHost& hostToUse, const CommunityAddresses& addressesToUse, const Limits& limitsToUse)
    : host (hostToUse), addresses (addressesToUse), limits (limitsToUse), clock ([] { return juce::Time::currentTimeMillis(); })
{
    // Made here, on the constructing thread: workers only copy it.
    self = this;
}

CommunityClient::~CommunityClient()
{
    // The fetch polls this flag through its request's watchdog, so it ends
    // within milliseconds even when the server is stalling.
    fetchPatchDataThread.signalThreadShouldExit();
    // The thread uses this object's members, so it must have ended before they are destroyed.
    // stopThread() kills a thread that outlasts its time-out; the wait is 5 s longer than the
    // deadline at which the request is cut anyway, 25 s with the default limits.
    fetchPatchDataThread.stopThread (limits.listDeadlineMs + 5000);
    // From here on weak.get() gives null, so calls still queued by postToMessageThread() do
    // nothing.
    masterReference.clear();
}

// The clock has no lock of its own and the fetch thread reads it through now(), so set it while no
// fetch is running.
void CommunityClient::setClock (std::function<juce::int64()> millisecondsNow)
{
    clock = std::move (millisecondsNow);
}

void CommunityClient::postToMessageThread (std::function<void (CommunityClient&)> call)
{
    // A queued message may outlive the client: it checks on delivery.
    juce::MessageManager::callAsync ([weak = self, call = std::move (call)]
                                     {
                                         if (auto* client = weak.get())
                                             call (*client);
                                     });
}

HttpRequest CommunityClient::makeRequest (const juce::String& address, int deadlineMs, size_t maxReplyBytes) const
{
    HttpRequest request;
    request.address = address;
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.deadlineMs = deadlineMs;
    request.maxReplyBytes = maxReplyBytes;
    return request;
}

//==============================================================================
void CommunityClient::refreshPatchListIfStale()
{
    // The difference is compared unsigned so that a clock set back counts as stale: a last fetch
    // at 1000000 and a present time of 900000 give -100000, which becomes a huge number. Signed,
    // the list would stay fresh until the clock had caught up. Before the first fetch the last
    // time is 0, so a normal clock fetches at once.
    const auto elapsed = static_cast<juce::uint64> (now() - lastPatchFetchTime.load());
    if (elapsed >= static_cast<juce::uint64> (staleAfterMs))
        fetchPatchDataThread.startThread(); // does nothing while a fetch runs
}

void CommunityClient::setPatchSearchText (const juce::String& text)
{
    const juce::ScopedLock lock (listLock);
    patchSearchText = text;
    // Filtered from the full list, not from the rows now shown, so that a shorter search text
    // brings rows back. The order made by sortPatchList() exists only in displayedPatches and is
    // not carried over.
    displayedPatches = filterPatches (patches, patchSearchText);
}

void CommunityClient::sortPatchList (const juce::String& columnKey, bool forwards)
{
    {
        const juce::ScopedLock lock (listLock);
        sortPatches (displayedPatches, { columnKey, forwards });
    }
    // Posted, not called, so the host hears of the new order after the caller has returned.
    postToMessageThread ([] (CommunityClient& client) { client.host.patchListUpdated(); });
}

// Gives an empty string for every failure. The fetch thread then stops without touching
// lastPatchFetchTime, so the next refreshPatchListIfStale() tries again instead of waiting five
// minutes.
juce::String CommunityClient::fetchPatchListJson (std::function<bool()> shouldAbort)
{
    auto request = makeRequest (addresses.base + "/patches", limits.listDeadlineMs, limits.maxListBytes);
    request.headers = "Content-Type: application/json\r\nAuthorization: Bearer " + juce::String (bearerToken);
    request.shouldAbort = std::move (shouldAbort);

    const auto reply = exchangeHttp (request);
    if (reply.outcome == HttpReply::Outcome::tooLarge)
        juce::Logger::writeToLog ("Patch list ignored: the reply is too large.");
    else if (reply.outcome == HttpReply::Outcome::timedOut)
        juce::Logger::writeToLog ("Patch list ignored: the service did not answer in time.");
    // An error page is no list, whatever it holds.
    if (! reply.isComplete() || ! reply.hasSuccessStatus())
        return {};
    return patchListText (reply.body);
}

// Takes the same two steps as the fetch thread, but at once on the calling thread and without
// telling the host. The result is true even when the text held no array.
bool CommunityClient::parsePatchListJson (const juce::String& text)
{
    auto parsed = checkAndParsePatchList (text);
    if (! parsed.has_value())
        return false;
    adoptPatchList (std::move (*parsed));
    return true;
}

std::optional<ParsedPatchList> CommunityClient::checkAndParsePatchList (const juce::String& text) const
{
    // The depth is measured on the raw text, before a parser has to follow the nesting.
    if (! jsonNestingWithin (text, limits.maxJsonDepth))
    {
        juce::Logger::writeToLog ("Patch list ignored: it nests too deeply.");
        return std::nullopt;
    }
    return parsePatchListText (text);
}

void CommunityClient::adoptPatchList (ParsedPatchList parsed)
{
    if (! parsed.isArray)
    {
        juce::Logger::writeToLog ("JSON data is not an array.");
        const juce::ScopedLock lock (listLock);
        patches.clearQuick();
        patches.minimiseStorageOverheads();
        return;
    }

    if (parsed.skippedRecords > 0)
        juce::Logger::writeToLog ("Patch list: " + juce::String (parsed.skippedRecords)
                                  + (parsed.skippedRecords == 1 ? " record" : " records") + " skipped, not valid JSON.");
    // Read before the records are moved away. An empty list leaves the fetch time alone, so it
    // does not hold off the next fetch.
    const bool gotRecords = ! parsed.patches.isEmpty();
    replacePatches (std::move (parsed.patches));
    if (gotRecords)
        lastPatchFetchTime = now();
}

void CommunityClient::replacePatches (juce::Array<CommunityPatch> newPatches)
{
    // Built outside the lock; only the swap is guarded.
    juce::String search;
    {
        const juce::ScopedLock lock (listLock);
        search = patchSearchText;
    }
    // Filtering can take a while with a long list, so it uses a copy of the search text and leaves
    // readers free to take the lock.
    auto newDisplayed = filterPatches (newPatches, search);

    const juce::ScopedLock lock (listLock);
    // After the swap the old records belong to the parameter and the local array. Both are
    // destroyed after the lock is released, so freeing them holds up no reader.
    patches.swapWith (newPatches);
    // If the search text changed between the two locks, the prepared rows answer the old search
    // and are made again, this time under the lock.
    if (search == patchSearchText)
        displayedPatches.swapWith (newDisplayed);
    else
        displayedPatches = filterPatches (patches, patchSearchText);
}

juce::Array<CommunityPatch> CommunityClient::getDisplayedPatches() const
{
    // The caller gets a copy it can walk while the list is swapped.
    const juce::ScopedLock lock (listLock);
    return displayedPatches;
}

int CommunityClient::getNumDisplayedPatches() const
{
    const juce::ScopedLock lock (listLock);
    return displayedPatches.size();
}

CommunityPatch CommunityClient::getDisplayedPatch (int index) const
{
    const juce::ScopedLock lock (listLock);
    // JUCE's operator[] gives a default record for a bad index, so a row that went away since the
    // caller counted reads as empty fields and not as an error.
    return displayedPatches[index];
}

juce::Array<CommunityPatch> CommunityClient::getPatches() const
{
    const juce::ScopedLock lock (listLock);
    return patches;
}

juce::String CommunityClient::getPatchSearchText() const
{
    const juce::ScopedLock lock (listLock);
    return patchSearchText;
}

CommunityClient::FetchPatchDataThread::FetchPatchDataThread (CommunityClient& owner)
    : juce::Thread ("FetchPatchDataThread"), client (owner)
{
}

void CommunityClient::FetchPatchDataThread::run()
{
    const auto text = client.fetchPatchListJson ([this] { return threadShouldExit(); });
    // The exit flag is tested after each slow step, so that a client being destroyed does not wait
    // for a parse whose result nobody will use.
    if (text.isEmpty() || threadShouldExit())
        return;
    auto parsed = client.checkAndParsePatchList (text);
    if (! parsed.has_value() || threadShouldExit())
        return;
    // Parsed here, swapped in on the message thread: a list that is being
    // painted or handled in a callback never changes under it, and its
    // records change together with the notification that says so. The time
    // is taken now so a refresh in between does not fetch twice.
    if (parsed->isArray && ! parsed->patches.isEmpty())
        client.lastPatchFetchTime = client.now();
    // The records travel inside the call, because the thread's own variables are gone by the time
    // it is delivered.
    client.postToMessageThread ([list = std::move (*parsed)] (CommunityClient& c)
                                {
                                    c.adoptPatchList (list);
                                    c.host.patchListUpdated();
                                });
}

//==============================================================================
void CommunityClient::downloadPatch (int index)
{
    // The index comes from the caller and may be older than the present list.
    if (index < 0 || index >= getNumDisplayedPatches())
        return;
    const auto patch = getDisplayedPatch (index);

    // Success is posted whether the text was cached or has just arrived, so the host hears of it
    // after this method has returned. Failures are reported directly, before it returns.
    const auto postDownloaded = [this, index]
    { postToMessageThread ([index] (CommunityClient& c) { c.host.patchDownloaded (index); }); };

    // A row that already has its text needs no second download.
    if (patch.programXml.isNotEmpty())
    {
        postDownloaded();
        return;
    }

    auto request = makeRequest (addresses.downloadBase + percentEncodePath (patch.s3Path), limits.downloadDeadlineMs, limits.maxPatchBytes);
    request.maxRedirects = 3; // storage may hand the file over elsewhere; nothing secret is sent
    const auto reply = exchangeHttp (request);

    switch (reply.outcome)
    {
        case HttpReply::Outcome::complete: break;
        case HttpReply::Outcome::tooLarge: host.patchDownloadFailed (index, "The downloaded patch is too large."); return;
        case HttpReply::Outcome::timedOut: host.patchDownloadFailed (index, "The download did not finish in time."); return;
        case HttpReply::Outcome::noStream:
        case HttpReply::Outcome::aborted: host.patchDownloadFailed (index, "Could not create an inputstream."); return;
        case HttpReply::Outcome::redirectRefused:
            host.patchDownloadFailed (index, "The download was redirected to an address that is not allowed: " + reply.location);
            return;
    }
    // An error page is never kept as the patch's program.
    if (! reply.hasSuccessStatus())
    {
        host.patchDownloadFailed (index, "The server answered with an error (HTTP " + juce::String (reply.status) + ").");
        return;
    }
    if (reply.body.isEmpty())
    {
        host.patchDownloadFailed (index, "Downloaded size was 0.");
        return;
    }

    {
        // The list may have been replaced while the download ran: only the same patch takes the text.
        const juce::ScopedLock lock (listLock);
        if (! juce::isPositiveAndBelow (index, displayedPatches.size()))
            return;
        auto& row = displayedPatches.getReference (index);
        // When the row now holds another patch, neither the text nor a callback is delivered: the
        // index would name the wrong patch to the host.
        if (row.uuid != patch.uuid || row.s3Path != patch.s3Path)
            return;
        // The text goes into the displayed row only. Rows made anew from patches do not get it
        // from here, so after a new search the patch may be downloaded again.
        row.programXml = reply.bodyText();
    }
    postDownloaded();
}

bool CommunityClient::loadDownloadedPatch (int index)
{
    if (index < 0)
        return false;
    // Only text already stored in the row is loaded, nothing is fetched here. A bad index gives an
    // empty record and so ends in the same false.
    const auto text = getDisplayedPatch (index).programXml;
    if (text.isEmpty())
        return false;

    OutsideXmlLimits xmlLimits;
    xmlLimits.maxBytes = limits.maxPatchBytes;
    // The document comes from outside, so it goes through our reader with the download's own size
    // limit. When it is refused, the host is not called and the current sound stays.
    const auto parsed = parseOutsideXml (text, xmlLimits);
    if (parsed.element == nullptr)
    {
        juce::Logger::writeToLog ("Downloaded patch not loaded: " + parsed.error);
        return false;
    }
    host.applyProgramStateXml (*parsed.element);
    return true;
}

void CommunityClient::deletePatch (int index)
{
    if (index < 0 || index >= getNumDisplayedPatches())
        return;
    // The uuid is kept instead of the index, as the rows may have moved by the time the reply is
    // in.
    const auto uuid = getDisplayedPatch (index).uuid;

    auto request = makeRequest (addresses.base + "/delete/" + percentEncodePathSegment (uuid), limits.deleteDeadlineMs, limits.maxReplyBytes);
    request.method = "DELETE";
    request.headers = "Content-Type: application/json\r\n";
    const auto body = "{\"tripKey\": " + jsonQuoted (host.getTripKey()) + "}";
    // The byte count leaves out the terminating zero, so the body ends with the closing brace.
    request.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    request.hasBody = true;
    const auto reply = exchangeHttp (request);

    switch (reply.outcome)
    {
        case HttpReply::Outcome::complete: break;
        case HttpReply::Outcome::tooLarge: host.patchDeleteFailed (uuid, "Error reading response: the response is too large."); return;
        case HttpReply::Outcome::timedOut: host.patchDeleteFailed (uuid, "No response received in time."); return;
        case HttpReply::Outcome::noStream:
        case HttpReply::Outcome::aborted: host.patchDeleteFailed (uuid, "No response stream received."); return;
        case HttpReply::Outcome::redirectRefused: host.patchDeleteFailed (uuid, "The server redirected the request elsewhere."); return;
    }

    const auto text = reply.bodyText();
    if (text.isEmpty())
    {
        host.patchDeleteFailed (uuid, "Empty response received");
        return;
    }
    // JUCE's JSON parser calls itself for each nested level, so a deeply nested reply could
    // exhaust the stack.
    if (! jsonNestingWithin (text, limits.maxJsonDepth))
    {
        host.patchDeleteFailed (uuid, "Error reading response: it nests too deeply.");
        return;
    }

    const auto parsed = juce::JSON::parse (text);
    // Looked at before the status, so that a service that explains its refusal is quoted: an error
    // of "denied" with the reason "wrong key" is reported as "denied: wrong key".
    if (auto* object = parsed.getDynamicObject(); object != nullptr && object->hasProperty ("error"))
    {
        host.patchDeleteFailed (uuid, object->getProperty ("error").toString() + ": " + object->getProperty ("reason").toString());
        return;
    }
    // Only a 2xx reply deletes; an error page without an "error" member is still an error.
    if (! reply.hasSuccessStatus())
    {
        host.patchDeleteFailed (uuid, "The server answered with an error (HTTP " + juce::String (reply.status) + ").");
        return;
    }

    {
        // Removed from both lists: left in patches, the row would come back with the next search.
        const juce::ScopedLock lock (listLock);
        removePatchesWithUuid (displayedPatches, uuid);
        removePatchesWithUuid (patches, uuid);
    }
    host.patchDeleted (uuid);
}
} // namespace zal
