#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// One entry of the community patch list. Values: copying one copies nine
// reference-counted strings.
struct CommunityPatch
{
    juce::String programName;
    juce::String authorName;
    juce::String tripKeyMD5;
    juce::String comment;
    juce::String uuid;
    juce::String uploadDate;
    juce::String patchMD5;
    juce::String s3Path;
    juce::String programXml; // the downloaded program text; empty until downloaded
};

struct PatchSortKey
{
    juce::String columnKey; // "programName", "authorName", "comment" or "uploadDate"
    bool forwards = true;
};

// Negative, zero or positive, comparing the normalised column values of a and
// b: trimmed, lower case, and "zzz" when empty. Unknown keys compare equal.
int comparePatches (const PatchSortKey& key, const CommunityPatch& a, const CommunityPatch& b);

// Sorts in place (unstable) by the key's column and direction.
void sortPatches (juce::Array<CommunityPatch>& patches, const PatchSortKey& key);

// The records whose name, author or comment contains the text (case-sensitive),
// in their order; every record for an empty text.
juce::Array<CommunityPatch> filterPatches (const juce::Array<CommunityPatch>& patches, const juce::String& searchText);

// Removes every record whose uuid equals the text exactly.
void removePatchesWithUuid (juce::Array<CommunityPatch>& patches, const juce::String& uuid);

struct ParsedPatchList
{
    bool isArray = false;
    juce::Array<CommunityPatch> patches;
    int skippedRecords = 0; // objects that are no valid JSON
};

// The records of the service's list reply: objects of a JSON array in order,
// other elements skipped, missing keys empty; an object that does not parse
// is skipped and counted. The text must already have passed the size and
// nesting checks.
ParsedPatchList parsePatchListText (const juce::String& text);

// The list reply's text. A raw zero byte is written as the escaped zero
// character, which no record may hold: it breaks only the record it is in,
// where text cut at it would lose the rest of the list.
juce::String patchListText (const juce::MemoryBlock& body);
} // namespace zal
