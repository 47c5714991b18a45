/*
 * Turns PNG and font data built into the program into JUCE images and a typeface. Icons are looked
 * up in a table by two enum values, while the trash image and the routing strip are named
 * directly; both ways end in one cache helper. The typeface is kept once made, and its name is
 * read from that same object.
 */
#include "resources/art/GuiArt.h"

#include <ZalArtImages.h>
#include <ZalFonts.h>

#include <iterator>

namespace zal::art
{
namespace
{
struct Embedded
{
    const char* data;
    int size;
};

// ZAL_ART(InfoOver) gives InfoOver_png with InfoOver_pngSize, so a picture is always paired with
// its own length.
#define ZAL_ART(name) Embedded { ZalArtImages::name##_png, ZalArtImages::name##_pngSize }

// Rows in Icon order, columns in IconState order.
const Embedded iconData[7][3] = {
    { ZAL_ART(SettingsNormal), ZAL_ART(SettingsOver), ZAL_ART(SettingsPressed) },
    { ZAL_ART(ExportNormal), ZAL_ART(ExportOver), ZAL_ART(ExportPressed) },
    { ZAL_ART(ImportNormal), ZAL_ART(ImportOver), ZAL_ART(ImportPressed) },
    { ZAL_ART(WriteNormal), ZAL_ART(WriteOver), ZAL_ART(WritePressed) },
    { ZAL_ART(InfoNormal), ZAL_ART(InfoOver), ZAL_ART(InfoPressed) },
    { ZAL_ART(UploadNormal), ZAL_ART(UploadOver), ZAL_ART(UploadPressed) },
    { ZAL_ART(KeyboardNormal), ZAL_ART(KeyboardOver), ZAL_ART(KeyboardPressed) },
};

#undef ZAL_ART

// The cache finds a picture by the address of its data, which stays the same for embedded arrays.
juce::Image fromCache(const Embedded& e)
{
    return juce::ImageCache::getFromMemory(e.data, e.size);
}
} // namespace

juce::Image icon(Icon which, IconState state)
{
    const auto row = static_cast<size_t>(which);
    const auto column = static_cast<size_t>(state);
    // A value outside the enums, such as 7 for the row, gives a null image instead of a read past
    // the table.
    if (row >= std::size(iconData) || column >= std::size(iconData[0]))
        return {};
    return fromCache(iconData[row][column]);
}

juce::Image trashIcon()
{
    return fromCache({ ZalArtImages::Trash_png, ZalArtImages::Trash_pngSize });
}

juce::Image routingStrip()
{
    return fromCache({ ZalArtImages::RoutingStrip_png, ZalArtImages::RoutingStrip_pngSize });
}

juce::Typeface::Ptr defaultTypeface()
{
    // A function-local static: built once even when two editors open at once.
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        ZalFonts::Mplus1RegularSubset_otf, static_cast<size_t>(ZalFonts::Mplus1RegularSubset_otfSize));
    return face;
}

juce::String defaultTypefaceName()
{
    const auto face = defaultTypeface();
    return face != nullptr ? face->getName() : juce::String();
}
} // namespace zal::art
