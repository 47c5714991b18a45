#include "resources/art/GuiArt.h"

#include "ArtTestSupport.h"

#include <ZalTranslations.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const juce::String latinLine = juce::CharPointer_UTF8("ZAL3 Breath Lead 042 \xe2\x80\x94 \xc3\xa9t\xc3\xa9 (A=440Hz) +12dB ~ [1/16.]");
const juce::String yes = juce::CharPointer_UTF8("\xe3\x81\xaf\xe3\x81\x84"); // "Yes"
// A program name in Japanese: "Evening sax, soft breath No.2".
const juce::String japaneseName =
    juce::CharPointer_UTF8("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c\xe3\x81\xae\xe3\x82\xb5\xe3\x83\x83\xe3\x82\xaf"
                           "\xe3\x82\xb9 \xe6\x9f\x94\xe3\x82\x89\xe3\x81\x8b\xe3\x81\xaa\xe6\x81\xaf"
                           " No.2");

// Both sides of the translation table: the English texts and their Japanese.
juce::StringArray translationTexts()
{
    const auto text = juce::String::fromUTF8(ZalTranslations::Japanese_txt, ZalTranslations::Japanese_txtSize);
    const juce::LocalisedStrings strings(text, false);
    juce::StringArray values;
    const auto& mappings = strings.getMappings();
    values.addArray(mappings.getAllKeys()); // the English texts
    values.addArray(mappings.getAllValues());
    return values;
}

// Every text the test draws: Latin, "Yes", a Japanese program name and every
// text of the translation table in both languages.
juce::StringArray sampleTexts()
{
    juce::StringArray texts { latinLine, yes, japaneseName };
    texts.addArray(translationTexts());
    return texts;
}

// The outline JUCE gives a character the typeface lacks: FreeType hands it
// glyph 0, the missing-glyph box, and JUCE 7 draws that box.
juce::Path missingGlyphOutline(juce::Typeface& face)
{
    const juce::juce_wchar absent = 0xAC00; // a Hangul syllable: not in the subset
    juce::Path box;
    face.getOutlineForGlyph((int) absent, box);
    return box;
}
} // namespace

// The editor installs one typeface for every view of every instance: it
// must load from the embedded data and be the same object each time, even
// when first asked for from several threads at once.
TEST(GuiArtTypeface, LoadsOnceAndIsShared)
{
    std::vector<juce::Typeface*> seen(4, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (! go.load())
                std::this_thread::yield();
            seen[i] = zal::art::defaultTypeface().get();
        });
    go = true;
    for (auto& t : threads)
        t.join();

    ASSERT_NE(seen[0], nullptr);
    for (auto* face : seen)
        EXPECT_EQ(face, seen[0]);
    EXPECT_EQ(zal::art::defaultTypeface().get(), seen[0]);
    EXPECT_EQ(zal::art::defaultTypefaceName(), seen[0]->getName());
    EXPECT_FALSE(zal::art::defaultTypefaceName().isEmpty());
}

