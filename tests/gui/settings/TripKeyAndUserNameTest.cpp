#include "SettingsTestSupport.h"

#include "addons/widgets/KdScreenKeyboard.h"
#include "gui/settings/IphonePresetsSettingsComponent.h"
#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/MacSettingsComponent.h"

using namespace guitest;
using namespace settingstest;

namespace
{
// The settings file is shared with every later test of this program.
struct ForgetUser
{
    explicit ForgetUser (ZalAudioProcessor& p) : processor (p) {}
    ~ForgetUser()
    {
        processor.setTripKey ({});
        processor.setUserName ({});
    }
    ZalAudioProcessor& processor;
};

const juce::String mask ("********");

juce::String storedSetting (const juce::String& key)
{
    auto xml = juce::parseXML (ZalAudioProcessor::getSettingsFileLocation());
    if (xml != nullptr)
        for (auto* v : xml->getChildIterator())
            if (v->getStringAttribute ("name") == key)
                return v->getStringAttribute ("val");
    return "(none)";
}

// Opens the label's editor with a click, replaces its text and ends the edit with `key`.
void editLabel (TestWindow& window, juce::Label& label, const juce::String& text, const juce::KeyPress& key)
{
    window.waitOutDoubleClick();
    window.click (label);
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "a click opens the editor";
    ASSERT_TRUE (window.focus (*editor));
    editor->selectAll();
    if (text.isEmpty())
        window.press (juce::KeyPress (juce::KeyPress::deleteKey));
    else
        window.typeText (text);
    window.press (key);
    // The editor hands Return and Escape on through a posted message.
    pumpPending();
}
} // namespace

// Guards against the trip key field storing its own mask as the key, showing
// the mask while the user edits, storing a cancelled edit, or showing the
// mask for a key the user cleared.
TEST (TripKeyAndUserName, DesktopTripKeyLabelStoresOnlyWhatWasConfirmed)
{
    auto processor = makeProcessor();
    ForgetUser forget (*processor);
    processor->setTripKey ("secret");
    ShownEditor shown (*processor);
    shown.editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    auto& label = *page->tripKeyLabel;
    EXPECT_EQ (label.getText(), mask);

    // Opening the editor shows the real key; leaving it unchanged keeps it.
    shown.window->waitOutDoubleClick();
    shown.window->click (label);
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "secret");
    shown.window->press (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPending();
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (processor->tripKey, "secret");
    EXPECT_EQ (label.getText(), mask);

    struct Case { const char* typed; juce::KeyPress key; const char* stored; juce::String shows; };
    const Case cases[] = {
        { "newkey", juce::KeyPress (juce::KeyPress::returnKey), "newkey", mask },
        { "ignored", juce::KeyPress (juce::KeyPress::escapeKey), "newkey", mask },
        { "  ", juce::KeyPress (juce::KeyPress::returnKey), "", mask }, // blanks: trimmed away, typed text not empty
        { " other ", juce::KeyPress (juce::KeyPress::returnKey), "other", mask },
        { "", juce::KeyPress (juce::KeyPress::returnKey), "", "" },
        { "x", juce::KeyPress (juce::KeyPress::escapeKey), "", "" },
    };
    for (const auto& c : cases)
    {
        editLabel (*shown.window, label, c.typed, c.key);
        EXPECT_EQ (processor->tripKey, c.stored) << "typed '" << c.typed << "'";
        EXPECT_EQ (storedSetting ("TripKey"), c.stored) << "typed '" << c.typed << "'";
        EXPECT_EQ (label.getText(), c.shows) << "typed '" << c.typed << "'";
        EXPECT_NE (processor->tripKey, mask);
    }

    // Leaving the editor by clicking elsewhere confirms it.
    editLabel (*shown.window, label, "clicked", juce::KeyPress());
    shown.window->click (*page->userNameCaption);
    pumpPending();
    EXPECT_EQ (processor->tripKey, "clicked");
    EXPECT_EQ (label.getText(), mask);
}

// Guards against the user name not being stored on confirmation, or a
// cancelled edit being stored.
TEST (TripKeyAndUserName, DesktopUserNameLabel)
{
    auto processor = makeProcessor();
    ForgetUser forget (*processor);
    processor->setUserName ("Ann");
    ShownEditor shown (*processor);
    shown.editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->userNameLabel->getText(), "Ann");
    editLabel (*shown.window, *page->userNameLabel, "Bob", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor->userName, "Bob");
    EXPECT_EQ (storedSetting ("UserName"), "Bob");
    editLabel (*shown.window, *page->userNameLabel, "Eve", juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (processor->userName, "Bob");
    EXPECT_EQ (page->userNameLabel->getText(), "Bob");
}

// Guards against the mobile fields storing while typing, storing the mask,
// or showing the mask for an empty key; the on-screen keyboard must span the
// compact view.
TEST (TripKeyAndUserName, MobileFieldsStoreWhenLeft)
{
    auto processor = makeProcessor();
    ForgetUser forget (*processor);
    processor->setTripKey ("secret");
    processor->setUserName ("Ann");
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* view = shown.editor->getMobileView();
    ASSERT_NE (view, nullptr);
    view->showSettings (true);
    auto* overlay = dynamic_cast<IphoneSettingsComponent*> (view->getSettingsOverlay());
    ASSERT_NE (overlay, nullptr);
    overlay->tabs->setCurrentTabIndex (2);
    auto* tab = dynamic_cast<IphonePresetsSettingsComponent*> (overlay->tabs->getTabContentComponent (2));
    ASSERT_NE (tab, nullptr);
    auto& name = *tab->userNameField;
    auto& trip = *tab->tripKeyField;
    EXPECT_EQ (name.getText(), "Ann");
    EXPECT_EQ (trip.getText(), mask);

    ASSERT_TRUE (shown.window->focus (name));
    ASSERT_NE (name.getScreenKeyboard(), nullptr);
    EXPECT_EQ (name.getScreenKeyboard()->getParentComponent(), view);
    name.selectAll();
    shown.window->typeText ("Zed");
    EXPECT_EQ (processor->userName, "Ann") << "not while typing";
    shown.window->press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor->userName, "Zed");
    EXPECT_EQ (storedSetting ("UserName"), "Zed");

    // Focus shows the real key; leaving without a change stores it again.
    ASSERT_TRUE (shown.window->focus (trip));
    EXPECT_EQ (trip.getText(), "secret");
    shown.window->press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor->tripKey, "secret");
    EXPECT_EQ (trip.getText(), mask);

    ASSERT_TRUE (shown.window->focus (trip));
    trip.selectAll();
    shown.window->press (juce::KeyPress (juce::KeyPress::deleteKey));
    shown.window->press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (processor->tripKey, "");
    EXPECT_EQ (trip.getText(), "") << "an empty key shows no mask";
    EXPECT_EQ (storedSetting ("TripKey"), "");
}
