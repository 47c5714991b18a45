/*
 * Parses the two embedded translation texts with JUCE's own parser and compares the result with a
 * key list kept by hand. The bytes of each text become a juce::String, then a LocalisedStrings
 * table, whose mappings the tests read. The first test ties both languages to the list, in order;
 * the second walks the English keys and checks the text each language gives for them, so it leans
 * on the first to prove that no key is absent. Each test builds its own tables, so they can run
 * alone or in either order.
 */
#include <ZalTranslations.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
juce::String embeddedText (const char* data, int size)
{
    // The size counts bytes, not characters, and a Japanese character takes several. The text must
    // go through fromUTF8 because juce::String's constructor from a plain char pointer expects
    // ASCII and would garble it.
    return juce::String::fromUTF8 (data, size);
}

juce::String englishText() { return embeddedText (ZalTranslations::English_txt, ZalTranslations::English_txtSize); }
juce::String japaneseText() { return embeddedText (ZalTranslations::Japanese_txt, ZalTranslations::Japanese_txtSize); }

// The texts the program passes through the translation table, in file order;
// a typo on either side leaves that text untranslated on screen.
const char* const expectedKeys[] = {
    "Yes", "No", "Cancel",
    "Getting ready to play beautiful sounds...\nWe need to run this one-time setup. This might take a few minutes, please don't close the app.",
    "Select a program to overwrite and press OK.", "Overwrite", "Failed to load presets",
    "The specified file is unable to load or not an ZAL presets file.", "Unexpected Error",
    "Error happened when creating temporary file.", "Failed to save file",
    "Failed to save file. Please choose a different name and retry.", "Error",
    "Cannot upload without your name and trip key. You need to specify your name and trip key in settings to upload your patch.",
    "No data to upload.", "Cannot upload without program name.", "Upload Error", "No response from server.",
    "\nThis patch matches the following existing patch:\n",
    "What is Trip?",
    "It is a unique identifier used to identify users. This allows your uploaded sounds to be distinguished from those of others in ZAL's online services. Please make sure to note down the trip string so you don't forget it, and be careful not to share it with others.",
    "Do you want to overwrite all programs on iCloud?",
    "Select \"Yes\" to copy local to iCloud, \"No\" to copy iCloud to local, or \"Cancel\" to keep iCloud sync disabled.",
    "Write a program", "Are you sure to overwrite?", "Specify a file to save...",
    "Failed to write data to file. (Failed to move temp file)", "Failed to write data to file.",
    "Select a presets file to load...", "Confirmation", "Do you want to delete this item?", "Patch deleted",
    "The patch has been successfully deleted.", "Uploading...", "Upload your program",
    "You can upload your program only. Do you agree?", "Download Error", "Failed to delete patch",
    "Upload Successful", "The program has been uploaded successfully!",
    "Comment", "AudioUnit(v2)/VST3 plugins are not installed",
    "Do you want to install plugins?\nNote that you don't need to install those plugins if your DAW supports AUv3 plugins.",
    "Do not show this again", "Choose a file to save...", "Select the program file to load...",
    // Section pages.
    "(no choices)", "SYNC", "OUT 1", "OUT 2", "SEMI", "TUNE", "WIDTH", "PITCH", "GLIDE", "MIDI CONTROL", "TRANS",
    "BEND", "RATE", "MODE", "MINIMUM", "FREQ", "RESO", "KEY TRK", "TYPE", "STAGES", "ENABLED", "FREQUENCY",
    "RESONANCE", "MIX", "ROUTING", "LEVEL", "RETRIGGER", "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "NOTE", "WAVE",
    "MASTER", "EQ LOW", "EQ HIGH", "VOLUME", "RESPONSE", "BREATH", "EXCITER", "ENHANCER", "DELAY L", "DELAY R",
    "CHORUS", "BYPASS", "DEPTH", "PHASER", "STEREO", "FEEDBACK", "HIGH DAMP", "TIME", "LOWPASS", "HIGHPASS",
    "REVERB", "ROOM SIZE", "DELAY 1", "DELAY 2", "BREATH\nRESPONSE",
    // Program browsers.
    "Preset", "Folder", "Community", "Presets", "Move Up", "Move Down", "Search",
    // Settings pages.
    "Audio Device Settings...",
    "Tuning",
    "Background",
    "FX Bypass",
    "Chorus",
    "Phaser",
    "Delay 1",
    "Delay 2",
    "Reverb",
    "Receive MIDI Program Change",
    "Breath Control",
    "Vibrato Control",
    "Glide Control",
    "Bluetooth MIDI Setup...",
    "Save State on iCloud",
    "Restore Factory Presets",
    "Load Backup...",
    "Backup Presets...",
    "User Name:",
    "Trip Key:",
    "SETTINGS",
    "Quit App",
    "AUDIO",
    "PRESETS",
    "UI",
    "Quit",
    "Are you sure to quit from the app?",
    "Knob Mode",
    "Rotary",
    "Vertical",
    "Switch to Desktop View",
    "View Size",
    "Small",
    "Large",
    "Language",
    "Fullscreen",
    "Wi-Fi Connection",
    "* Restart is required",
    "Open Audio and MIDI Setup...",
    "Save presets on iCloud",
    "Load all programs...",
    "Backup all programs...",
    "Save programs on iCloud",
    "Switch to Mobile View",
    "AU/VST3 plugins",
    "Download",
    "Show download message at launch",
    "PLUG-INS",
    "* Restart is required to apply the setting",
    "Restore factory presets",
    "This operation resets all programs. Are you sure to proceed?",
    // The MIDI monitor.
    "MIDI MONITOR", "VIBRATO", "VIB.RAW", "PITCH B.",
    // JUCE's file chooser and text fields, which ask the same table.
    "Save", "Open", "New Folder", "file:", "Go up to parent directory", "Home folder", "Desktop",
    "File already exists", "There's already a file called: FLNM", "Are you sure you want to overwrite it?",
    "Please enter the name for the folder", "Create Folder", "Couldn't create the folder!",
    "Cut", "Copy", "Paste", "Delete", "Select All", "Undo", "Redo",
};
} // namespace

