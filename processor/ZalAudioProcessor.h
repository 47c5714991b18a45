#pragma once

#include "processor/AudioTapListenerList.h"
#include "processor/CommunityPatch.h"
#include "processor/FileChooserSeam.h"
#include "processor/HostValueCopy.h"
#include "processor/SwitchEncListener.h"
#include "processor/UserProgramList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class ZalCore;
class KdfxCore;
class EditorLayoutTarget;
class LoadingThread;
namespace zal { class AppSettingsFile; class CommunityClient; class SettingsStore; }

// The instrument as the VST3 wrapper and the standalone holder see it: the
// engine, the five effects, the 227 host parameters, the current program and
// the listener list towards the editor.
class ZalAudioProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorParameter::Listener,
                          public SwitchEncListener,
                          private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void audioBlockProcessed (const juce::AudioBuffer<float>&) {}
        virtual void currentProgramChanged (int) {}
        virtual void programListReordered() {}
        virtual void programNameChanged (int) {}
        virtual void programDataChanged() {}
        // The user program list changed: a walk of the folder ended, or an
        // entry was found renamed or gone when it was chosen.
        virtual void userProgramsChanged() {}
        virtual void knobModeChanged (int) {}
        virtual void programModifiedStateChanged (bool) {}
        virtual void functionSwitchPressed (int) {}
        virtual void fxBypassChanged (int, bool) {}
        virtual void patchListUpdated() {}
        virtual void patchDownloaded (int) {}
        virtual void patchDownloadFailed (int, juce::String) {}
        virtual void patchDeleted (juce::String) {}
        virtual void patchDeleteFailed (juce::String, juce::String) {}
    };

    static constexpr int numEffects = 5;
    static constexpr int numSynthParameters = 200;
    static constexpr int monoScratchSize = 2048;

    ZalAudioProcessor();
    ~ZalAudioProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    // The host's pick, through its program parameter: the host knows it
    // changed the sound, and hears the new values as the plug-in's output,
    // never as edits.
    void setCurrentProgram (int index) override;
    // The player's pick in the editor (and a MIDI program change): the host
    // hears the new values and program as edits, as it hears a knob turned.
    void chooseProgram (int index);
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isLoadingFinished() const;
    // Whether loaded values still wait for the host's copy to hold them.
    bool isHostAnnouncementPending() const noexcept;
    // While loading: the wave tables are generated (the one-time set-up,
    // minutes), not read from the cache.
    bool isGeneratingWaveTables() const;

    // The product editor comes from the user interface, which the plug-in
    // installs; without one createEditor gives the framework's generic editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (ZalAudioProcessor&);
    static void setEditorFactory (EditorFactory factory);

    // Tests only: called inside setStateInformation between the restored
    // program choice and the restored sound, to hold a restore open.
    static void setStateRestorePause (std::function<void()> pause);

    // The plug-in's VST3 part gives the host's copy of the values for its
    // edit controller (see HostValueCopy); tests give their own.
    static void setHostValueCopyFactory (HostValueCopy::Factory factory);
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    // Per-instance options, kept in the host's state chunk; message thread.
    void setKnobMode (int mode);
    int getKnobMode() const { return knobMode; }
    // The layout setters reach an open editor; from a thread other than the
    // message thread the editor's part is posted, never waited for.
    void setMobileEditor (bool mobile);
    bool getMobileEditor() const { return mobileEditor.load(); }
    void setMobileEditorSize (int size);
    int getMobileEditorSize() const { return mobileEditorSize.load(); }
    void setDesktopEditorSize (int size);
    int getDesktopEditorSize() const { return desktopEditorSize.load(); }
    // The stored window size: the player's, set by each of the layout
    // setters above (a pick) to the picked step's size, by a new editor to
    // the step it opens at, and by the editor to a size the player drags it to.
    void setEditorSize (int width, int height);
    void keepStepAsEditorSize();
    int getEditorWidth() const { return editorWidth.load(); }
    int getEditorHeight() const { return editorHeight.load(); }
    // A window size for the open editor's next timer tick; any thread. Both
    // dimensions travel as one value, so the editor never reads half of one.
    void setPendingEditorSize (int width, int height);
    // The waiting size, cleared by the call; {0, 0} when none waits.
    juce::Point<int> takePendingEditorSize();
    // The open product editor's current main view; null without one.
    // Message thread.
    juce::Component* getEditorMainComponent();
    void setBackgroundAudio (bool enabled);
    bool getBackgroundAudio() const { return backgroundAudio; }
    // The settings pages' name for a controller number (96 = channel
    // pressure); "" for numbers outside the table.
    static const char* getMidiControllerName (int number);

    // Per-user settings shared by every instance through one file; message thread.
    void loadSettings();
    void saveSettings();
    void setUserName (const juce::String& name);
    void setTripKey (const juce::String& key);
    void setLanguage (const juce::String& code, bool save);
    void setSaveStatusOnIcloud (bool save);
    bool getSaveStatusOnIcloud() const;
    static juce::File getSettingsFileLocation();

    // The standalone program's own settings file, given by the application
    // that hosts the processor; absent in the plug-in.
    static void setStandaloneAppProperties (zal::AppSettingsFile* settings);
    juce::PropertySet* getAppUserSettings() const;
    bool getAppSettingBool (const juce::String& key) const;
    bool setAppSetting (const juce::String& key, const juce::var& value);
    bool isStandaloneHolderPresent() const;
    // The standalone program's audio and MIDI device dialog, installed by the
    // standalone program while its holder exists; the plug-in has none.
    static void setAudioSetupOpener (std::function<void()> opener);
    static bool hasAudioSetupOpener();
    // Opens the dialog; false when there is none. Message thread.
    static bool openAudioSetup();

    juce::String userName;
    juce::String tripKey;
    juce::String tripKeyMD5;
    juce::String language;

    // Host parameters.
    void setParameterPlainValue (int index, float plainValue);
    float getParameterPlainValue (int index) const;
    int getFxParameterBaseIndex (juce::String effectName) const;
    int getNumHostParameters() const { return numHostParameters; }
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // MIDI from the host (audio thread) or from an on-screen keyboard (message thread).
    void handleMidiMessage (int status, int data1, int data2, int samplePosition);

    // Applies host-parameter changes and a MIDI program change that arrived
    // off the message thread. The processor's timer calls it; message thread.
    void applyPendingChanges();

    // Listeners.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void switchEncMessageReceived (int, const char* message) override;

    // Program state XML and digest.
    std::unique_ptr<juce::XmlElement> createProgramStateXml();
    void applyProgramStateXml (const juce::XmlElement& state, bool notify);
    void applyFxProgramXml (const juce::XmlElement& fxElement);
    // The host parameters take the current program's values, and the host's
    // copy follows (never by a call back into the host from inside its own call).
    void pushParametersToHost();
    float effectParameterValue (int index) const;
    KdfxCore* effectOfParameter (int index, int& local) const;
    static juce::String computePatchMD5 (const juce::XmlElement& state);
    static juce::String updatePatchMD5 (juce::XmlElement& state);
    static juce::String readPatchMD5 (const juce::XmlElement& state);
    static juce::String getProgramField (const juce::XmlElement& state, const juce::String& tag);

    // Program files: one program state document each. Loading applies the
    // sound only; the bank and the current program index stay. whyNot, when
    // given, receives the reason a file was not loaded.
    void browseForProgramFile();
    bool loadProgramFile (const juce::File& file, juce::String* whyNot = nullptr);
    // The largest program file the Sounds folder lists.
    static constexpr size_t maxProgramFileBytes = zal::UserProgramList::maxProgramBytes;
    // The current program as Export writes it; empty, with the reason, when
    // the Sounds folder would not list it.
    juce::String createProgramFileText (juce::String& whyNot);

    // Effect bypass switches; the audio thread forces each flagged effect's
    // Bypass for the block without touching the user's stored value.
    void setFxBypass (int effectIndex, bool bypassed);
    bool getFxBypass (int effectIndex) const;

    // Current program, compare snapshot and modified state.
    void storeCompareSnapshot();
    void restoreCompareSnapshot (bool apply);
    bool isCompareSnapshotHeld() const { return compareSnapshotValid; }
    void previewProgram (int index, bool fromUserPrograms);
    bool updateModifiedState();
    void takeParameterSnapshot();
    juce::String getCurrentProgramName();
    void setCurrentProgramName (const juce::String& name);
    bool isCurrentProgramStored();
    juce::String getProgramComment() const;
    void setProgramComment (const juce::String& comment);
    void setProgramAuthor (const juce::String& author);

    // Program bank and user programs. saveProgramBank and the operations that
    // write the bank answer whether the file was written.
    void loadProgramBank (bool force);
    bool saveProgramBank();
    bool restoreFactoryPrograms();
    bool writeProgramToBank (int index);
    // The current program index follows its entry; bankSaved, when given,
    // receives whether the bank file was written.
    juce::SparseSet<int> movePrograms (const juce::SparseSet<int>& rows, int insertIndex, bool* bankSaved = nullptr);
    juce::URL getProgramBankFile() const;
    juce::XmlElement* getProgramBank() { return programBank.get(); }
    const juce::XmlElement* getFactoryPrograms() const { return factoryPrograms.get(); }
    // The user programs (message thread): a walk of the Sounds folder starts,
    // off the message thread; the list keeps what it has until the walk's
    // result replaces it, then tells the listeners (userProgramsChanged).
    void scanUserProgramFiles();
    bool isScanningUserPrograms() const;
    int getNumUserPrograms() const;
    juce::String getUserProgramName (int index) const;
    juce::File getUserProgramFile (int index) const;
    // The program, read from its file now; null when the file has gone or
    // holds no program any more (the entry then leaves the list).
    std::unique_ptr<juce::XmlElement> readUserProgram (int index);
    // Applies it as the current sound; false when it could not be read.
    bool applyUserProgram (int index);

    bool isProgramModified() const { return programModified; }
    bool getMidiProgramChangeFilter() const { return midiProgramChangeFilter.load(); }
    void setMidiProgramChangeFilter (bool filter) { midiProgramChangeFilter.store (filter); }

    // Community patch service (message thread, except where noted).
    void refreshPatchListIfStale();
    void setPatchSearchText (const juce::String& text);
    void sortPatchList (const juce::String& columnKey, bool forwards);
    juce::Array<zal::CommunityPatch> getDisplayedPatches() const;
    int getNumDisplayedPatches() const;
    zal::CommunityPatch getDisplayedPatch (int index) const;
    void downloadPatch (int index);
    bool loadDownloadedPatch (int index);
    void deletePatch (int index);
    // Blocking; for a worker thread. The completion runs once on that thread.
    void uploadCurrentProgram (std::function<void (bool)> completion);
    // Any thread: an alert over the editor's main view, or the log without one.
    void showAlertOnMessageThread (const juce::String& title, const juce::String& message);

    ZalCore& getEngine() { return *engine; }
    KdfxCore& getEffect (int index) { return *effects[index]; }

