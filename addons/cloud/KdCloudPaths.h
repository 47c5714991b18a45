#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce::cloud
{
// The parts of a "/" path for the cloud providers: empty and blank parts
// dropped. A path that names no file (nothing left, or a trailing "/") gives
// no parts at all, which the callers report as "Invalid file path".
inline juce::StringArray splitStoragePath(const juce::String& path)
{
    if (path.trimEnd().endsWithChar('/'))
        return {};
    juce::StringArray parts;
    parts.addTokens(path, "/", "");
    for (auto& p : parts)
        if (p.trim().isEmpty())
            p = {};
    parts.removeEmptyStrings();
    return parts;
}
} // namespace kdjuce::cloud
