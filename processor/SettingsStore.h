#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// The per-user settings file: name/value pairs in a PROPERTIES document. It
// comes from outside like any other file, so it is read through the guarded
// path (regular files only, size cap, nesting and entity checks), written
// atomically to the file a link points to, and never overwritten when it
// could not be read: a damaged file is moved aside first, a file that cannot
// be read at all is left alone and nothing is written this session. It holds
// the trip key: the file and a damaged copy moved aside are made readable by
// their owner alone when they are read or moved.
class SettingsStore
{
public:
    static constexpr size_t maxFileBytes = 1024 * 1024;

    explicit SettingsStore (const juce::File& file);

    // Takes up the file's current values. A missing file reads as empty.
    // Answers false (and keeps the values in memory) when the file could
    // not be used; what was done is logged.
    bool reload();

    bool containsKey (const juce::String& key) const { return values.containsKey (key); }
    juce::String getValue (const juce::String& key, const juce::String& fallback = {}) const;
    void setValue (const juce::String& key, const juce::String& value);

    // Writes every value; false when the file is not ours to write or the write failed.
    bool save();
    bool isWritable() const { return writable; }
    const juce::File& getFile() const { return file; }

private:
    juce::File file;
    juce::StringPairArray values { false };
    bool writable = true;
};
} // namespace zal
