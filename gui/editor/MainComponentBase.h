#pragma once

#include "processor/FileChooserSeam.h"
#include "processor/ZalAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kdjuce { class KdLed; }
class LoadingComponent;
class UploadProgressComponent;

// The base of the main views, the live view and every section page. It
// creates none of the visible controls: a derived view builds its own, hands
// those it has to the base through the pointers below (a control it lacks
// stays null and its feature is skipped), sets its size and calls
// setUpControls last. The base then keeps the program labels current, steps
// programs, drives the meters, plays the processor from the on-screen
// keyboard, switches knob modes and opens the view's own overlays.
class MainComponentBase : public juce::Component,
                          public juce::Timer,
                          public juce::MidiKeyboardState::Listener,
                          public juce::AsyncUpdater,
                          public ZalAudioProcessor::Listener
{
public:
    explicit MainComponentBase (ZalAudioProcessor* processor);
    ~MainComponentBase() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;

    // Completes the set-up once the derived view has filled the pointers:
    // starts listening to the processor and fills the labels at once.
    virtual void setUpControls();

    // The shared button handler: derived views register themselves on their
    // buttons and call this from their own buttonClicked; other buttons are ignored.
    void buttonClicked (juce::Button* button);

    // The view's own overlays; each closes itself through the same call.
    void showSettings (bool show);
    void showProgramListForWrite (bool show);
    void showLiveView (bool show);
    juce::Component* getSettingsOverlay() const { return settingsOverlay.get(); }
    juce::Component* getProgramListForWrite() const { return programListForWrite.get(); }
    juce::Component* getLiveView() const { return liveView.get(); }
    bool isLiveViewOpen() const { return liveViewOpen.load(); }

    void renameCurrentProgram();
    void toggleKeyboard();

    // Upload: the question, then the task with its progress overlay.
    void askToUpload();
    void startUpload (int answer);
    bool isUploading() const { return uploadTask != nullptr; }
    // The progress overlay while an upload runs (its Cancel returns at once).
    juce::Component* getUploadProgress() const;
    void cancelUpload();

    // Export of the current program to a file the user chooses.
    void saveProgramToFile();
    // The file name an export offers for a program name.
    static juce::String programFileName (const juce::String& programName);

    // The loading screen laid over the view while the wave tables load; the
    // view's timer fades it out once they are ready and then removes it (it
    // is here until it has gone). Views call it in their constructor.
    void showLoadingScreenWhileLoading();
    LoadingComponent* getLoadingScreen() const { return loadingScreen.get(); }

    ZalAudioProcessor* getProcessor() const { return processor; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }

    // juce::Timer: the meters every 20 ms. Derived overrides call this one.
    void timerCallback() override;
    // juce::MidiKeyboardState::Listener
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    // juce::AsyncUpdater: refreshes the program labels when flagged.
    void handleAsyncUpdate() override;
    // ZalAudioProcessor::Listener
    void audioBlockProcessed (const juce::AudioBuffer<float>& buffer) override;
    void currentProgramChanged (int) override;
    void programDataChanged() override;
    void knobModeChanged (int mode) override;
    void programModifiedStateChanged (bool) override;

    // The on-screen keyboard's first note and its width in keys.
    static constexpr int keyboardLowestNote = 48;
    static constexpr int keyboardRange = 24;

protected:
    ZalAudioProcessor* processor;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<juce::Component> programListForWrite;
    std::unique_ptr<juce::Component> settingsOverlay;
    std::unique_ptr<juce::Component> liveView;
    std::atomic<bool> needsRefresh { true };
    std::atomic<bool> liveViewOpen { false };

    // Controls of the derived view (not owned); null when the view lacks one.
    juce::Label* programNumberLabel = nullptr;
    juce::Label* programNameLabel = nullptr;
    juce::Button* listButton = nullptr;
    juce::Button* prevProgramButton = nullptr;
    juce::Button* nextProgramButton = nullptr;
    juce::Button* infoButton = nullptr;
    juce::Button* settingsButton = nullptr;
    juce::Button* writeButton = nullptr;
    juce::Button* uploadButton = nullptr;
    juce::Button* keyboardButton = nullptr;
    kdjuce::KdLed* breathMeter = nullptr;
    kdjuce::KdLed* vibratoMeter = nullptr;
    kdjuce::KdLed* vibratoRawMeter = nullptr;
    kdjuce::KdLed* glideMeter = nullptr;
    kdjuce::KdLed* pitchBendMeter = nullptr;
    juce::MidiKeyboardComponent* keyboard = nullptr;
    juce::Button* octaveUpButton = nullptr;
    juce::Button* octaveDownButton = nullptr;
    juce::AudioVisualiserComponent* visualiser = nullptr;
    juce::Label* versionLabel = nullptr;
    juce::Button* liveViewButton = nullptr;

    std::unique_ptr<zal::fileDialogs::Dialog> fileChooser;

private:
    // The export's temporary folder while it is in use: it goes with the
    // answer, with the next export, and at the latest with the view, so no
    // quit leaves it behind.
    juce::File exportFolder;
    void removeExportFolder();
    class UploadTask;
    void uploadFinished (int taskId, bool success);
    void finishExport (const juce::File& temporary, const juce::File& chosen);
    void updateKeyWidth();
    juce::String modifiedMarker();

    std::unique_ptr<UploadTask> uploadTask;
    std::unique_ptr<UploadProgressComponent> uploadProgress;
    int lastUploadId = 0;
    std::unique_ptr<LoadingComponent> loadingScreen;
    bool listening = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponentBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponentBase)
};
