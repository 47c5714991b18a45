// The compact view's paging frames as a player sees them: the "<" and ">"
// page buttons of every frame, at both window sizes and in both languages.
// Pictures of every frame go to <build>/gui-images.
#include "ViewTestSupport.h"

#include "gui/editor/IphoneMainComponent.h"
#include "gui/sections/IphoneEditorFrameBase.h"

using namespace guitest;
using namespace viewtest;

namespace
{
// The text as JUCE lays it out in a text button (LookAndFeel_V2::
// drawButtonText): fitted into the button less its indents, in the font the
// button's look-and-feel gives it.
juce::GlyphArrangement buttonTextLayout (juce::TextButton& button, juce::Font& fontUsed)
{
    fontUsed = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (fontUsed.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    juce::GlyphArrangement layout;
    layout.addFittedText (fontUsed, button.getButtonText(), (float) leftIndent, (float) yIndent,
                          (float) (button.getWidth() - leftIndent - rightIndent),
                          (float) (button.getHeight() - yIndent * 2), juce::Justification::centred, 2);
    return layout;
}

juce::String textOf (juce::GlyphArrangement layout)
{
    juce::String s;
    for (int i = 0; i < layout.getNumGlyphs(); ++i)
        s += juce::String::charToString (layout.getGlyph (i).getCharacter());
    return s;
}
} // namespace

// Guards against the page buttons showing ".." (or a squeezed arrow): on
// every page of every frame each visible page button's text fits its
// button whole, unsqueezed and large enough to read.
TEST (CompactFrames, PageButtonTextsFitTheirButtons)
{
    auto processor = factoryProcessor();
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* compact = dynamic_cast<IphoneMainComponent*> (shown.editor->getCurrentView());
    ASSERT_NE (compact, nullptr);
    auto& tabs = compact->getSectionTabs();

    int checked = 0;
    for (int t = 0; t < tabs.getNumTabs(); ++t)
    {
        auto* frame = dynamic_cast<IphoneEditorFrameBase*> (tabs.getTabContentComponent (t));
        if (frame == nullptr)
            continue; // the program list
        for (int page = 0; page < frame->getNumPages(); ++page)
        {
            frame->setPage (page, false);
            for (auto* button : { &frame->getPreviousButton(), &frame->getNextButton() })
            {
                if (! button->isVisible())
                    continue;
                const auto where = tabs.getTabNames()[t] + " page " + juce::String (page) + " " + button->getButtonText();
                juce::Font font;
                auto layout = buttonTextLayout (*button, font);
                EXPECT_EQ (textOf (layout), button->getButtonText()) << where;
                EXPECT_LE (font.getStringWidthFloat (button->getButtonText()),
                           layout.getBoundingBox (0, -1, false).getWidth() + 0.01f) << where << ": squeezed";
                EXPECT_GE (font.getHeight(), 12.0f) << where;
                ++checked;
            }
        }
        frame->setPage (0, false);
    }
    EXPECT_GE (checked, 2 * (4 + 3 + 4 + 3 + 5)) << "every frame with more than one page";
    processor->setMobileEditor (false);
}

// Writes every frame at both compact sizes in both languages.
TEST (CompactFrames, PicturesOfEveryFrame)
{
    for (auto language : { juce::String ("en"), juce::String ("ja") })
    {
        auto processor = factoryProcessor();
        useLanguage (*processor, language);
        processor->setMobileEditor (true);
        for (int size : { 1, 2 })
        {
            processor->setMobileEditorSize (size);
            ShownEditor shown (*processor);
            auto* compact = dynamic_cast<IphoneMainComponent*> (shown.editor->getCurrentView());
            ASSERT_NE (compact, nullptr);
            EXPECT_EQ (shown.editor->getWidth(), 568 * size);
            auto& tabs = compact->getSectionTabs();
            for (int t = 0; t < tabs.getNumTabs(); ++t)
            {
                tabs.setCurrentTabIndex (t);
                // A middle page shows both page buttons.
                if (auto* frame = dynamic_cast<IphoneEditorFrameBase*> (tabs.getTabContentComponent (t)))
                    frame->setPage (frame->getNumPages() / 2, false);
                pumpPending();
                savePng (render (*shown.window), "compact-frame-" + juce::String (568 * size) + "-tab" + juce::String (t) + "-"
                                                     + tabs.getTabNames()[t].replace ("/", "") + "-" + language);
            }
        }
        processor->setMobileEditor (false);
        useLanguage (*processor, "en");
    }
}
