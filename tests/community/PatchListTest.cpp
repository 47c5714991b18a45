// The patch list: parsing the service's reply, the search filter, the column
// sort, staleness with an injectable clock, and what a fetch changes.
#include "CommunityFixture.h"
#include "processor/CommunityText.h"

using namespace communitytest;
using zal::CommunityPatch;

namespace
{
CommunityPatch patch (const juce::String& name, const juce::String& author = {}, const juce::String& comment = {},
                      const juce::String& uuid = {})
{
    CommunityPatch p;
    p.programName = name;
    p.authorName = author;
    p.comment = comment;
    p.uuid = uuid;
    return p;
}

juce::StringArray names (const juce::Array<CommunityPatch>& patches)
{
    juce::StringArray result;
    for (auto& p : patches)
        result.add (p.programName);
    return result;
}
} // namespace

// Guards against non-object elements becoming records, or missing keys breaking a record.
TEST (PatchListParse, ObjectsBecomeRecordsOthersAreSkipped)
{
    auto parsed = zal::parsePatchListText (R"([1, {"programName": "A"}, "x", {"programName": "B", "uuid": "u", "s3Path": "p/u.zalprog", "uploadDate": 20260101}])");
    ASSERT_TRUE (parsed.isArray);
    ASSERT_EQ (parsed.patches.size(), 2);
    EXPECT_EQ (parsed.patches[0].programName, "A");
    const auto& a = parsed.patches[0];
    EXPECT_EQ (a.authorName + a.tripKeyMD5 + a.comment + a.uuid + a.uploadDate + a.patchMD5 + a.s3Path + a.programXml, "");
    EXPECT_EQ (parsed.patches[1].s3Path, "p/u.zalprog");
    EXPECT_EQ (parsed.patches[1].uploadDate, "20260101");

    // A member that is an object or array once showed as "Object 0x..." or "[...]" text.
    auto nested = zal::parsePatchListText (R"([{"programName": {"a": 1}, "authorName": [1, 2], "comment": true, "uuid": null}])");
    ASSERT_EQ (nested.patches.size(), 1);
    EXPECT_EQ (nested.patches[0].programName, "");
    EXPECT_EQ (nested.patches[0].authorName, "");
    EXPECT_EQ (nested.patches[0].comment, "1");
    EXPECT_EQ (nested.patches[0].uuid, "");

    EXPECT_FALSE (zal::parsePatchListText ("{}").isArray);
    EXPECT_FALSE (zal::parsePatchListText ("<html>").isArray);
    EXPECT_TRUE (zal::parsePatchListText ("[]").isArray);
}

// Guards against one record that JUCE's parser refuses (an escaped zero
// character, a broken escape) taking the whole list with it: that record is
// skipped and counted, the others stay in order, wherever it stands and
// whatever brackets or quotes the strings around it hold.
TEST (PatchListParse, ARecordThatDoesNotParseIsSkippedAlone)
{
    const struct
    {
        const char* what;
        const char* reply;
    } cases[] = {
        { "a zero in the middle record's name", R"([{"programName": "A"}, {"programName": "x\u0000y"}, {"programName": "B"}])" },
        { "a zero deep in the first record", R"([{"comment": {"a": ["\u0000"]}}, {"programName": "A"}, {"programName": "B"}])" },
        { "a broken escape in the last record", R"([{"programName": "A"}, {"programName": "B"}, {"uuid": "\uZZZZ"}])" },
        { "brackets and quotes in the strings", R"([{"programName": "A", "comment": "]},'[{"}, {"programName": "\u0000", "c": "\"]"}, {"programName": 'B'}])" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = zal::parsePatchListText (c.reply);
        EXPECT_TRUE (parsed.isArray) << c.what;
        EXPECT_EQ (names (parsed.patches), (juce::StringArray { "A", "B" })) << c.what;
        EXPECT_EQ (parsed.skippedRecords, 1) << c.what;
    }
    // Still no list: an array that never ends (a cut reply), or text after
    // its end (the reply is something else).
    EXPECT_FALSE (zal::parsePatchListText (R"([{"programName": "A"}, {"programName": "B"})").isArray);
    EXPECT_FALSE (zal::parsePatchListText (R"([{"programName": "A"}] [{"programName": "B"}])").isArray);
    EXPECT_FALSE (zal::parsePatchListText (R"([{"programName": "A"}]x)").isArray);
    EXPECT_TRUE (zal::parsePatchListText ("[{\"programName\": \"A\"}]\r\n").isArray);
}

