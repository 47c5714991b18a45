#include "ProcessorFixture.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
juce::PropertiesFile::Options testAppOptions (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ZAL3AppSettingsTest";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}
} // namespace

// Guards against the plug-in pretending to own application settings: without
// a standalone application nothing may be read from or written to any file.
TEST (AppSettings, PluginHasNoApplicationSettings)
{
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    auto& processor = zaltest::firstProcessor();
    EXPECT_FALSE (processor.isStandaloneHolderPresent());
    EXPECT_EQ (processor.getAppUserSettings(), nullptr);
    EXPECT_TRUE (processor.getAppSettingBool ("PluginDownloadWarning"));
    EXPECT_FALSE (processor.setAppSetting ("PluginDownloadWarning", false));
}

// Guards against a setting that is only kept in memory (lost when the
// standalone program is killed) and against stale access after the
// application let its settings go.
TEST (AppSettings, StandaloneSettingsAreSavedAndReleased)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    {
        juce::ApplicationProperties app;
        app.setStorageParameters (testAppOptions (folder.getFile()));
        ZalAudioProcessor::setStandaloneAppProperties (&app);

        auto& processor = zaltest::firstProcessor();
        EXPECT_TRUE (processor.isStandaloneHolderPresent());
        ASSERT_NE (processor.getAppUserSettings(), nullptr);
        EXPECT_TRUE (processor.getAppSettingBool ("PluginDownloadWarning")); // missing reads as true
        EXPECT_TRUE (processor.setAppSetting ("PluginDownloadWarning", false));
        EXPECT_FALSE (processor.getAppSettingBool ("PluginDownloadWarning"));

        const auto file = processor.getAppUserSettings()->getFile();
        juce::PropertiesFile reread (file, testAppOptions (folder.getFile()));
        EXPECT_FALSE (reread.getBoolValue ("PluginDownloadWarning", true));
        ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    }
    EXPECT_EQ (zaltest::firstProcessor().getAppUserSettings(), nullptr);
    folder.getFile().deleteRecursively();
}
