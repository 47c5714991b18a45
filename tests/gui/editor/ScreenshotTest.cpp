/*
 * Renders the editor's view, its info panel and an alert once per language and saves each as a
 * PNG. Two of those shots are also measured: pixels that differ from the flat background count as
 * ink, so a text that draws nothing fails. The language has to be set before the editor opens and
 * before the alert's texts are looked up.
 */
#include "../GuiFixture.h"

#include "gui/editor/MacInfoComponent.h"
#include "gui/editor/ZalAlertComponent.h"

using namespace guitest;

namespace
{
// Counts pixels of the panel colour that glyph strokes replaced: text that
// draws as glyphs (not nothing) changes a fair share of its area.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int ink = 0;
    // Right and bottom edges are exclusive, so neighbouring areas would share no pixel.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! near (image.getPixelAt (x, y), background, 24))
                ++ink;
    return ink;
}
} // namespace

// Writes the editor's first view, the info panel and the install question in
// English and Japanese; guards against Japanese texts drawing nothing.
TEST (EditorScreenshots, ViewInfoAndAlertInBothLanguages)
{
    for (auto language : { juce::String ("en"), juce::String ("ja") })
    {
        // A new processor for each language keeps the Japanese program name out of the other pass.
        auto processor = makeProcessor();
        useLanguage (*processor, language);
        if (language == "ja")
            processor->setCurrentProgramName (juce::String::fromUTF8 ("夕暮れのサックス 2"));
        processor->setProgramComment (language == "ja" ? juce::String::fromUTF8 ("やわらかい息づかいのリード") : "A soft, breathy lead");

        ShownEditor shown (*processor);
        auto* editor = shown.editor;
        ASSERT_NE (editor, nullptr);
        auto* view = editor->getCurrentView();
        savePng (*view, "editor-view-" + language);

        editor->showInfo (true);
        auto* panel = editor->getInfoPanel();
        ASSERT_NE (panel, nullptr);
        auto shot = render (*view);
        savePng (shot, "info-panel-" + language);
        const auto title = panel->getTitleLabel().getBounds();
        // The label's bounds are relative to its parent but index the view's image, so they fit
        // only while that parent sits at the view's top left corner.
        EXPECT_GT (inkIn (shot, title.withWidth (200), juce::Colour (0xff323e44)), 150) << language;
        editor->showInfo (false);

        auto* alert = ZalAlertComponent::show (view, TRANS ("AudioUnit(v2)/VST3 plugins are not installed"),
                                               TRANS ("Do you want to install plugins?\nNote that you don't need to install those plugins "
                                                      "if your DAW supports AUv3 plugins."),
                                               TRANS ("Do not show this again"), {});
        ASSERT_NE (alert, nullptr);
        pumpPending();
        shot = render (*view);
        savePng (shot, "alert-" + language);
        const auto yes = alert->getButton (1).getBounds();
        EXPECT_EQ (alert->getButton (1).getButtonText(), language == "ja" ? juce::String::fromUTF8 ("はい") : juce::String ("Yes"));
        // Trimming keeps the button's border out of the count: a 120 x 30 button would leave 60 x
        // 22.
        EXPECT_GT (inkIn (shot, yes.reduced (30, 4), juce::Colour (0xff3c69aa)), 20) << "the button's text drew as glyphs";
        alert->finish (2);
        // TRANS reads process-wide mappings, so English is put back for whatever runs next.
        useLanguage (*processor, "en");
    }
}