// Guards against a key missing, misspelt, out of order or wrongly escaped in either language.
TEST (Translations, BothHoldTheSameKeysInOrder)
{
    juce::StringArray expected;
    for (auto* key : expectedKeys)
        expected.add (juce::String::fromUTF8 (key));
    // The count catches a comma lost from the list, which still compiles: "SYNC" "OUT 1" would
    // join into the single key "SYNCOUT 1" and leave 185. Adding or removing a key means changing
    // this number together with the list and both texts.
    ASSERT_EQ (expected.size(), 186);

    // Passing false keeps the case of keys significant. The list holds pairs such as "CHORUS" and
    // "Chorus" or "DELAY 1" and "Delay 1", which would fall together as one key if case were
    // ignored.
    const juce::LocalisedStrings english (englishText(), false);
    const juce::LocalisedStrings japanese (japaneseText(), false);
    // The arrays are equal only with the same length and the same string at each index, so "No"
    // placed before "Yes" fails even though both are there.
    EXPECT_EQ (english.getMappings().getAllKeys(), expected);
    EXPECT_EQ (japanese.getMappings().getAllKeys(), expected);

    // Language name and country codes come from the header lines of each text, not from its key
    // pairs, so the comparisons above say nothing about them.
    EXPECT_EQ (english.getLanguageName(), "English");
    EXPECT_EQ (english.getCountryCodes(), juce::StringArray ("US"));
    EXPECT_EQ (japanese.getLanguageName(), "Japanese");
    EXPECT_EQ (japanese.getCountryCodes(), juce::StringArray ("JP"));
}

// Guards against English changing a text, and Japanese left untranslated or losing its line breaks.
TEST (Translations, EnglishIsIdentityAndJapaneseTranslatesEverything)
{
    const juce::LocalisedStrings english (englishText(), false);
    const juce::LocalisedStrings japanese (japaneseText(), false);

    // Looked up in the map rather than through translate(), which hands back the key itself when
    // there is no entry. The map gives an empty string instead, so a missing entry and an
    // untranslated one fail different checks below.
    const auto& japaneseMap = japanese.getMappings();
    // With no English keys this loop would check nothing and pass; the key list test is what fails
    // in that case.
    for (auto& key : english.getMappings().getAllKeys())
    {
        EXPECT_EQ (english.translate (key), key);
        auto translated = japaneseMap[key];
        EXPECT_TRUE (translated.isNotEmpty()) << key;
        // Holds for short labels too: an entry such as "OUT 1" needs a Japanese text that differs
        // from its key.
        EXPECT_NE (translated, key);
        // Compares whether there is a line break, not how many. The key "\nThis patch matches the
        // following existing patch:\n" needs one at both ends of its translation, which the next
        // two checks cover.
        EXPECT_EQ (translated.containsChar ('\n'), key.containsChar ('\n')) << key;
        EXPECT_EQ (translated.startsWithChar ('\n'), key.startsWithChar ('\n')) << key;
        EXPECT_EQ (translated.endsWithChar ('\n'), key.endsWithChar ('\n')) << key;
        // Parsing turns escapes such as \n and \" into the characters they stand for, so a
        // backslash still present marks one it did not recognise.
        EXPECT_FALSE (translated.containsChar ('\\')) << "unresolved escape in " << translated;
    }

    // Fixed words show that the Japanese was decoded properly; the loop above would also accept
    // garbled text, as long as it is neither empty nor equal to its key.
    EXPECT_EQ (japanese.translate ("Yes"), juce::String::fromUTF8 ("はい"));
    EXPECT_EQ (japanese.translate ("No"), juce::String::fromUTF8 ("いいえ"));
    EXPECT_EQ (japanese.translate ("Cancel"), juce::String::fromUTF8 ("キャンセル"));
}