// Guards against the scan that splits the patch list and bounds the nesting
// taking a string's end or a bracket's level differently from JUCE's parser:
// single-quoted strings holding quotes, commas and closers, escaped quotes and
// backslashes, closers with nothing open.
TEST (JsonScan, StringsAndBracketsAsJuceReadsThem)
{
    const struct
    {
        const char* what;
        const char* reply;
        juce::StringArray names; // none: no list
        int depth;
    } cases[] = {
        { "a single-quoted string holding a double quote, a comma and closers",
          R"([{"programName": 'A', "c": '",]}'}, {"programName": "B", "d": [[1]]}])", { "A", "B" }, 4 },
        { "an escaped single quote in a single-quoted string",
          R"([{"programName": 'A\'', "c": ']},'}, {"programName": "B", "d": [[1]]}])", { "A'", "B" }, 4 },
        { "an escaped backslash just before a string's end",
          R"([{"programName": "A\\", "c": '\\'}, {"programName": "B", "d": [[1]]}])", { "A\\", "B" }, 4 },
        { "closers with nothing open", R"(]]}} [[[1]]])", {}, 3 },
    };
    for (const auto& c : cases)
    {
        const auto parsed = zal::parsePatchListText (c.reply);
        EXPECT_EQ (parsed.isArray, ! c.names.isEmpty()) << c.what;
        EXPECT_EQ (names (parsed.patches), c.names) << c.what;
        EXPECT_EQ (parsed.skippedRecords, 0) << c.what;
        EXPECT_TRUE (zal::jsonNestingWithin (c.reply, c.depth)) << c.what;
        EXPECT_FALSE (zal::jsonNestingWithin (c.reply, c.depth - 1)) << c.what;
    }
}

// Guards against a case-insensitive search, searching other members, or losing the service's order.
TEST (PatchListFilter, CaseSensitiveOverNameAuthorAndComment)
{
    juce::Array<CommunityPatch> all { patch ("Bass Lead"), patch ("bass lead"), patch ("x", "Bassist"), patch ("y", "", "Bass-y"),
                                      patch ("z", "", "", "Bass-uuid") };
    EXPECT_EQ (names (zal::filterPatches (all, "Bass")), (juce::StringArray { "Bass Lead", "x", "y" }));
    EXPECT_EQ (names (zal::filterPatches (all, "")), names (all));
    EXPECT_TRUE (zal::filterPatches (all, "BASS").isEmpty());
}

// Guards against sorting without trimming, case folding or the "zzz" stand-in for empty values.
TEST (PatchListSort, NormalisedColumnValues)
{
    juce::Array<CommunityPatch> list { patch (""), patch (" b"), patch ("A") };
    zal::sortPatches (list, { "programName", true });
    EXPECT_EQ (names (list), (juce::StringArray { "A", " b", "" }));
    zal::sortPatches (list, { "programName", false });
    EXPECT_EQ (names (list), (juce::StringArray { "", " b", "A" }));

    // "zzz" for empty sorts before text greater than it.
    list = { patch ("zzzz"), patch (""), patch ("m") };
    zal::sortPatches (list, { "programName", true });
    EXPECT_EQ (names (list), (juce::StringArray { "m", "", "zzzz" }));

    list = { patch ("1", "carol"), patch ("2", "Bob"), patch ("3", "alice") };
    zal::sortPatches (list, { "authorName", true });
    EXPECT_EQ (names (list), (juce::StringArray { "3", "2", "1" }));

    // An unknown column compares every pair equal.
    EXPECT_EQ (zal::comparePatches ({ "uuid", true }, patch ("a", "", "", "1"), patch ("b", "", "", "2")), 0);
}

// Guards against a removal that misses duplicates of the uuid or removes others.
TEST (PatchListRemove, EveryRecordWithTheUuid)
{
    juce::Array<CommunityPatch> list { patch ("1", "", "", "u"), patch ("2", "", "", "v"), patch ("3", "", "", "u") };
    zal::removePatchesWithUuid (list, "u");
    EXPECT_EQ (names (list), (juce::StringArray { "2" }));
}

class PatchListFetch : public CommunityTest
{
protected:
    int listRequests() { return service.log().size(); }
};

