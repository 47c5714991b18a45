#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kdjuce
{
// Turns the local provider's identifiers and paths into files, admitting only
// the base folder itself and what lies inside it, also once symbolic links are
// resolved. A copyable value: jobs carry their own copy and never need the
// provider.
class KdLocalSandbox
{
public:
    explicit KdLocalSandbox(juce::File baseFolder);

    const juce::File& getBaseFolder() const { return baseFolder; }

    enum class LastLink
    {
        follow,    // the target of a final symbolic link must lie inside too
        dontFollow // a final symbolic link is the entry itself (deleting removes the link)
    };

    // "" or "root" give the base folder; anything else must be the standard
    // Base64 (with padding) of a relative path inside it. Nothing when refused.
    std::optional<juce::File> fileForId(const juce::String& id, LastLink last = LastLink::follow) const;
    // A relative path ("/" or "\" between components) inside the base folder.
    std::optional<juce::File> fileForPath(const juce::String& path, LastLink last = LastLink::follow) const;
    // The child name (it may hold separators) of a folder inside the base folder.
    std::optional<juce::File> childOf(const juce::File& folder, const juce::String& name,
                                      LastLink last = LastLink::follow) const;

    // "root" for the base folder, the Base64 of the relative path (backslashes
    // between components) for an existing entry inside it, else empty.
    juce::String idForFile(const juce::File& file) const;

    bool isBaseFolder(const juce::File& file) const;

    // Strict standard Base64: the decoded bytes, or nothing when the text is
    // not the canonical encoding of some bytes.
    static std::optional<juce::MemoryBlock> decodeBase64(const juce::String& text);

private:
    std::optional<juce::File> resolve(const juce::File& start, const juce::String& relative, LastLink last) const;
    bool staysInside(const juce::File& candidate, LastLink last) const;

    juce::File baseFolder;
};
} // namespace kdjuce
