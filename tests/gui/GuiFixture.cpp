/*
 * Gives the GUI tests a private home folder, processors and editors handled as a host would handle
 * them, and bounded waits for work that finishes later. A global test environment prepares the
 * folder, sets HOME and installs the editor factory, so the helpers here rely on it having run
 * first. The folder's path is kept in one static that testHome reads afterwards. A test makes a
 * processor, then opens an editor from it, and must destroy the editor before the processor.
 */
#include "GuiFixture.h"
#include "support/ImageOutput.h"

#include <cstdlib>

namespace guitest
{
namespace
{
juce::AudioProcessorEditor* createProductEditor (ZalAudioProcessor& processor)
{
    return new ZalAudioProcessorEditor (processor);
}

// Built on first use, so it does not depend on the order of static initialisation; it is an empty
// File until SetUp assigns it.
juce::File& homeFolder()
{
    static juce::File home;
    return home;
}

// Runs before the first test: a fresh HOME for this program, and the wave
// cache of the shared test home linked into it.
struct GuiEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        const char* shared = std::getenv ("ZAL_TEST_HOME");
        const auto sharedHome = shared != nullptr ? juce::File (shared)
                                                  : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // The folder is named after the executable, so GUI test programs with different names do
        // not delete each other's home.
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
        auto home = sharedHome.getChildFile ("gui").getChildFile (program);
        home.deleteRecursively();
        home.getChildFile (".config/ZAL").createDirectory();
        const auto cache = sharedHome.getChildFile (".config/ZAL/wavecache.dat");
#if ! ZAL_GUI_TEST_BUILDS_TABLES
        if (cache.existsAsFile())
            cache.createSymbolicLink (home.getChildFile (".config/ZAL/wavecache.dat"), true);
#endif
        // Must come before the first processor is made, so that paths looked up through HOME land
        // in the fresh folder. The final 1 replaces a value that is already set.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        homeFolder() = home;
        ZalAudioProcessor::setEditorFactory (&createProductEditor);
    }
};

// The variable exists only to make the registration run during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Polls for up to ten minutes (600000 ms). It sleeps without pumping messages, so loading has to
// finish without help from the message thread.
bool waitUntilLoaded (ZalAudioProcessor& processor)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 600000.0;
    while (! processor.isLoadingFinished())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace

juce::File testHome()
{
    return homeFolder();
}

StandaloneProperties::StandaloneProperties (const juce::String& applicationName)
{
    const auto file = testHome().getChildFile ("standalone").getChildFile (applicationName + ".settings");
    // Nothing remembered from another test or an earlier run of this one.
    file.deleteFile();
    settings = std::make_unique<zal::AppSettingsFile> (file);
    ZalAudioProcessor::setStandaloneAppProperties (settings.get());
}

StandaloneProperties::~StandaloneProperties()
{
    // A destructor's body runs before its members are destroyed, so the pointer is withdrawn while
    // the settings still exist.
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);
}

juce::DialogWindow* deviceDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == "Audio/MIDI Settings")
                return dialog;
    return nullptr;
}

std::unique_ptr<ZalAudioProcessor> makeProcessor (bool standalone, bool waitForTables)
{
    // JUCE reads this type in the AudioProcessor constructor, so it must be set before the
    // processor is made. It is put back afterwards so that a processor made elsewhere does not
    // inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<ZalAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    if (waitForTables)
    {
        EXPECT_TRUE (waitUntilLoaded (*processor));
    }
    return processor;
}

std::unique_ptr<ZalAudioProcessorEditor> openEditor (ZalAudioProcessor& processor)
{
    // JUCE returns the already active editor if there is one, so an earlier result must be
    // destroyed before this is called again; otherwise two owners would hold the same editor.
    auto* editor = processor.createEditorIfNeeded();
    auto* product = dynamic_cast<ZalAudioProcessorEditor*> (editor);
    EXPECT_NE (product, nullptr) << "createEditor did not give the product editor";
    // An editor of another type would have no owner once null is returned, so it is deleted here.
    if (product == nullptr)
        delete editor;
    return std::unique_ptr<ZalAudioProcessorEditor> (product);
}

ShownEditor::ShownEditor (ZalAudioProcessor& processor)
{
    auto owned = openEditor (processor);
    editor = owned.get();
    window = std::make_unique<TestWindow> (editor != nullptr ? editor->getWidth() : 100,
                                           editor != nullptr ? editor->getHeight() : 100);
    if (editor != nullptr)
    {
        // The window follows the editor's size, as a host's window does.
        window->addAndMakeVisible (owned.release());
        window->setSize (editor->getWidth(), editor->getHeight());
    }
}

ShownEditor::~ShownEditor()
{
    // The host deletes the editor before the processor.
    window.reset();
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    return zaltest::writeImageFile (image, "gui-images", name);
}

juce::File savePng (juce::Component& component, const juce::String& name)
{
    return savePng (render (component), name);
}

bool waitUntilViewShowsProgram (juce::Component& editor)
{
    // Takes the first combo box found depth first; without one the result is false at once, with
    // no wait.
    auto* box = findChild<juce::ComboBox> (editor);
    return box != nullptr && pumpUntil ([box] { return box->getText().isNotEmpty(); }, 5000);
}

bool pumpPastTimersDueWithin (int milliseconds)
{
    struct Marker : juce::Timer
    {
        void timerCallback() override
        {
            // Stopped at the first call, so the marker fires once. The wait allows a minute beyond
            // the interval: 300 ms gives a limit of 60300 ms.
            stopTimer();
            fired = true;
        }
        bool fired = false;
    } marker;
    marker.startTimer (milliseconds);
    return pumpUntil ([&] { return marker.fired; }, milliseconds + 60000);
}

void useLanguage (ZalAudioProcessor& processor, const juce::String& code)
{
    processor.setLanguage (code, false);
}
} // namespace guitest
