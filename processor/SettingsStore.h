#pragma once

#include "platform/AtomicFileReplace.h"
#include "processor/OutsideXml.h"

#include <juce_core/juce_core.h>

namespace zal
{
// A settings file holds name/value pairs in a PROPERTIES document as JUCE's
// PropertiesFile writes it (VALUE elements with name and val attributes), so
// every version of the program reads it. Only our reader reads it and only
// our writer writes it.

struct SettingsFileRead
{
    enum class Outcome
    {
        missing,   // no file: no values
        read,      // `values` holds the file's values
        damaged,   // the reader refused it (`problem` says why): ours to move aside
        unreadable // not a regular file we can read (`problem` says why): not ours to replace
    };
    Outcome outcome = Outcome::missing;
    juce::StringPairArray values { false };
    juce::String problem;
};

// A VALUE that holds an element (JUCE's writer puts a value that parses as
// XML there) reads as our writer's single-line text of that element, as
// JUCE reads it.
SettingsFileRead readSettingsFile (const juce::File& file, const OutsideXmlLimits& limits);

// Moves a damaged settings file (the file a link points to) aside, as
// "<name> (unreadable).<extension>" beside it; answers where it went, or
// File() when it could not be moved.
juce::File moveSettingsFileAside (const juce::File& file);

// Writes every value as the text of its val attribute. A document that
// readSettingsFile with `limits` would refuse is not written: the file on
// disk stays as it was and the result says why.
juce::Result writeSettingsFile (const juce::File& file, const juce::StringPairArray& values,
                                const OutsideXmlLimits& limits, platform::FileAccess access);

// The per-user settings file, shared by every instance of the plug-in and
// the standalone program. It comes from outside like any other file, so it
// is read through the guarded path (regular files only, size cap, nesting and
// entity checks), written atomically to the file a link points to, and never
// overwritten when it could not be read: a damaged file is moved aside first,
// a file that cannot be read at all is left alone and nothing is written this
// session. It holds the trip key: the file and a damaged copy moved aside are
// made readable by their owner alone when they are read or moved.
class SettingsStore
{
public:
    static constexpr size_t maxFileBytes = 1024 * 1024;
    static OutsideXmlLimits readLimits();

    explicit SettingsStore (const juce::File& file);

    // Takes up the file's current values. A missing file reads as empty.
    // Answers false (and keeps the values in memory) when the file could
    // not be used; what was done is logged.
    bool reload();

    bool containsKey (const juce::String& key) const { return values.containsKey (key); }
    juce::String getValue (const juce::String& key, const juce::String& fallback = {}) const;
    void setValue (const juce::String& key, const juce::String& value);

    // Writes every value; false when the file is not ours to write, when the
    // reader would refuse what it holds (the file stays as it was) or the
    // write failed. Each is logged.
    bool save();
    bool isWritable() const { return writable; }
    const juce::File& getFile() const { return file; }

private:
    juce::File file;
    juce::StringPairArray values { false };
    bool writable = true;
};
} // namespace zal