// Guards against fetching too often or too rarely around the 300000 ms boundary, or never after a clock step back.
TEST_F (PatchListFetch, StalenessBoundary)
{
    fetchList ({ patchRecord ("u1", "A") });
    EXPECT_EQ (client->getLastPatchFetchTime(), clockNow);
    ASSERT_TRUE (client->waitForFetchToEnd (5000));

    const juce::int64 fetchedAt = clockNow;
    const struct { juce::int64 offset; bool fetches; } cases[] = { { 299999, false }, { 300000, true }, { -1, true } };
    for (auto& c : cases)
    {
        clockNow = fetchedAt + c.offset;
        const auto before = listRequests();
        client->refreshPatchListIfStale();
        ASSERT_TRUE (client->waitForFetchToEnd (5000));
        EXPECT_EQ (listRequests() - before, c.fetches ? 1 : 0) << c.offset;
        pumpBriefly();
        clockNow = fetchedAt;
        client->parsePatchListJson (R"([{"programName": "A"}])"); // back to "fetched at fetchedAt"
    }
}

// Guards against an empty list counting as a fetch, so the next list would not try again.
TEST_F (PatchListFetch, EmptyArrayEmptiesListsButStaysStale)
{
    fetchList ({ patchRecord ("u1", "A") });
    client->parsePatchListJson ("[]");
    EXPECT_EQ (client->getNumDisplayedPatches(), 0);
    EXPECT_TRUE (client->getPatches().isEmpty());

    auto fresh = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), testLimits());
    service.seedPatches (juce::var (juce::Array<juce::var>()));
    processor.events.clear();
    fresh->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); }));
    EXPECT_EQ (fresh->getLastPatchFetchTime(), 0);
}

// Guards against a reply that is no array wiping the displayed list or being taken as records.
TEST_F (PatchListFetch, NonArrayReplyEmptiesPatchesKeepsDisplayed)
{
    fetchList ({ patchRecord ("u1", "A"), patchRecord ("u2", "B") });
    const auto fetchedAt = client->getLastPatchFetchTime();
    for (auto* reply : { "{}", "not json" })
    {
        EXPECT_TRUE (client->parsePatchListJson (reply));
        EXPECT_TRUE (client->getPatches().isEmpty());
        EXPECT_EQ (client->getNumDisplayedPatches(), 2);
        EXPECT_EQ (client->getLastPatchFetchTime(), fetchedAt);
    }
}

// Guards against a service reply with one record holding an escaped zero
// character showing an empty list: the other records show, and the log
// counts the skipped one.
TEST_F (PatchListFetch, ARecordWithAZeroCharacterLeavesTheOthersListed)
{
    struct Lines : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            const std::lock_guard<std::mutex> hold (lock);
            lines.add (message);
        }
        std::mutex lock;
        juce::StringArray lines;
    } log;
    juce::Logger::setCurrentLogger (&log);

    auto script = std::make_unique<juce::DynamicObject>();
    auto match = std::make_unique<juce::DynamicObject>();
    match->setProperty ("path", "/patches");
    script->setProperty ("match", match.release());
    script->setProperty ("body", R"([{"programName": "A", "uuid": "u1"}, {"programName": "Bad\u0000", "uuid": "u2"}, {"programName": "C", "uuid": "u3"}])");
    service.scriptJson (juce::JSON::toString (juce::var (script.release()), true));
    clockNow += zal::CommunityClient::staleAfterMs;
    processor.events.clear();
    client->refreshPatchListIfStale();
    const bool updated = pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); });
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_TRUE (updated);

    EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "A", "C" }));
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("Patch list: 1 record skipped")) << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("not an array"));
}

