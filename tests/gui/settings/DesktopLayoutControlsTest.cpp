#include "SettingsTestSupport.h"

#include "gui/editor/MacCardComponent.h"
#include "gui/editor/ZalAlertComponent.h"
#include "gui/editor/IphoneMainComponent.h"
#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/IphoneUISerttingsComponent.h"
#include "gui/settings/MacSettingsComponent.h"

using namespace guitest;
using namespace settingstest;

namespace
{
MacSettingsComponent* clickSettings (ShownEditor& shown)
{
    auto* card = dynamic_cast<MacCardComponent*> (shown.editor->getDesktopView());
    if (card == nullptr)
        return nullptr;
    // The standalone program first asks about the plug-in it cannot find.
    if (shown.editor->processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        pumpUntil ([&] { return findChild<ZalAlertComponent> (*card) != nullptr; });
        if (auto* question = findChild<ZalAlertComponent> (*card))
            shown.window->click (question->getButton (2));
    }
    auto& button = card->getSettingsButton();
    shown.window->mouseMove (button, button.getLocalBounds().getCentre(), {});
    shown.window->click (button);
    pumpUntil ([&] { return shown.editor->getSettingsPage() != nullptr; });
    return dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
}

// The visible controls of `page` that `c` overlaps.
juce::String overlapped (juce::Component& page, juce::Component& c)
{
    juce::StringArray hit;
    for (auto* other : page.getChildren())
        if (other != &c && other->isVisible() && other->getBounds().intersects (c.getBounds()))
            hit.add (other->getName() + other->getBounds().toString());
    return hit.joinIntoString (", ");
}
} // namespace

// Guards against the page hiding the only way into the compact layout and
// the only way a player in a host that cannot resize plug-in windows reaches
// a smaller editor, and against those controls being drawn over others or
// their captions not fitting, in either program and language.
TEST (DesktopLayoutControls, ShownInBothProgramsOverNothingElse)
{
    for (const bool standalone : { false, true })
        for (juce::String language : { "en", "ja" })
        {
            auto processor = makeProcessor (standalone);
            useLanguage (*processor, language);
            ShownEditor shown (*processor);
            auto* page = clickSettings (shown);
            ASSERT_NE (page, nullptr);
            const auto where = juce::String (standalone ? "standalone " : "plug-in ") + language;
            for (juce::Component* c : { (juce::Component*) page->switchToMobile.get(), (juce::Component*) page->viewSize.get(),
                                        (juce::Component*) page->viewSizeBox.get() })
            {
                EXPECT_TRUE (c->isVisible() && c->isEnabled()) << where;
                EXPECT_EQ (overlapped (*page, *c), "") << where;
                EXPECT_TRUE (page->getLocalBounds().contains (c->getBounds())) << where;
            }
            auto& lf = page->getLookAndFeel();
            const auto buttonFont = lf.getTextButtonFont (*page->switchToMobile, page->switchToMobile->getHeight());
            EXPECT_LE (buttonFont.getStringWidthFloat (page->switchToMobile->getButtonText()),
                       (float) page->switchToMobile->getWidth() - 8.0f)
                << where;
            const auto labelFont = lf.getLabelFont (*page->viewSize);
            EXPECT_LE (labelFont.getStringWidthFloat (page->viewSize->getText()),
                       (float) page->viewSize->getWidth() - 6.0f)
                << where;
            if (! standalone)
                savePng (render (*shown.editor->getCurrentView()), "settings-desktop-plugin-" + language);
            useLanguage (*processor, "en");
        }
}

// Guards against "Switch to Mobile View" not reaching the compact layout,
// and against the compact layout leaving the player no way back by clicks.
TEST (DesktopLayoutControls, SwitchToMobileAndTheCompactWayBack)
{
    auto processor = makeProcessor();
    processor->setDesktopEditorSize (2);
    ShownEditor shown (*processor);
    auto* page = clickSettings (shown);
    ASSERT_NE (page, nullptr);

    shown.window->click (*page->switchToMobile);
    EXPECT_TRUE (processor->getMobileEditor());
    auto* compact = dynamic_cast<IphoneMainComponent*> (shown.editor->getCurrentView());
    ASSERT_NE (compact, nullptr);
    EXPECT_EQ (shown.editor->getMobileView(), compact);
    EXPECT_EQ (shown.editor->getWidth(), 568);
    EXPECT_EQ (shown.editor->getHeight(), 320);
    auto* constrainer = shown.editor->getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 568) << "the compact layout keeps the desktop's smallest size";
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 568.0 / 320.0);

    // The compact layout's settings, its UI tab, "Switch to Desktop View".
    shown.window->setSize (shown.editor->getWidth(), shown.editor->getHeight());
    shown.window->click (compact->getSettingsButton());
    auto* overlay = dynamic_cast<IphoneSettingsComponent*> (compact->getSettingsOverlay());
    ASSERT_NE (overlay, nullptr);
    shown.window->click (*overlay->tabs->getTabbedButtonBar().getTabButton (3));
    auto* ui = dynamic_cast<IphoneUISerttingsComponent*> (overlay->tabs->getCurrentContentComponent());
    ASSERT_NE (ui, nullptr);
    shown.window->click (*ui->switchToDesktop);
    EXPECT_FALSE (processor->getMobileEditor());
    EXPECT_EQ (shown.editor->getCurrentView(), shown.editor->getDesktopView());
    EXPECT_EQ (shown.editor->getWidth(), 1168);
    EXPECT_EQ (shown.editor->getHeight(), 640);
    EXPECT_EQ (constrainer->getMinimumWidth(), 876);
    EXPECT_EQ (constrainer->getMinimumHeight(), 480);
}

// Guards against the size box not resizing the window, not keeping the
// step, or keeping a size the window does not have.
TEST (DesktopLayoutControls, ViewSizeBoxResizesTheEditor)
{
    auto processor = makeProcessor();
    ShownEditor shown (*processor);
    auto* page = clickSettings (shown);
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->viewSizeBox->getSelectedId(), 5);
    ASSERT_TRUE (shown.window->focus (*page->viewSizeBox));

    struct Step
    {
        int id, width, height;
    };
    // Each Up chooses the next smaller step, as the player's keys do in the box.
    for (const auto& s : { Step { 4, 1401, 768 }, Step { 3, 1314, 720 }, Step { 2, 1168, 640 }, Step { 1, 876, 480 } })
    {
        shown.window->press (juce::KeyPress (juce::KeyPress::upKey));
        ASSERT_TRUE (pumpUntil ([&] { return processor->getDesktopEditorSize() == s.id; })) << "step " << s.id;
        EXPECT_EQ (page->viewSizeBox->getText(), juce::StringArray ({ "Tiny", "Small", "Medium", "Large", "Huge" })[s.id - 1]);
        EXPECT_EQ (shown.editor->getWidth(), s.width) << "step " << s.id;
        EXPECT_EQ (shown.editor->getHeight(), s.height) << "step " << s.id;
        EXPECT_EQ (processor->getEditorWidth(), s.width);
        EXPECT_FLOAT_EQ (shown.editor->getCurrentView()->getTransform().mat00, (float) (s.width / 1752.0));
    }
    shown.window->press (juce::KeyPress (juce::KeyPress::upKey));
    pumpPending();
    EXPECT_EQ (processor->getDesktopEditorSize(), 1) << "there is no step below Tiny";

    // A fresh page shows the kept step.
    shown.editor->showSettings (true);
    page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->viewSizeBox->getSelectedId(), 1);
}
