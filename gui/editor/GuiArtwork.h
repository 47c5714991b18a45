#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's images and typeface come from the generated artwork library;
// a build without it draws with empty images and JUCE's own typeface.
#if __has_include("resources/art/GuiArt.h")
 #include "resources/art/GuiArt.h"
 #define ZAL_HAS_GUI_ART 1
#else
 #define ZAL_HAS_GUI_ART 0
namespace zal::art
{
enum class Icon { settings, exportProgram, importProgram, write, info, upload, keyboard };
enum class IconState { normal, over, pressed };
inline juce::Image icon (Icon, IconState) { return {}; }
inline juce::Image trashIcon() { return {}; }
inline juce::Image routingStrip() { return {}; }
inline juce::Typeface::Ptr defaultTypeface() { return nullptr; }
inline juce::String defaultTypefaceName() { return {}; }
} // namespace zal::art
#endif
