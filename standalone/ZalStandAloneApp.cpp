#include "standalone/ZalStandAloneApp.h"

#include "processor/ZalAudioProcessor.h"
#include "standalone/DisplayConnection.h"

#include <iostream>

ZalStandAloneApp::ZalStandAloneApp()
{
    // The processor reads the wrapper type while it is constructed.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    // JUCE quits on Ctrl+C (SIGINT) only; a logout or `kill` sends SIGTERM,
    // a closed terminal SIGHUP. Taken from here on: a quit signal during the
    // start is answered once the message loop runs.
    terminationSignal = std::make_unique<TerminationSignal> ([] { quit(); });
}

ZalStandAloneApp::~ZalStandAloneApp()
{
    terminationSignal.reset();
    instanceChannel.reset();
    mainWindowWatch.reset();
    zal::standalone::removeAudioSetupOpener();
    zal::standalone::closeWindow (mainWindow);
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    settings.reset();
}

juce::File ZalStandAloneApp::settingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ZAL3";
    options.filenameSuffix = ".settings";
    return options.getDefaultFile();
}

juce::File ZalStandAloneApp::instanceSocketFile()
{
    return settingsFile().getSiblingFile ("ZAL3.socket");
}

juce::File ZalStandAloneApp::instanceLockFile()
{
    return settingsFile().getSiblingFile ("ZAL3.lock");
}

void ZalStandAloneApp::initialise (const juce::String&)
{
    juce::String whyNot;
    switch (instanceLock.tryAcquire (whyNot))
    {
        case zal::platform::InstanceLock::Result::acquired:
            break;

        case zal::platform::InstanceLock::Result::heldElsewhere:
            handOverToRunningInstance();
            quit();
            return;

        case zal::platform::InstanceLock::Result::failed:
            // Nothing can tell a second instance apart: run, but say so.
            std::cerr << "ZAL3: cannot make sure that only one instance runs: " << whyNot << std::endl;
            break;
    }

    // The player's state and settings are read only once the window can
    // show: without a display JUCE's window reaches a null X connection.
    if (const auto whyNot = zal::standalone::whyNoDisplay(); whyNot.isNotEmpty())
    {
        std::cerr << "ZAL3 needs a display to show its window, but " << whyNot << "." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    initialised = true;
    settings = std::make_unique<zal::AppSettingsFile> (settingsFile());
    // The processor is built inside the holder and may ask for these at once.
    ZalAudioProcessor::setStandaloneAppProperties (settings.get());
    // The window opens where it was last (JUCE's window restores the saved
    // place), or centred on the main display the first time.
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
    // A window destroyed by another client leaves nothing to quit from: quit
    // as from its close button, so the settings are written and the next
    // start is not turned away.
    mainWindowWatch = std::make_unique<WindowDestroyedWatch> (*mainWindow, [this]
    {
        std::cerr << "ZAL3: the main window was destroyed from outside; quitting." << std::endl;
        systemRequestedQuit();
    });
    zal::standalone::installAudioSetupOpener ([this] { return holder(); });

    // Only the instance that holds the instance lock gets here.
    instanceChannel = std::make_unique<InstanceChannel> (instanceSocketFile());
    if (! instanceChannel->listen ([this] (const juce::String& commandLine) { return loadFromCommandLine (commandLine); },
                                   whyNot))
    {
        std::cerr << "ZAL3: later launches cannot hand over program files: " << whyNot << std::endl;
        instanceChannel.reset();
    }
}

juce::StandaloneFilterWindow* ZalStandAloneApp::createWindow()
{
    return zal::standalone::createWindow (getApplicationName(), settings.get());
}

juce::StandalonePluginHolder* ZalStandAloneApp::holder() const
{
    return mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
}

void ZalStandAloneApp::shutdown()
{
    // A later launch has handed over its command line and shows nothing.
    if (! initialised)
        return;

    instanceChannel.reset();
    mainWindowWatch.reset();
    if (auto* h = holder())
        h->savePluginState();
    zal::standalone::removeAudioSetupOpener();
    zal::standalone::closeWindow (mainWindow);
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    settings->saveIfNeeded();
}

void ZalStandAloneApp::handOverToRunningInstance()
{
    const auto commandLine = getCommandLineParameters();
    if (commandLine.trim().isEmpty())
    {
        std::cerr << "ZAL3 is already running for this user (" << instanceLockFile().getParentDirectory().getFullPathName()
                  << "); only one instance may run, so this launch ends." << std::endl;
        return;
    }

    // The running instance may still be starting: give it a few seconds.
    const auto outcome = InstanceChannel::send (instanceSocketFile(), commandLine, 5000);
    if (! outcome.delivered)
    {
        std::cerr << "ZAL3 is already running for this user but did not answer; nothing was loaded." << std::endl;
        setApplicationReturnValue (1);
    }
    else if (outcome.answer.isNotEmpty())
    {
        std::cerr << "ZAL3: " << outcome.answer << std::endl;
        setApplicationReturnValue (1);
    }
}

void ZalStandAloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    loadFromCommandLine (commandLine);
}

juce::String ZalStandAloneApp::loadFromCommandLine (const juce::String& commandLine)
{
    const auto path = commandLine.replaceCharacter ('"', ' ').trim();
    if (path.isEmpty())
        return {};

    auto* h = holder();
    auto* processor = h != nullptr ? dynamic_cast<ZalAudioProcessor*> (h->processor.get()) : nullptr;
    if (processor == nullptr)
        return "the program is not ready";

    // A relative path means nothing to the running instance, whose folder may differ.
    if (! juce::File::isAbsolutePath (path))
        return "not loaded: give the full path of the program file: " + path;

    juce::String whyNot;
    if (! processor->loadProgramFile (juce::File (path), &whyNot))
        return "program file not loaded: " + path + ": " + whyNot;
    return {};
}

void ZalStandAloneApp::systemRequestedQuit()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    const int numModal = modal->getNumModalComponents();
    for (int i = numModal; --i >= 0;)
        if (auto* c = modal->getModalComponent (i))
            c->exitModalState (0);

    if (numModal == 0)
    {
        quit();
        return;
    }

    juce::Timer::callAfterDelay (100, []
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void ZalStandAloneApp::suspended()
{
    if (auto* h = holder())
        h->savePluginState();
}

void ZalStandAloneApp::resumed() {}

START_JUCE_APPLICATION (ZalStandAloneApp)
