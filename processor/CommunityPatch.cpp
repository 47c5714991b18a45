#include "processor/CommunityPatch.h"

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
    ParsedPatchList result;
    const auto parsed = juce::JSON::parse (text);
    const auto* elements = parsed.getArray();
    if (elements == nullptr)
        return result;

    result.isArray = true;
    for (const auto& element : *elements)
    {
        if (! element.isObject())
            continue;
        CommunityPatch patch;
        patch.programName = memberText (element["programName"]);
        patch.authorName = memberText (element["authorName"]);
        patch.tripKeyMD5 = memberText (element["tripKeyMD5"]);
        patch.comment = memberText (element["comment"]);
        patch.uuid = memberText (element["uuid"]);
        patch.uploadDate = memberText (element["uploadDate"]);
        patch.patchMD5 = memberText (element["patchMD5"]);
        patch.s3Path = memberText (element["s3Path"]);
        result.patches.add (patch);
    }
    return result;
}
} // namespace zal
