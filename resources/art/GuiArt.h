// The editor's embedded artwork and typeface.
//
// Icons are 128 x 128 with transparency, meant to be drawn scaled down into
// image buttons (24 x 24 on the compact view, 40 x 40 on the desktop view);
// the routing strip is three 704 x 224 frames stacked top to bottom (serial,
// parallel 1, parallel 2), drawn half size by the routing page's LED.
// Images come from juce::ImageCache: while any view holds one, asking again
// returns the same decoded image. Call these on the message thread.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zal::art
{
enum class Icon
{
    settings,
    exportProgram,
    importProgram,
    write,
    info,
    upload,
    keyboard
};

enum class IconState
{
    normal,
    over,
    pressed
};

juce::Image icon(Icon, IconState);
juce::Image trashIcon();
juce::Image routingStrip();

// Latin, kana, the common kanji and every character of the translations.
// Created on first use (safe from any thread); like every JUCE typeface it
// loads glyphs lazily, so draw with it from one thread at a time.
juce::Typeface::Ptr defaultTypeface();
juce::String defaultTypefaceName();
} // namespace zal::art