// JUCE 7 draws no fallback glyphs: a character missing from the typeface is
// drawn as a box. Every character of our Latin sample, "Yes", a Japanese
// program name and every text of the translation table must have an outline
// of its own. A translation that adds a kanji outside the subset fails here:
// run tools/font_subset/make_font_subset.py again.
TEST(GuiArtTypeface, DrawsEveryCharacterOfOurTextsAsItsOwnGlyph)
{
    const auto face = zal::art::defaultTypeface();
    ASSERT_NE(face, nullptr);
    const auto box = missingGlyphOutline(*face);
    ASSERT_FALSE(box.isEmpty()) << "the reference missing-glyph box";

    juce::String missing;
    for (const auto& text : sampleTexts())
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions(text, glyphs, offsets);
        ASSERT_EQ(glyphs.size(), text.length());
        for (int i = 0; i < glyphs.size(); ++i)
        {
            const auto c = text[i];
            if (juce::CharacterFunctions::isWhitespace(c))
                continue;
            juce::Path outline;
            face->getOutlineForGlyph(glyphs[i], outline);
            if (outline.isEmpty() || outline == box)
                missing << juce::String::charToString(c) << " (U+" << juce::String::toHexString((int) c).toUpperCase()
                        << ") ";
            EXPECT_GT(offsets[i + 1], offsets[i]) << "no advance for U+" << juce::String::toHexString((int) c);
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "drawn as boxes: " << missing;

    // Kana and kanji are distinct shapes, not one shared stand-in.
    auto outlineOf = [&](juce::juce_wchar c) {
        juce::Path p;
        face->getOutlineForGlyph((int) c, p);
        return p;
    };
    EXPECT_FALSE(outlineOf(0x306F) == outlineOf(0x3044)); // ha, i
    EXPECT_FALSE(outlineOf(0x5915) == outlineOf(0x606F)); // two kanji of the name
}

// Renders the sample texts with the embedded typeface into
// <build>/art-images/JapaneseText.png for a person to look at, and checks
// that "Yes" leaves ink of the size a glyph would.
TEST(GuiArtTypeface, RendersTheSampleTextsIntoAPicture)
{
    const auto face = zal::art::defaultTypeface();
    ASSERT_NE(face, nullptr);

    juce::StringArray lines;
    for (const auto& text : sampleTexts())
        lines.addLines(text);
    lines.removeEmptyStrings();

    // Long lines wrap (at spaces, else between characters), as in the panels.
    const juce::Font font = juce::Font(face).withHeight(20.0f);
    juce::GlyphArrangement text;
    float y = 8.0f + font.getAscent();
    for (const auto& line : lines)
    {
        juce::GlyphArrangement one;
        one.addJustifiedText(font, line, 8.0f, y, 1180.0f, juce::Justification::left);
        y = one.getBoundingBox(0, -1, true).getBottom() + 6.0f + font.getAscent();
        text.addGlyphArrangement(one);
    }
    juce::Image image(juce::Image::ARGB, 1200, (int) (y - font.getAscent()) + 8, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff323e44));
        g.setColour(juce::Colours::white);
        text.draw(g);
    }
    EXPECT_TRUE(zaltest::saveArtPng(image, "JapaneseText").existsAsFile());

    // "Yes" alone, large: ink in each half (two glyphs), not a blank.
    juce::Image word(juce::Image::ARGB, 120, 60, true);
    {
        juce::Graphics g(word);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(face).withHeight(48.0f));
        g.drawText(yes, word.getBounds(), juce::Justification::centredLeft, false);
    }
    const float width = juce::Font(face).withHeight(48.0f).getStringWidthFloat(yes);
    ASSERT_GT(width, 60.0f);
    const int half = (int) (width / 2);
    EXPECT_GT(zaltest::opaquePixels(word, { 0, 0, half, 60 }), 60);
    EXPECT_GT(zaltest::opaquePixels(word, { half, 0, (int) width - half, 60 }), 60);
}

// JUCE sizes a font by ascent plus descent. The views' font heights were
// chosen for an ordinary sans-serif, whose capitals fill about 0.6 of that
// height; the typeface's original metrics (1.45 em) would shrink every text
// by a quarter, and Japanese at height 15 would be barely readable.
TEST(GuiArtTypeface, CapitalsAndKanjiFillTheUsualShareOfTheFontHeight)
{
    const auto face = zal::art::defaultTypeface();
    ASSERT_NE(face, nullptr);
    auto heightOf = [&](juce::juce_wchar c) {
        juce::Path p;
        face->getOutlineForGlyph((int) c, p);
        return p.getBounds().getHeight();
    };
    EXPECT_NEAR(heightOf('H'), 0.6f, 0.05f);
    EXPECT_GT(heightOf(0x6f22), 0.7f); // a kanji
    EXPECT_NEAR(face->getAscent() + face->getDescent(), 1.0f, 1.0e-4f);
    EXPECT_NEAR(face->getAscent(), 950.0f / 1200.0f, 0.01f);
}
