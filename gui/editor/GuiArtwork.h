#pragma once

// The editor's images and typeface come from the generated artwork library.
// Included without a __has_include test: ccache does not record a header that
// was missing when an object was cached, so such a test could keep serving an
// object built without the artwork (and with JUCE's typeface, which has no
// Japanese glyphs) after the artwork arrived.
#include "resources/art/GuiArt.h"
