#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// Replaces the whole content of a file so that any reader - another instance,
// or this program after a crash - sees either the complete old file or the
// complete new one, never a mix.
//
// Writes a temporary file in the target's folder, checks every write, flushes
// it to the disk and closes it, then renames it over the target. On any
// failure the temporary file is removed, the target is left exactly as it
// was, and the result says what went wrong. A symbolic link as target keeps
// being a link: the file it points to is replaced. An existing target's
// permission bits carry over to the new file, unless it is written for its
// owner only: a file that holds a secret is readable by its owner alone from
// the moment it exists, whatever the old file allowed. The target's folder
// must exist.
enum class FileAccess
{
    asBefore,
    ownerOnly
};
juce::Result replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes,
                                    FileAccess access = FileAccess::asBefore);
juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& data);

// Removes the temporary files a write of target left behind when the process
// was killed during it: only ours (named as above) and only those not written
// to for olderThanMs, so a write in progress elsewhere keeps its file.
// Answers how many were removed.
int removeStaleTemporaryFiles (const juce::File& target, juce::int64 olderThanMs = 60000);
} // namespace zal::platform
