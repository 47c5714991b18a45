#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zal::platform
{
// A folder in the temporary folder whose name carries the process that made
// it ("<kind>-<process id>-<16 hex digits>", mode 700), so that what an ended
// process left (killed, or its display gone) can be told from what a running
// one still uses. The temporary folder is TMPDIR (made with its parents when
// it is missing) or /tmp. Nothing when it cannot be made.
std::optional<juce::File> createOwnedTemporaryFolder (const juce::String& kind);

// Removes the folders of `kind` that ended processes left in the temporary
// folder: only folders (no links) of this user named exactly as above whose
// process no longer runs. A process id taken again by a new process keeps
// its folder until that process ends too. Answers how many were removed.
int removeTemporaryFoldersOfEndedProcesses (const juce::String& kind);
} // namespace zal::platform
