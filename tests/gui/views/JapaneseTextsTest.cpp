// Texts that stayed English beside translated neighbours in Japanese: the
// MIDI monitor's captions and JUCE's own file chooser, which asks the same
// translation table. Pictures go to <build>/gui-images.
#include "ViewTestSupport.h"

#include "gui/editor/IphoneMainComponent.h"

#include <ZalTranslations.h>

using namespace guitest;
using namespace viewtest;

namespace
{
// Every label, button text and tooltip of `root` that is still one of the
// table's English keys.
juce::StringArray untranslated (juce::Component& root)
{
    const juce::LocalisedStrings english (juce::String::fromUTF8 (ZalTranslations::English_txt, ZalTranslations::English_txtSize), false);
    const auto keys = english.getMappings().getAllKeys();
    juce::StringArray found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (! c.isVisible())
            return;
        juce::StringArray texts;
        if (auto* l = dynamic_cast<juce::Label*> (&c))
            texts.add (l->getText());
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            texts.add (b->getButtonText());
        if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (&c))
            texts.add (t->getTooltip());
        for (auto& text : texts)
            if (text.isNotEmpty() && keys.contains (text))
                found.add (text);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

// Labels of `root` showing a translated text that JUCE would cut to "..":
// wider than their room even at the narrowest squeeze.
juce::StringArray cutLabels (juce::Component& root)
{
    juce::StringArray cut;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* l = dynamic_cast<juce::Label*> (&c); l != nullptr && l->isVisible() && l->getText().isNotEmpty()
                                                      && ! l->getText().containsOnly ("/ .-_abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        {
            const float squeeze = l->getMinimumHorizontalScale() > 0.0f ? l->getMinimumHorizontalScale()
                                                                         : juce::Font::getDefaultMinimumHorizontalScaleFactor();
            const auto room = (float) l->getBorderSize().subtractedFrom (l->getLocalBounds()).getWidth();
            if (l->getFont().getStringWidthFloat (l->getText()) * squeeze >= room)
                cut.add (l->getText());
        }
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return cut;
}

juce::FileChooserDialogBox* openChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}
} // namespace

// Guards against monitor captions of either view left in English.
TEST (JapaneseTexts, MonitorCaptionsOfBothViews)
{
    auto processor = factoryProcessor();
    useLanguage (*processor, "ja");
    prepare (*processor);
    for (bool mobile : { false, true })
    {
        processor->setMobileEditor (mobile);
        ShownEditor shown (*processor);
        auto* view = shown.editor->getCurrentView();
        ASSERT_NE (view, nullptr);
        for (auto* caption : { "MIDI MONITOR", "VIBRATO", "VIB.RAW", "PITCH B." })
        {
            EXPECT_EQ (findText (*view, caption), nullptr) << caption << (mobile ? " (compact)" : " (desktop)");
            EXPECT_NE (findText (*view, TRANS (caption)), nullptr) << caption;
        }
        playNote (*processor);
        pumpUntil ([] { return false; }, 120);
        if (mobile)
            savePng (render (*shown.window), "monitor-compact-ja");
        else
            savePng (render (*view).getClippedImage ({ 1280, 860, 472, 100 }).rescaled (944, 200), "monitor-desktop-ja");
        releaseNote (*processor);
    }
    processor->setMobileEditor (false);
    useLanguage (*processor, "en");
}

// Guards against the export chooser mixing English ("Save", "New Folder",
// "file:") into a Japanese dialog, and against a translation too wide for
// the room JUCE gives it: JUCE's own chooser is drawn when the desktop
// offers no native one.
TEST (JapaneseTexts, ExportChooser)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this desktop has a native file chooser";
    auto processor = factoryProcessor (true);
    useLanguage (*processor, "ja");
    ShownEditor shown (*processor);
    auto* view = shown.editor->getCurrentView();
    ASSERT_NE (view, nullptr);

    view->saveProgramToFile();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (box = openChooser()) != nullptr && box->isShowing(); }));
    pumpPending();
    EXPECT_EQ (untranslated (*box), juce::StringArray());
    EXPECT_EQ (cutLabels (*box), juce::StringArray());
    savePng (render (*box), "export-chooser-ja");

    box->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([] { return openChooser() == nullptr || ! openChooser()->isShowing(); }));
    useLanguage (*processor, "en");
}

// Guards against captions that pass through the translation table staying
// English in Japanese: the desktop card's breath response caption (the
// compact view shows it translated), its delay tabs, and the import
// chooser's title.
TEST (JapaneseTexts, DesktopCaptionsAndImportChooser)
{
    auto processor = factoryProcessor (true);
    useLanguage (*processor, "ja");
    processor->setMobileEditor (false);
    {
        ShownEditor shown (*processor);
        auto* view = shown.editor->getCurrentView();
        ASSERT_NE (view, nullptr);
        for (auto* caption : { "BREATH\nRESPONSE", "DELAY 1", "DELAY 2" })
        {
            EXPECT_NE (TRANS (caption), juce::String (caption)) << caption;
            EXPECT_EQ (findText (*view, caption), nullptr) << caption;
            EXPECT_NE (findText (*view, TRANS (caption)), nullptr) << caption;
        }
        savePng (render (*view).getClippedImage ({ 1200, 0, 552, 120 }), "card-breath-response-ja");
        savePng (render (*view).getClippedImage ({ 560, 840, 640, 120 }), "card-effect-tabs-ja");

        processor->browseForProgramFile();
        juce::FileChooserDialogBox* box = nullptr;
        if (! juce::FileChooser::isPlatformDialogAvailable())
        {
            ASSERT_TRUE (pumpUntil ([&] { return (box = openChooser()) != nullptr && box->isShowing(); }));
            pumpPending();
            EXPECT_EQ (box->getName(), TRANS ("Select the program file to load..."));
            EXPECT_EQ (untranslated (*box), juce::StringArray());
            box->exitModalState (0);
            EXPECT_TRUE (pumpUntil ([] { return openChooser() == nullptr || ! openChooser()->isShowing(); }));
        }
    }
    useLanguage (*processor, "en");
}
