#pragma once

#include <juce_core/juce_core.h>

namespace zal::standalone
{
// JUCE's PropertiesFile reads the application properties file with JUCE's
// own XML parser, which hangs or crashes on a few bytes. Before it does,
// the file is read by the program's reader; one that it refuses is moved
// aside (as "ZAL3 (unreadable).settings") with the reason on the standard
// error, and the program starts with fresh settings.
void setAsideUnreadablePropertiesFile (const juce::File& file);
} // namespace zal::standalone
