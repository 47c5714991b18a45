#include "processor/CommunityPatch.h"

#include "processor/JsonScan.h"

#include <algorithm>

namespace zal
{
namespace
{
const juce::String* columnOf (const juce::String& key, const CommunityPatch& patch)
{
    if (key == "programName")
        return &patch.programName;
    if (key == "authorName")
        return &patch.authorName;
    if (key == "comment")
        return &patch.comment;
    if (key == "uploadDate")
        return &patch.uploadDate;
    return nullptr;
}

juce::String normalisedForSort (const juce::String* value)
{
    if (value == nullptr)
        return {};
    auto text = value->trim();
    return text.isEmpty() ? juce::String ("zzz") : text.toLowerCase();
}
} // namespace

int comparePatches (const PatchSortKey& key, const CommunityPatch& a, const CommunityPatch& b)
{
    return normalisedForSort (columnOf (key.columnKey, a)).compare (normalisedForSort (columnOf (key.columnKey, b)));
}

void sortPatches (juce::Array<CommunityPatch>& patches, const PatchSortKey& key)
{
    std::sort (patches.begin(), patches.end(), [&key] (const CommunityPatch& a, const CommunityPatch& b)
               {
                   const auto result = comparePatches (key, a, b);
                   return key.forwards ? result < 0 : result > 0;
               });
}

juce::Array<CommunityPatch> filterPatches (const juce::Array<CommunityPatch>& patches, const juce::String& searchText)
{
    if (searchText.isEmpty())
        return patches;

    juce::Array<CommunityPatch> result;
    for (const auto& patch : patches)
        if (patch.programName.contains (searchText) || patch.authorName.contains (searchText)
            || patch.comment.contains (searchText))
            result.add (patch);
    return result;
}

void removePatchesWithUuid (juce::Array<CommunityPatch>& patches, const juce::String& uuid)
{
    for (int i = patches.size(); --i >= 0;)
        if (patches.getReference (i).uuid == uuid)
            patches.remove (i);
}

namespace
{
// A member's text: strings as they are, numbers and truth values written out;
// an object or array is no text (JUCE would show "Object 0x...").
juce::String memberText (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}
} // namespace

ParsedPatchList parsePatchListText (const juce::String& text)
{
    // JUCE's parser refuses a whole document for one bad string (an escaped
    // zero character, say): each element is parsed on its own, so a bad
    // record is skipped and the others stay. Strings are read as that parser
    // reads them, single-quoted ones too. The work grows with the length.
    ParsedPatchList result;
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p != '[')
        return result;
    ++p;

    juce::StringArray elements;
    auto start = p;
    JsonScan scan;
    for (;; ++p)
    {
        const auto c = *p;
        if (c == 0)
            return result; // the array never ends
        if (scan.next (c) != JsonScan::Step::other)
            continue;
        if (c == '}')
            return result;
        if (scan.depth() == 0 && (c == ',' || c == ']'))
        {
            elements.add (juce::String (start, p).trim());
            start = p + 1;
            if (c == ']')
                break;
        }
    }

    result.isArray = true;
    for (const auto& element : elements)
    {
        // Elements other than objects are no records.
        if (! element.startsWithChar ('{'))
            continue;
        juce::var parsed;
        if (juce::JSON::parse (element, parsed).failed() || ! parsed.isObject())
        {
            ++result.skippedRecords;
            continue;
        }
        CommunityPatch patch;
        patch.programName = memberText (parsed["programName"]);
        patch.authorName = memberText (parsed["authorName"]);
        patch.tripKeyMD5 = memberText (parsed["tripKeyMD5"]);
        patch.comment = memberText (parsed["comment"]);
        patch.uuid = memberText (parsed["uuid"]);
        patch.uploadDate = memberText (parsed["uploadDate"]);
        patch.patchMD5 = memberText (parsed["patchMD5"]);
        patch.s3Path = memberText (parsed["s3Path"]);
        result.patches.add (patch);
    }
    return result;
}
} // namespace zal
