#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace zaltest
{
// Writes a PNG into <build>/<folder> (a temp folder outside a build) so a person can look at it.
inline juce::File writeImageFile(const juce::Image& image, const juce::String& folder, const juce::String& name)
{
    const char* binaryDir = std::getenv("ZAL_BINARY_DIR");
    auto dir = binaryDir != nullptr ? juce::File(binaryDir).getChildFile(folder)
                                    : juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(folder);
    dir.createDirectory();
    auto file = dir.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}
} // namespace zaltest