private:
    void initialiseParameters();
    // Loads bank entry `index` as the current program (what a pick does,
    // without dropping a MIDI program change that waits for the hand-over).
    void loadBankProgram (int index);
    void buildInitialBank();
    void takeUpNewerBankFile();
    bool writeProgramBankFile();
    void parseFactoryPrograms();
    void applyParameterChange (int index, bool includingSound);
    void processSpan (const float* const* inputs, float* const* outputs, int numSamples, int bufferOffset,
                      bool lastSpan, const juce::MidiBuffer& midi, int numChannelsOut) noexcept;
    void timerCallback() override;
    // Audio thread, at the start of a block of numSamples: where the host's
    // transport starts rolling or jumps, the engine and the effects take up
    // the song position.
    void followTransport (int numSamples) noexcept;
    // The transport stopped, or jumped where the sound could not follow:
    // modulation runs on by itself.
    void leaveSongPosition() noexcept;
    std::unique_ptr<juce::XmlElement> createStateChunkXml();
    // Runs the call with the open product editor: now on the message thread,
    // else posted to it (the editor is looked up again on delivery).
    void withEditorLayout (std::function<void (EditorLayoutTarget&)> call);
    // Always posted: from inside a host call an editor resize would call the
    // host back.
    void postEditorLayout (std::function<void (EditorLayoutTarget&)> call);
    void applyStateChunkOptions (const juce::XmlElement& root);
    void storeSetting (const juce::String& key, const juce::String& value, bool writeNow);
    void writeChangedSettings();

    template <typename Fn>
    void broadcast (Fn&& fn)
    {
        listeners.callOnMessageThread (std::forward<Fn> (fn));
    }

    bool constructionFinished = false;
    std::unique_ptr<ZalCore> engine;
    juce::OwnedArray<KdfxCore> effects;
    std::array<std::atomic<bool>, numEffects> fxBypass {};
    std::unique_ptr<LoadingThread> loadingThread;
    std::unique_ptr<juce::XmlElement> programBank;
    std::unique_ptr<juce::XmlElement> factoryPrograms;
    juce::int64 programBankFileTime = 0;
    // The file as this instance last read or wrote it, and the entries changed
    // here since: a save first takes up another instance's newer file and
    // lays only these entries over it.
    juce::String programBankFileStamp;
    juce::SparseSet<int> unsavedBankSlots;
    std::array<std::unique_ptr<juce::XmlElement>, numEffects> defaultFxPrograms;
    int currentProgramIndex = 0;
    bool programModified = false;
    bool programNameModified = false;
    bool parametersModified = false;
    int numHostParameters = 227;
    juce::Array<juce::RangedAudioParameter*> hostParameters;
    juce::HeapBlock<float> parameterSnapshot;
    juce::HeapBlock<juce::uint8> parameterModifiedFlags;
    juce::String storedProgramName;
    std::unique_ptr<zal::fileDialogs::Dialog> programFileDialog;
    juce::HeapBlock<float> monoScratch;
    // Counted by prepareToPlay; the audio thread takes each new activation as
    // a standing transport.
    std::atomic<juce::uint32> activations { 0 };
    juce::uint32 activationsSeen = 0; // audio thread
    bool transportRolling = false;    // audio thread
    juce::int64 nextSongSample = 0;   // audio thread: where a rolling transport goes on without a jump
    // Audio thread: the same in beats, and how near a loop's end and start a
    // wrap after the last block lands; none without the host's beats and tempo.
    juce::Optional<double> nextSongBeat, wrapReachBeats;
    juce::int64 quietSamples = 0;     // audio thread: how long the output has been inaudible
    std::atomic<bool> midiProgramChangeFilter { true };
    std::atomic<bool> mobileEditor { false };
    std::atomic<int> mobileEditorSize { 1 };
    std::atomic<int> desktopEditorSize { 5 };
    std::atomic<int> editorWidth { -1 };
    std::atomic<int> editorHeight { -1 };
    std::atomic<juce::uint64> pendingEditorSize { 0 };
    int knobMode = 1;
    bool backgroundAudio = false;
    // The sound before a program list started browsing; saved instead of the preview.
    std::unique_ptr<juce::XmlElement> compareSnapshot;
    bool compareSnapshotValid = false;
    std::unique_ptr<zal::SettingsStore> settingsFile;
    // Settings keys this instance changed since it last wrote the file, with
    // their values: only these are written, over a fresh read of the file, so
    // one instance never undoes another's change.
    juce::StringPairArray changedSettings;
    juce::CriticalSection listenerLock;
    zal::AudioTapListenerList<Listener> listeners;
    // After the listeners: its walk ends before they go.
    zal::UserProgramList userPrograms;

    // One bit a host parameter (the synth's and every effect's).
    static constexpr int maxHostParameters = 256;
    using ParameterBits = std::array<std::atomic<juce::uint32>, maxHostParameters / 32>;
    // Hand-over to the message thread: host-parameter indices changed on other
    // threads (one bit each) and the program a MIDI program change asked for.
    ParameterBits pendingParameterBits {};
    std::atomic<int> pendingProgramChange { -1 };
    // Set after any of the above or a value the host still lacks: the
    // timer's tick does nothing at all while it is clear.
    std::atomic<bool> handOverPending { false };
    void markHandOverPending() noexcept { handOverPending.store (true, std::memory_order_release); }

    // The host's copy of the values: each value a load set waits, one bit
    // each, until the host's copy holds it, and is told again until then.
    // A load the host asked for (its program parameter, its state) or the
    // construction's is put quietly where the host reads it, and the host is
    // asked to read again; the player's loads reach it as the player's edits,
    // as a knob turned does. The host's own change of a value ends its wait.
    // The current program waits the same way, as the host's program parameter.
    ParameterBits untoldQuietly {}, untoldAsEdits {};
    enum class Untold
    {
        no,
        quietly,
        asAnEdit
    };
    std::atomic<Untold> programUntold { Untold::no };
    // Loads made, counted under the program lock: a reading of the host's
    // that began after the count was taken saw the last load whole.
    juce::uint32 loadsMade = 0;
    // Whether a value went into the host's copy since the host last read it.
    bool hostCopyWritten = false;
    std::shared_ptr<HostValueCopy> hostValueCopy; // under the program lock
    juce::AudioProcessorListener* hostValueCopyListener = nullptr;
    // Held across a call to the host's copy made outside the program lock: a
    // host letting go of its controller (on its own thread) waits for that
    // call to end, and nothing reaches the controller after it has gone.
    juce::CriticalSection hostCopyCallLock;
    bool hostValueCopyUsable = false;
    // The values as they were when the host connected are put in its copy
    // once it plays: a host that reopens a project gives its state first,
    // which supersedes them, and a reading of them asked for before it would
    // come back to the processor after it.
    std::atomic<bool> connectionWaitsForPlay { false };
    void hostCallBegins();
    // The parameter whose value is being told as an edit, and on which
    // thread: the processor's own listener call for it changes nothing.
    std::atomic<int> tellingIndex { -1 };
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };
    // A load marks its values untold (the way its caller decides) and puts
    // them where the host reads them; the player's edits go out at once when
    // the caller is the message thread.
    void tellHostOfLoad();
    // Under the program lock: the quiet values into the host's copy, and each
    // edit the host's copy lacks told once more.
    void writeQuietValuesToHostCopy();
    void tellEditsToHost();
    // Message thread, outside the lock: asks the host to read the quiet
    // values; each counts as told once the host has read it.
    void askHostToReadQuietValues();
    bool anyUntoldQuietly() const noexcept;
    double programValueForHost();
    void setHostValueQuietly (int index, float plainValue);
    // A call the host makes to load a sound (its program parameter, its
    // state) marks the loads it runs on its thread.
    struct HostRequest
    {
        HostRequest();
        ~HostRequest();
        static bool isActive();
    };
    // Engine parameters changed off the message thread, passed on to the
    // engine by processBlock.
    ParameterBits pendingSoundBits {};
    void passPendingParametersToSound() noexcept;
    static constexpr int offlineTableWaitMs = 120000;
    std::atomic<bool> offlineWaitReported { false };
    // The message thread as it was at construction: JUCE's own test takes a
    // lock, which the audio thread must not.
    juce::Thread::ThreadID messageThreadId = nullptr;
    bool isMessageThread() const noexcept
    {
        return messageThreadId != nullptr && juce::Thread::getCurrentThreadId() == messageThreadId;
    }
    // A host may call the program and state functions on a thread of its own
    // while JUCE's message thread is still the plug-in's private one (VST3 on
    // Linux before an editor opens): the hand-over timer then runs beside a
    // restore. One at a time, or the timer applies a half-restored sound.
    juce::CriticalSection programStateLock;

    // The audio tap runs only while an editor exists; the flag follows the editor.
    struct EditorWatcher : juce::ComponentListener
    {
        std::atomic<bool> open { false };
        void componentBeingDeleted (juce::Component&) override { open.store (false); }
    };
    EditorWatcher editorWatcher;

    class CommunityBridge;
    void createCommunityClient();
    juce::String getCommunityUserName() const;
    juce::String getCommunityTripKey() const;
    std::unique_ptr<CommunityBridge> communityBridge;
    std::unique_ptr<zal::CommunityClient> community;
    juce::WeakReference<ZalAudioProcessor> selfReference;
    JUCE_DECLARE_WEAK_REFERENCEABLE (ZalAudioProcessor)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalAudioProcessor)
};
