#pragma once

#include "platform/InstanceLock.h"
#include "processor/AppSettingsFile.h"
#include "standalone/InstanceChannel.h"
#include "standalone/StandaloneWindow.h"
#include "standalone/TerminationSignal.h"
#include "standalone/WindowDestroyedWatch.h"

// The standalone program: the processor in JUCE's standalone holder and
// window, its device settings and plug-in state in its settings file, one
// running instance per user.
class ZalStandAloneApp : public juce::JUCEApplication
{
public:
    ZalStandAloneApp();
    ~ZalStandAloneApp() override;

    const juce::String getApplicationName() override { return "ZAL3"; }
    const juce::String getApplicationVersion() override { return "1.50.77"; }
    // One instance per user is kept by instanceLock, in the user's own
    // folder: JUCE's own lock is machine-wide (a file in /var/tmp), so it
    // would turn away a second user, or the same user with another HOME.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;

    virtual juce::StandaloneFilterWindow* createWindow();

    // ~/.ZAL3/ZAL3.settings, where JUCE's own standalone program keeps its
    // properties; the instance socket and lock sit next to it.
    static juce::File settingsFile();
    static juce::File instanceSocketFile();
    static juce::File instanceLockFile();

private:
    // Loads the program file a later launch named; empty when loaded, else why not.
    juce::String loadFromCommandLine (const juce::String& commandLine);
    void handOverToRunningInstance();
    juce::StandalonePluginHolder* holder() const;

    std::unique_ptr<zal::AppSettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<WindowDestroyedWatch> mainWindowWatch;
    std::unique_ptr<InstanceChannel> instanceChannel;
    std::unique_ptr<TerminationSignal> terminationSignal;
    zal::platform::InstanceLock instanceLock { instanceLockFile() };
    bool initialised = false;
};
