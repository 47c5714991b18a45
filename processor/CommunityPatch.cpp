#include "processor/CommunityPatch.h"

#include "processor/JsonScan.h"
#include "processor/OutsideText.h"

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

namespace
{
// Nesting deeper than any record holds is a broken one (the whole reply has
// passed the client's own, smaller depth check first).
constexpr int maxRecordDepth = 64;

bool atEnd (juce::String::CharPointerType p)
{
    return p.findEndOfWhitespace().isEmpty();
}

// After a broken record the brackets and quotes around it may be read out of
// step, so a record is taken up again only where one plausibly starts: an
// object after a comma that is whole and is followed by the next such object
// or by the array's end and nothing else.
bool startsRecordAfterBreak (juce::String::CharPointerType p, juce::String::CharPointerType& end)
{
    end = p;
    if (*p != '{' || ! skipJsonValue (end, maxRecordDepth))
        return false;
    auto next = end.findEndOfWhitespace();
    if (*next == ']')
        return atEnd (next + 1);
    return *next == ',' && *(next + 1).findEndOfWhitespace() == '{';
}

juce::String::CharPointerType nextRecordAfterBreak (juce::String::CharPointerType from, juce::String::CharPointerType& end)
{
    for (auto p = from; ! p.isEmpty(); ++p)
    {
        if (*p != ',')
            continue;
        auto candidate = (p + 1).findEndOfWhitespace();
        if (startsRecordAfterBreak (candidate, end))
            return candidate;
    }
    return juce::String::CharPointerType (nullptr);
}

CommunityPatch patchOf (const juce::var& parsed)
{
    CommunityPatch patch;
    patch.programName = memberText (parsed["programName"]);
    patch.authorName = memberText (parsed["authorName"]);
    patch.tripKeyMD5 = memberText (parsed["tripKeyMD5"]);
    patch.comment = memberText (parsed["comment"]);
    patch.uuid = memberText (parsed["uuid"]);
    patch.uploadDate = memberText (parsed["uploadDate"]);
    patch.patchMD5 = memberText (parsed["patchMD5"]);
    patch.s3Path = memberText (parsed["s3Path"]);
    return patch;
}
} // namespace

ParsedPatchList parsePatchListText (const juce::String& text)
{
    // JUCE's parser refuses a whole document for one bad record (an escaped
    // zero character, an unterminated string, a stray bracket): each element
    // is found and parsed on its own, so a bad record is skipped and the
    // others stay. Strings are read as that parser reads them, single-quoted
    // ones too.
    ParsedPatchList result;
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p != '[')
        return result;
    ++p;

    juce::Array<CommunityPatch> patches;
    const auto take = [&] (juce::String::CharPointerType start, juce::String::CharPointerType end)
    {
        // Elements other than objects are no records.
        if (*start != '{')
            return;
        juce::var parsed;
        if (juce::JSON::parse (juce::String (start, end), parsed).failed() || ! parsed.isObject())
            ++result.skippedRecords;
        else
            patches.add (patchOf (parsed));
    };

    bool broken = false; // a record broke: the array's end may be gone with it
    for (;;)
    {
        p = p.findEndOfWhitespace();
        if (*p == ']')
        {
            // Text after the array makes it no list: the reply is something else.
            if (! atEnd (p + 1))
                return result;
            break;
        }
        if (p.isEmpty())
        {
            if (! broken)
                return result; // the array never ends: a cut reply
            break;
        }

        const auto start = p;
        auto end = p;
        bool whole = false;
        if (broken)
            whole = startsRecordAfterBreak (start, end);
        else if (skipJsonValue (end, maxRecordDepth))
        {
            const auto next = *end.findEndOfWhitespace();
            if (next == 0)
                return result; // whole records, and the array never ends: a cut reply
            whole = next == ',' || next == ']';
        }
        if (whole)
        {
            take (start, end);
        }
        else
        {
            // A broken record: skipped, and the list taken up at the next one.
            ++result.skippedRecords;
            broken = true;
            const auto next = nextRecordAfterBreak (start + 1, end);
            if (next.getAddress() == nullptr)
                break;
            take (next, end);
        }
        p = end.findEndOfWhitespace();
        if (*p == ',')
            ++p;
    }

    result.isArray = true;
    result.patches = std::move (patches);
    return result;
}

juce::String patchListText (const juce::MemoryBlock& body)
{
    juce::MemoryBlock escaped;
    const auto* bytes = static_cast<const char*> (body.getData());
    size_t from = 0;
    for (size_t i = 0; i < body.getSize(); ++i)
    {
        if (bytes[i] != 0)
            continue;
        escaped.append (bytes + from, i - from);
        escaped.append ("\\u0000", 6);
        from = i + 1;
    }
    escaped.append (bytes + from, body.getSize() - from);
    return textFromOutsideUtf8 (escaped.getData(), escaped.getSize());
}
} // namespace zal
