/*
 * Helpers for tests of drawn images: one saves a picture for viewing, the others read pixels
 * through read-only bitmap access to compare two images or count the opaque pixels in an area.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>
#include "support/ImageOutput.h"

#include <cstdlib>

namespace zaltest
{
// Writes a PNG into <build>/art-images so a person can look at it.
inline juce::File saveArtPng(const juce::Image& image, const juce::String& name)
{
    return writeImageFile(image, "art-images", name);
}

inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Must come before the loops, which read both images at coordinates taken from the first one's
    // size.
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                return false;
    return true;
}

// Pixels whose alpha is above `alpha`.
inline int opaquePixels(const juce::Image& image, juce::Rectangle<int> area, int alpha = 128)
{
    const juce::Image::BitmapData d(image, juce::Image::BitmapData::readOnly);
    int n = 0;
    // The area is not clipped, so it must lie within the image. The comparison is strict: by
    // default alpha 128 is not counted and 129 is.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += d.getPixelColour(x, y).getAlpha() > alpha ? 1 : 0;
    return n;
}
} // namespace zaltest