// Guards against one damaged record emptying the whole list: a raw zero
// byte (the text was cut there, so the array never ended), a bracket without
// its partner or an unterminated string took every record with it. The
// damaged record is skipped and the four around it show, in order, wherever
// it stands; the brackets and quotes after it are read in step again.
TEST_F (PatchListFetch, FourGoodRecordsShowBesideADamagedOne)
{
    using namespace std::string_literals;
    const struct
    {
        const char* what;
        std::string record;
    } damages[] = {
        { "a raw zero byte in a name", "{\"programName\": \"Ba\0d\", \"uuid\": \"u9\"}"s },
        { "a raw zero byte between members", "{\"programName\": \"Bad\"\0, \"uuid\": \"u9\"}"s },
        { "a bracket opened and never closed", R"({"programName": "Bad", "tags": [1, 2, "uuid": "u9"})" },
        { "a brace too many", R"({"programName": "Bad", "uuid": "u9"}})" },
        { "no closing brace", R"({"programName": "Bad", "uuid": "u9")" },
        { "an unterminated string", R"({"programName": "Bad, "uuid": "u9"})" },
        { "an unterminated string holding brackets", R"({"programName": "Bad [1]}, "uuid": "u9"})" },
    };
    const std::vector<std::string> good { R"({"programName": "A", "uuid": "u1"})", R"({"programName": "B", "uuid": "u2"})",
                                          R"({"programName": "C", "uuid": "u3"})", R"({"programName": "D", "uuid": "u4"})" };
    for (const auto& damage : damages)
        for (size_t at : { 0, 2, 4 })
        {
            auto records = good;
            records.insert (records.begin() + (std::ptrdiff_t) at, damage.record);
            std::string body = "[";
            for (const auto& record : records)
                body += (body.size() > 1 ? ", " : "") + record;
            body += "]";

            auto script = std::make_unique<juce::DynamicObject>();
            auto match = std::make_unique<juce::DynamicObject>();
            match->setProperty ("path", "/patches");
            script->setProperty ("match", match.release());
            script->setProperty ("bodyBase64", juce::Base64::toBase64 (body.data(), body.size()));
            service.scriptJson (juce::JSON::toString (juce::var (script.release()), true));
            clockNow += zal::CommunityClient::staleAfterMs;
            processor.events.clear();
            client->refreshPatchListIfStale();
            ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); })) << damage.what;
            EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "A", "B", "C", "D" }))
                << damage.what << ", record " << at;
        }
}

// Guards against an error page with a list in it replacing the list, or a failed fetch counting as fresh.
TEST_F (PatchListFetch, ErrorStatusIsNoList)
{
    fetchList ({ patchRecord ("u1", "A") });
    const auto fetchedAt = client->getLastPatchFetchTime();
    clockNow += zal::CommunityClient::staleAfterMs;
    service.scriptJson (R"({"match": {"path": "/patches"}, "status": 500, "json": [{"programName": "Evil"}]})");
    processor.events.clear();
    client->refreshPatchListIfStale();
    ASSERT_TRUE (client->waitForFetchToEnd (5000));
    pumpBriefly();
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_EQ (client->getDisplayedPatch (0).programName, "A");
    EXPECT_EQ (client->getLastPatchFetchTime(), fetchedAt);
}

// Guards against a stale sort order surviving a new search, or a search that notifies.
TEST_F (PatchListFetch, SearchRestoresServiceOrderAndSortNotifies)
{
    fetchList ({ patchRecord ("u1", "b"), patchRecord ("u2", "a"), patchRecord ("u3", "c") });
    processor.events.clear();
    client->sortPatchList ("programName", true);
    EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "a", "b", "c" }));
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); }));

    processor.events.clear();
    client->setPatchSearchText ("c "); // matches every comment "c <name>"
    EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "b", "a", "c" }));
    client->setPatchSearchText ("c a");
    EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "a" }));
    pumpBriefly();
    EXPECT_TRUE (processor.events.isEmpty());

    // A new fetch keeps the search and the service's order.
    fetchList ({ patchRecord ("u4", "b2"), patchRecord ("u2", "a") });
    EXPECT_EQ (names (client->getDisplayedPatches()), (juce::StringArray { "a" }));
    EXPECT_EQ (client->getPatches().size(), 2);
}

// Guards against the fetch thread replacing the records while the message
// thread paints them: the new list arrives only with its notification.
TEST_F (PatchListFetch, NewListIsSwappedInOnTheMessageThread)
{
    fetchList ({ patchRecord ("u1", "A") });
    service.seedPatches (juce::var (juce::Array<juce::var> { patchRecord ("u2", "B"), patchRecord ("u3", "C") }));
    clockNow += zal::CommunityClient::staleAfterMs;
    processor.events.clear();
    client->refreshPatchListIfStale();
    ASSERT_TRUE (client->waitForFetchToEnd (5000));

    EXPECT_EQ (client->getNumDisplayedPatches(), 1);
    EXPECT_EQ (client->getDisplayedPatch (0).programName, "A");
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); }));
    EXPECT_EQ (client->getNumDisplayedPatches(), 2);
    EXPECT_EQ (client->getDisplayedPatch (0).programName, "B");
}
