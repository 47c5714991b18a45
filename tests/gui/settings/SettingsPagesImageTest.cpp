#include "SettingsTestSupport.h"

#include "gui/settings/IphoneSettingsComponent.h"

using namespace guitest;
using namespace settingstest;

namespace
{
// True when no visible child of `page` reaches outside it.
juce::String clippedChildren (juce::Component& page)
{
    juce::StringArray clipped;
    for (auto* c : page.getChildren())
        if (c->isVisible() && ! page.getLocalBounds().contains (c->getBounds()))
            clipped.add (c->getName() + " " + c->getBounds().toString());
    return clipped.joinIntoString (", ");
}
} // namespace

// Writes the settings pages in both languages for a person to look at, and
// guards against a control placed outside its page or a page not covering
// the part of the view it should.
TEST (SettingsPagesImage, EveryPageInEnglishAndJapanese)
{
    for (juce::String language : { "en", "ja" })
    {
        auto processor = makeProcessor (true);
        useLanguage (*processor, language);
        processor->setTripKey ("secret");
        processor->setUserName (language == "ja" ? juce::String::fromUTF8 ("山田") : "Ann");
        ShownEditor shown (*processor);
        auto* view = shown.editor->getCurrentView();
        shown.editor->showSettings (true);
        auto* page = shown.editor->getSettingsPage();
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (clippedChildren (*page), "");
        const auto desktop = render (*view);
        savePng (desktop, "settings-desktop-" + language);
        // The page covers 1752 x 888 of the view, below it the view shows.
        EXPECT_TRUE (near (desktop.getPixelAt (1700, 880), juce::Colour (0xff323e44)));
        EXPECT_FALSE (near (desktop.getPixelAt (1700, 900), juce::Colour (0xff323e44)));

        processor->setMobileEditor (true);
        shown.window->setSize (shown.editor->getWidth(), shown.editor->getHeight());
        shown.editor->showSettings (true);
        view = shown.editor->getCurrentView();
        EXPECT_EQ (clippedChildren (*shown.editor->getSettingsPage()), "");
        savePng (render (*view), "settings-compact-" + language);
        shown.editor->showSettings (false);

        auto* mobile = shown.editor->getMobileView();
        mobile->showSettings (true);
        auto* overlay = dynamic_cast<IphoneSettingsComponent*> (mobile->getSettingsOverlay());
        ASSERT_NE (overlay, nullptr);
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 568, 175));
        const char* names[] = { "audio", "midi", "presets", "ui" };
        for (int tab = 0; tab < 4; ++tab)
        {
            overlay->tabs->setCurrentTabIndex (tab);
            auto* content = overlay->tabs->getTabContentComponent (tab);
            EXPECT_EQ (content->getWidth(), 568);
            EXPECT_EQ (clippedChildren (*content), "");
            savePng (render (*mobile), juce::String ("settings-mobile-") + names[tab] + "-" + language);
        }
        useLanguage (*processor, "en");
        processor->setTripKey ({});
        processor->setUserName ({});
    }
}
