/*
 * Reads the settings file with the program's own size-limited XML reader and renames it unless its
 * root element is PROPERTIES, so it has to run before JUCE opens that file.
 */
#include "standalone/PropertiesFileCheck.h"

#include "processor/OutsideXml.h"

#include <iostream>

namespace zal::standalone
{
void setAsideUnreadablePropertiesFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    // The saved plug-in state sits in it in Base64: room for the largest state.
    OutsideXmlLimits limits;
    // Base64 writes 4 characters for every 3 bytes: a state limit of 3,000,000 bytes gives
    // 4,000,000, plus 1,048,576 for the other settings.
    limits.maxBytes = maxStateChunkBytes / 3 * 4 + 1024 * 1024;
    const auto read = parseOutsideXml (file, limits);
    if (read.element != nullptr && read.element->hasTagName ("PROPERTIES"))
        return;

    const auto why = read.element == nullptr ? read.error : "not a settings document";
    // The name is one not yet taken, so a file set aside earlier is not overwritten.
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable)")
                           .withFileExtension (file.getFileExtension())
                           .getNonexistentSibling (false);
    if (file.moveFileTo (aside))
        std::cerr << "ZAL3: settings " << file.getFullPathName() << " not used (" << why << "): moved aside to "
                  << aside.getFullPathName() << std::endl;
    else
        std::cerr << "ZAL3: settings " << file.getFullPathName() << " not used (" << why
                  << ") and could not be moved aside" << std::endl;
}
} // namespace zal::standalone
