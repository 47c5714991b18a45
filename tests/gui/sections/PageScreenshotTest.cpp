// A picture of every page in English and Japanese, under
// <build>/gui-images/section-*.png: look at them after a change to a page.
#include "SectionPages.h"

#include "gui/editor/ZalLookAndFeel.h"

using namespace sectiontest;

namespace
{
// Pixels bright enough to be text or a control's outline on the dark page.
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f ? 1 : 0;
    return n;
}
} // namespace

// Guards against a page that draws nothing, draws outside its background, or
// loses its title in either language.
TEST (PageScreenshots, EveryPageInBothLanguages)
{
    ZalLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    auto processor = guitest::makeProcessor();
    processor->setCurrentProgram (0);

    for (auto* language : { "en", "ja" })
    {
        guitest::useLanguage (*processor, language);
        for (auto* name : { "osc1", "osc4", "pitch", "filter1", "filter3", "routing", "amp", "eg1", "lfo", "mod12",
                            "master", "exciter", "phaser", "chorus", "delay2", "reverb" })
        {
            SCOPED_TRACE (std::string (name) + " " + language);
            ShownPage shown (*processor, page (name));
            guitest::pumpPending();
            const auto image = guitest::render (*shown.page);
            guitest::savePng (image, juce::String ("section-") + name + "-" + language);
            ASSERT_EQ (image.getWidth(), 568);
            ASSERT_EQ (image.getHeight(), 143);
            EXPECT_EQ (image.getPixelAt (566, 141), juce::Colour (0xff323e44));
            EXPECT_GT (brightPixels (image, { 0, 0, 568, 40 }), 40) << "no title or switch drawn";
            EXPECT_GT (brightPixels (image, { 0, 40, 568, 103 }), 200) << "no captions or knobs drawn";
        }
    }
    guitest::useLanguage (*processor, "en");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
