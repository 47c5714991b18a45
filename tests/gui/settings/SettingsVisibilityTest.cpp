/*
 * Opens the settings pages of one editor after another and compares the captions of their visible
 * buttons and fixed labels with exact expected strings. A helper takes a single processor through
 * the desktop page, the compact page and the mobile overlay with its tabs, and hands back one
 * string for each. The first test runs it as plug-in and as standalone program. The second instead
 * clicks a toggle in a shown window and reads the program's property store after each click.
 */
#include "SettingsTestSupport.h"

#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/MacMiniSettingsComponent.h"
#include "gui/settings/MacSettingsComponent.h"

using namespace guitest;
using namespace settingstest;

namespace
{
// The captions a page shows after its set-up, in creation order.
juce::String shownOn (juce::Component& page)
{
    return visibleTexts (page).joinIntoString ("|");
}

struct Pages
{
    juce::String desktop, compact, audioTab, midiTab, presetsTab, uiTab, overlay;
};

// Walks one editor through its layouts in turn, so the order of calls matters: each string is
// taken while its page is the open one.
Pages pagesOf (bool standalone)
{
    Pages shown;
    auto processor = makeProcessor (standalone);
    // The expected captions are English, so the language is set before the editor builds its
    // pages.
    useLanguage (*processor, "en");
    auto editor = openEditor (*processor);
    editor->showSettings (true);
    shown.desktop = shownOn (*editor->getSettingsPage());
    processor->setMobileEditor (true);
    // The page is asked for again after the switch, because the compact layout shows a different
    // set of controls from the desktop one.
    editor->showSettings (true);
    shown.compact = shownOn (*editor->getSettingsPage());
    editor->showSettings (false);
    editor->getMobileView()->showSettings (true);
    auto* overlay = dynamic_cast<IphoneSettingsComponent*> (editor->getMobileView()->getSettingsOverlay());
    shown.overlay = shownOn (*overlay);
    // Tabs are read by index without being selected. This works because isVisible() reports a
    // control's own flag, whether or not its parent is on screen.
    shown.audioTab = shownOn (*overlay->tabs->getTabContentComponent (0));
    shown.midiTab = shownOn (*overlay->tabs->getTabContentComponent (1));
    shown.presetsTab = shownOn (*overlay->tabs->getTabContentComponent (2));
    shown.uiTab = shownOn (*overlay->tabs->getTabContentComponent (3));
    return shown;
}
} // namespace

// Guards against the plug-in offering what only the standalone program can
// do (device set-up, backup and restore, the plug-in download and its
// launch message, which the plug-in stores nowhere), and against the
// controls of other platforms (iCloud, Bluetooth, full screen, Wi-Fi, the
// compact pages' "View Size" caption) showing on either; the desktop page
// keeps its layout switch and size box in both.
TEST (SettingsVisibility, ControlsShownPerProgram)
{
    const auto plugin = pagesOf (false);
    // The whole string must match, so a new, missing, renamed or reordered control fails here.
    // Editable labels are skipped, which keeps the stored user name and trip key out, and a
    // visible button without text would show up as "||".
    EXPECT_EQ (plugin.desktop, "SETTINGS|X|Knob Mode|Rotary|Vertical|Receive MIDI Program Change|Breath Control|"
                               "Restore Factory Presets|View Size|Switch to Mobile View|Hz|Tuning|Vibrato Control|"
                               "Glide Control|Chorus|Phaser|Delay 1|Delay 2|Reverb|FX Bypass|User Name:|Trip Key:|?|Language|PRESETS|MIDI|AUDIO|UI|"
                               "PLUG-INS|* Restart is required to apply the setting");
    EXPECT_EQ (plugin.compact, "X|SETTINGS|Knob Mode|Rotary|Vertical|Receive MIDI Program Change|Breath Control|"
                               "Restore Factory Presets|Switch to Desktop View|View Size|Small|Large|Hz|Tuning|"
                               "Vibrato Control|Glide Control|User Name:|Trip Key:|?");
    // Only direct children are listed, so the tabs' controls don't appear in the overlay's own
    // string.
    EXPECT_EQ (plugin.overlay, "X|SETTINGS");
    EXPECT_EQ (plugin.audioTab, "Hz|Tuning|Background|FX Bypass|Chorus|Phaser|Delay 1|Delay 2|Reverb");
    EXPECT_EQ (plugin.midiTab, "Receive MIDI Program Change|Breath Control|Vibrato Control|Glide Control");
    EXPECT_EQ (plugin.presetsTab, "Restore Factory Presets|User Name:|Trip Key:|?");
    EXPECT_EQ (plugin.uiTab, "Knob Mode|Rotary|Vertical|Switch to Desktop View|Small|Large|Language|"
                             "* Restart is required");

    const auto standalone = pagesOf (true);
    // Six captions more than the plug-in's desktop page: the device set-up button, load and
    // backup, and the three about the plug-in download. The compact page gains only the first
    // three.
    EXPECT_EQ (standalone.desktop, "SETTINGS|X|Open Audio and MIDI Setup...|Knob Mode|Rotary|Vertical|"
                                   "Receive MIDI Program Change|Breath Control|Restore Factory Presets|"
                                   "Load all programs...|Backup all programs...|View Size|Switch to Mobile View|Hz|Tuning|"
                                   "Vibrato Control|Glide Control|"
                                   "Chorus|Phaser|Delay 1|Delay 2|Reverb|FX Bypass|User Name:|Trip Key:|?|Language|"
                                   "AU/VST3 plugins|Download|Show download message at launch|PRESETS|MIDI|AUDIO|UI|"
                                   "PLUG-INS|* Restart is required to apply the setting");
    EXPECT_EQ (standalone.compact, "X|SETTINGS|Open Audio and MIDI Setup...|Knob Mode|Rotary|Vertical|"
                                   "Receive MIDI Program Change|Breath Control|Restore Factory Presets|"
                                   "Load all programs...|Backup all programs...|Switch to Desktop View|View Size|Small|"
                                   "Large|Hz|Tuning|Vibrato Control|Glide Control|User Name:|Trip Key:|?");
    EXPECT_EQ (standalone.audioTab, "Audio Device Settings...|Hz|Tuning|Background|FX Bypass|Chorus|Phaser|Delay 1|"
                                    "Delay 2|Reverb");
    // The mobile tab words its two backup buttons differently from the desktop and compact pages.
    EXPECT_EQ (standalone.presetsTab, "Restore Factory Presets|Load Backup...|Backup Presets...|User Name:|Trip Key:|?");
}

// Guards against the download-message toggle not showing the stored answer
// or not storing a click, in the standalone program.
TEST (SettingsVisibility, DownloadMessageToggleUsesTheProgramProperties)
{
    StandaloneProperties properties ("SettingsPageTest");
    auto& settings = *properties.settings;
    // Stored before the editor exists, so the toggle has an answer to pick up when its page is
    // built.
    settings.setValue ("PluginDownloadWarning", false);
    {
        // The inner block destroys the editor and processor before the properties they use.
        auto processor = makeProcessor (true);
        ShownEditor shown (*processor);
        shown.editor->showSettings (true);
        auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
        ASSERT_NE (page, nullptr);
        EXPECT_FALSE (page->downloadWarningToggle->getToggleState());
        shown.window->click (*page->downloadWarningToggle);
        // The fallback is the opposite of the expected value, here and after the second click, so
        // a missing entry fails instead of passing by default.
        EXPECT_TRUE (settings.getBoolValue ("PluginDownloadWarning", false));
        // getBoolValue answers from memory, so the file is read too. Only the property's name is
        // looked for there, not its value.
        EXPECT_TRUE (settings.getFile().loadFileAsString().contains ("PluginDownloadWarning"));
        shown.window->click (*page->downloadWarningToggle);
        EXPECT_FALSE (settings.getBoolValue ("PluginDownloadWarning", true));
    }
}
