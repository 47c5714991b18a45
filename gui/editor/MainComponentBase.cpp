/*
 * Connects a view's controls to the processor: clicks and on-screen keys go out, and program
 * changes, meter values and audio blocks come back. Program changes only raise needsRefresh and
 * post an async update that rewrites the labels later, while the meters are polled by a 20 ms
 * timer. liveViewOpen holds back the meters and the visualiser while the live view is open. Upload
 * and export end in later callbacks, which reach the view through weak references and compare a
 * task id or a folder first, so a stale answer changes nothing.
 */
#include "gui/editor/MainComponentBase.h"

#include "addons/widgets/KdAlertComponent.h"
#include "addons/widgets/KdLed.h"
#include "engine/DspState.h"
#include "engine/ZalCore.h"
#include "processor/FileChooserSeam.h"
#include "gui/editor/LoadingComponent.h"
#include "gui/editor/PageFactory.h"
#include "gui/editor/UploadProgress.h"
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "platform/AtomicFileReplace.h"
#include "platform/OwnedTemporaryFolder.h"
#include "platform/PlainFileName.h"

#include <atomic>

namespace
{
constexpr const char* programVersion = "1.50.77";
// Export's temporary folders: "ZAL3-export-<process id>-<tag>".
constexpr const char* exportFolderKind = "ZAL3-export";

// Null when there is no processor, when no editor is open, or when the open editor is of another
// type, so callers test the result before use.
ZalAudioProcessorEditor* productEditor (ZalAudioProcessor* processor)
{
    return processor != nullptr ? dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
}

// Lets knobModeChanged tell knobs from linear sliders, whose style it must leave alone.
bool isRotary (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
        || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}
} // namespace

//==============================================================================
// The upload's worker: runs the processor's upload and posts its end to the
// view. It never touches the view itself; the view may be gone by then.
class MainComponentBase::UploadTask : public juce::Thread
{
public:
    UploadTask (ZalAudioProcessor& p, MainComponentBase& view, int taskId)
        : juce::Thread ("ZAL3 upload"), processor (p), owner (&view), id (taskId)
    {
    }

    // The upload polls the exit flag, so a cancelled one ends within
    // milliseconds; the wait is only a bound for a stuck network call.
    ~UploadTask() override { stopThread (15000); }

    void run() override
    {
        // The end is posted with copies of the weak reference and the id, not with this task,
        // because the task may be deleted before the message runs. The view is looked up on the
        // message thread.
        processor.uploadCurrentProgram ([this] (bool success) {
            juce::MessageManager::callAsync ([view = owner, taskId = id, success] {
                if (auto* v = view.get())
                    v->uploadFinished (taskId, success);
            });
        });
    }

    // Set by cancelUpload and read by uploadFinished. The worker does not look at it; it stops
    // through the thread's exit flag.
    bool cancelled = false;

private:
    ZalAudioProcessor& processor;
    juce::WeakReference<MainComponentBase> owner;

public:
    const int id;
};

//==============================================================================
MainComponentBase::MainComponentBase (ZalAudioProcessor* p) : processor (p)
{
    setWantsKeyboardFocus (true);
    keyboardState.addListener (this);
}

MainComponentBase::~MainComponentBase()
{
    // Callbacks are cut off first, from processor, timer and async update, so that none of them
    // finds a half-dismantled view. Resetting the upload task then waits for its thread.
    if (listening && processor != nullptr)
        processor->removeListener (this);
    stopTimer();
    cancelPendingUpdate();
    keyboardState.removeListener (this);
    uploadTask.reset();
    uploadProgress.reset();
    programListForWrite.reset();
    settingsOverlay.reset();
    liveView.reset();
    fileChooser.reset();
    loadingScreen.reset();
    removeExportFolder();
}

void MainComponentBase::removeExportFolder()
{
    // An empty File means that no export holds a folder. Clearing the field also makes a file
    // dialog's late answer fail its folder comparison in saveProgramToFile.
    if (exportFolder != juce::File())
        exportFolder.deleteRecursively();
    exportFolder = juce::File();
}

// Needs the control pointers filled in first, because the button, keyboard and label settings are
// applied once, here. A pointer set later would miss them.
void MainComponentBase::setUpControls()
{
    if (programNameLabel != nullptr)
    {
        programNameLabel->onTextChange = [this] { renameCurrentProgram(); };
        // Typing stops where the program's name is cut.
        programNameLabel->onEditorShow = [this] {
            if (auto* editor = programNameLabel->getCurrentTextEditor())
                editor->setInputRestrictions (ZalProgram::maxNameLength);
        };
    }

    for (auto* b : { prevProgramButton, nextProgramButton })
        if (b != nullptr)
        {
            // A held button steps again after 500 ms and then every 100 ms, with -1 leaving out
            // any speeding up. Each repeat comes through buttonClicked, which stops at the first
            // and last program.
            b->setRepeatSpeed (500, 100, -1);
            b->setTriggeredOnMouseDown (true);
        }

    if (keyboard != nullptr)
    {
        keyboard->setAvailableRange (keyboardLowestNote, keyboardLowestNote + keyboardRange);
        updateKeyWidth();
    }
    if (visualiser != nullptr)
        visualiser->setBufferSize (128);
    if (versionLabel != nullptr)
        versionLabel->setText (juce::String ("ver. ") + programVersion, juce::dontSendNotification);

    // Raised before the direct handleAsyncUpdate call below, which would otherwise return without
    // filling the labels if an earlier refresh had cleared the flag.
    needsRefresh = true;
    // The listening flag keeps a second call from registering twice, and tells the destructor
    // whether there is anything to remove.
    if (processor != nullptr && ! listening)
    {
        processor->addListener (this);
        listening = true;
    }
    startTimer (20);
    handleAsyncUpdate();
}

// The range 48 to 72 runs from C to C over two octaves, which makes 7 + 7 + 1 = 15 white keys. A
// fifteenth of the width each fills the component exactly: 450 pixels give keys of 30. Octave
// steps keep the range starting on a C, so the fit holds.
void MainComponentBase::updateKeyWidth()
{
    if (keyboard != nullptr && keyboard->getWidth() > 0)
        keyboard->setKeyWidth ((float) keyboard->getWidth() * (1.0f / 15.0f));
}

// Also runs from a setSize in a derived constructor, before the overlays exist, hence the null
// checks. Derived overrides have to call it, or the loading screen and upload panel keep their old
// size.
void MainComponentBase::resized()
{
    updateKeyWidth();
    if (loadingScreen != nullptr)
        loadingScreen->setBounds (getLocalBounds());
    if (uploadProgress != nullptr)
        uploadProgress->setBounds (getLocalBounds());
}

void MainComponentBase::mouseDown (const juce::MouseEvent&)
{
    // A component that is not on screen cannot take the focus, so the request is made only while
    // it is showing.
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
juce::String MainComponentBase::modifiedMarker()
{
    auto* bank = processor->getProgramBank();
    auto* entry = bank != nullptr ? bank->getChildElement (processor->getCurrentProgram()) : nullptr;
    // getChildElement (-1) would answer the first entry.
    if (entry == nullptr || processor->getCurrentProgram() < 0)
        return "*";
    auto state = processor->createProgramStateXml();
    if (state == nullptr)
        return "*";
    return ZalAudioProcessor::computePatchMD5 (*state) == ZalAudioProcessor::computePatchMD5 (*entry) ? " " : "*";
}

void MainComponentBase::handleAsyncUpdate()
{
    // The flag is cleared before the processor is read, so a change that arrives during the
    // refresh raises it again and gets a pass of its own. Several changes before one pass cost a
    // single refresh.
    if (! needsRefresh.exchange (false) || processor == nullptr)
        return;
    if (programNumberLabel != nullptr)
        programNumberLabel->setText (modifiedMarker() + juce::String::formatted ("%03d", processor->getCurrentProgram()),
                                     juce::dontSendNotification);
    if (programNameLabel != nullptr)
        programNameLabel->setText (processor->getCurrentProgramName(), juce::dontSendNotification);
}

void MainComponentBase::currentProgramChanged (int)
{
    // The flag goes up before the update is posted; the other way round, the update could run
    // first, find nothing to do and leave the labels old.
    needsRefresh = true;
    triggerAsyncUpdate();
}

void MainComponentBase::programDataChanged()
{
    needsRefresh = true;
    triggerAsyncUpdate();
}

void MainComponentBase::programModifiedStateChanged (bool)
{
    needsRefresh = true;
    triggerAsyncUpdate();
}

void MainComponentBase::audioBlockProcessed (const juce::AudioBuffer<float>& buffer)
{
    // Reads the atomic flag for every block, so nothing is pushed while the live view is open.
    // showLiveView relies on this when it clears the visualiser.
    if (! liveViewOpen.load() && visualiser != nullptr)
        visualiser->pushBuffer (buffer);
}

void MainComponentBase::knobModeChanged (int mode)
{
    // Any mode other than 0 selects the horizontal and vertical drag, and 0 the plain rotary
    // style. Only direct children are visited, so sliders nested in another component keep their
    // style.
    const auto target = mode != 0 ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::Rotary;
    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            if (isRotary (slider->getSliderStyle()) && slider->getSliderStyle() != target)
                slider->setSliderStyle (target);
}

//==============================================================================
void MainComponentBase::buttonClicked (juce::Button* button)
{
    // A control the view lacks is a null pointer in the comparisons below, so a null button would
    // match the first missing one. It is turned away here.
    if (button == nullptr || processor == nullptr)
        return;

    if (button == listButton)
    {
        if (auto* editor = productEditor (processor))
            editor->showProgramList (true, false);
    }
    else if (button == prevProgramButton)
    {
        // Program numbers start at 0, so the first program has no predecessor and the click does
        // nothing. The next button stops in the same way at getNumPrograms() - 1.
        if (processor->getCurrentProgram() > 0)
            processor->chooseProgram (processor->getCurrentProgram() - 1);
    }
    else if (button == nextProgramButton)
    {
        if (processor->getCurrentProgram() < processor->getNumPrograms() - 1)
            processor->chooseProgram (processor->getCurrentProgram() + 1);
    }
    else if (button == infoButton)
    {
        if (auto* editor = productEditor (processor))
            editor->showInfo (true);
    }
    else if (button == writeButton)
        showProgramListForWrite (true);
    else if (button == settingsButton)
        showSettings (true);
    else if (button == uploadButton)
        askToUpload();
    else if (button == keyboardButton)
        toggleKeyboard();
    else if (button == octaveUpButton)
    {
        if (keyboard != nullptr)
        {
            // Steps by whole octaves and checks the end before moving: from 48 to 72 it goes up as
            // far as 96 to 120, where the next end, 132, is past the last MIDI note and the range
            // stays put.
            const int e = keyboard->getRangeEnd() + 12;
            if (e < 128)
                keyboard->setAvailableRange (e - keyboardRange, e);
        }
    }
    else if (button == octaveDownButton)
    {
        if (keyboard != nullptr)
        {
            // Going down, the start is what counts: 48, 36, 24, 12, 0, and then -12 is refused.
            const int s = keyboard->getRangeStart() - 12;
            if (s >= 0)
                keyboard->setAvailableRange (s, s + keyboardRange);
        }
    }
    else if (button == liveViewButton)
        showLiveView (true);
}

void MainComponentBase::toggleKeyboard()
{
    if (keyboard == nullptr)
        return;
    // Read once before the change, so that the keyboard and both octave buttons are switched to
    // the same state.
    const bool visibleNow = keyboard->isVisible();
    updateKeyWidth();
    keyboard->setVisible (! visibleNow);
    for (auto* b : { octaveUpButton, octaveDownButton })
        if (b != nullptr)
            b->setVisible (! visibleNow);
}

void MainComponentBase::renameCurrentProgram()
{
    if (programNameLabel != nullptr && processor != nullptr)
        processor->setCurrentProgramName (programNameLabel->getText());
}

//==============================================================================
namespace
{
void openOverlay (juce::Component& view, std::unique_ptr<juce::Component>& slot, std::unique_ptr<juce::Component> page)
{
    // The old page is detached before the assignment below deletes it. A null page leaves the slot
    // empty and adds nothing.
    if (slot != nullptr)
        view.removeChildComponent (slot.get());
    slot = std::move (page);
    if (slot != nullptr)
        view.addAndMakeVisible (*slot);
}

void closeOverlay (juce::Component& view, std::unique_ptr<juce::Component>& slot)
{
    if (slot == nullptr)
        return;
    view.removeChildComponent (slot.get());
    // The page is deleted before this returns, so a page that closes itself must not touch its own
    // members afterwards.
    slot.reset();
}
} // namespace

// Opening passes the processor by reference and so needs one; buttonClicked returns early without
// it. Closing works either way, and does nothing when no overlay is open. The other two overlays
// follow the same rule.
void MainComponentBase::showSettings (bool show)
{
    if (show)
        openOverlay (*this, settingsOverlay, zal::pages::createSettingsOverlay (*processor));
    else
        closeOverlay (*this, settingsOverlay);
}

void MainComponentBase::showProgramListForWrite (bool show)
{
    if (show)
        openOverlay (*this, programListForWrite, zal::pages::createProgramListForWrite (*processor));
    else
        closeOverlay (*this, programListForWrite);
}

void MainComponentBase::showLiveView (bool show)
{
    if (show)
    {
        openOverlay (*this, liveView, zal::pages::createLiveView (*processor));
        liveViewOpen = true;
        return;
    }
    closeOverlay (*this, liveView);
    if (visualiser != nullptr)
        visualiser->clear();
    // Lowered last: until then audioBlockProcessed pushes nothing, so no new block lands in the
    // visualiser while it is being cleared.
    liveViewOpen = false;
}

//==============================================================================
void MainComponentBase::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int note, float velocity)
{
    if (processor == nullptr)
        return;
    // Channels count from 1 here and from 0 in the status byte: channel 1 gives 0x90 for a
    // note-on, channel 16 gives 0x9F.
    const int ch = (midiChannel - 1) & 0x0f;
    const int breath = processor->getEngine().breathController.load();
    // With breath on channel pressure the breath opens through pressure, which
    // the processor takes as breath; a controller 96 would be ignored.
    if (breath == 96)
        processor->handleMidiMessage (0xD0 | ch, 100, 0, 0);
    else
        processor->handleMidiMessage (0xB0 | ch, breath, 100, 0);
    // Velocity 0 would be a note-off: the top edge of a key still plays.
    const int v = juce::jlimit (1, 127, (int) (velocity * 127.0f));
    processor->handleMidiMessage (0x90 | ch, note, v, 0);
}

void MainComponentBase::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int note, float velocity)
{
    if (processor == nullptr)
        return;
    const int ch = (midiChannel - 1) & 0x0f;
    const int breath = processor->getEngine().breathController.load();
    // The reverse order of handleNoteOn: the note ends first and the breath closes after it.
    // Velocity may be 0 here, since the status byte already says note-off.
    processor->handleMidiMessage (0x80 | ch, note, juce::jlimit (0, 127, (int) (velocity * 127.0f)), 0);
    if (breath == 96)
        processor->handleMidiMessage (0xD0 | ch, 0, 0, 0);
    else
        processor->handleMidiMessage (0xB0 | ch, breath, 0, 0);
}

//==============================================================================
void MainComponentBase::timerCallback()
{
    if (loadingScreen != nullptr && processor != nullptr && processor->isLoadingFinished())
    {
        // The screen itself fades out, and goes once it has: until then it is
        // on screen, and what waits for it (the install question) waits on.
        auto& animator = juce::Desktop::getInstance().getAnimator();
        // Checked on each tick. The first tick after loading starts a 300 ms fade, the following
        // ones find it running, and the one that sees alpha 0 removes the screen.
        if (loadingScreen->getAlpha() <= 0.0f)
        {
            removeChildComponent (loadingScreen.get());
            loadingScreen.reset();
        }
        else if (! animator.isAnimating (loadingScreen.get()))
            animator.animateComponent (loadingScreen.get(), loadingScreen->getBounds(), 0.0f, 300, false, 1.0, 1.0);
    }
    else if (loadingScreen != nullptr && processor != nullptr)
        loadingScreen->showOneTimeSetup (processor->isGeneratingWaveTables());

    if (liveViewOpen.load() || processor == nullptr)
        return;

    auto& engine = processor->getEngine();
    // Two 7-bit halves make one value from 0 to 16383: an upper half of 64 with a lower half of 0
    // is 8192, shown as about 0.5.
    if (breathMeter != nullptr)
        breathMeter->setValue ((float) ((engine.breathMsb.load() << 7) | engine.breathLsb.load()) * (1.0f / 16383.0f));
    if (vibratoMeter != nullptr)
    {
        // The render stores it while this runs: read it as it is stored.
        const float vibrato = engine.dspState != nullptr
                                  ? std::atomic_ref<float> (engine.dspState->vibrato).load (std::memory_order_relaxed)
                                  : 0.0f;
        // Moves the range -1 to 1 onto the meter's 0 to 1, so a vibrato of 0 rests in the middle.
        vibratoMeter->setValue ((vibrato + 1.0f) * 0.5f);
    }
    if (vibratoRawMeter != nullptr)
        vibratoRawMeter->setValue ((float) engine.vibratoValue.load() * (1.0f / 127.0f));
    if (glideMeter != nullptr)
        glideMeter->setValue ((float) engine.glideValue.load() * (1.0f / 127.0f));
    // A bend of 0 shows as 0.5, and -8192 as 0.
    if (pitchBendMeter != nullptr)
        pitchBendMeter->setValue ((float) engine.pitchBendValue.load() * (1.0f / 16384.0f) + 0.5f);
}

void MainComponentBase::showLoadingScreenWhileLoading()
{
    // Does nothing when loading is already over or a screen is up, so a repeated call never stacks
    // a second one.
    if (processor == nullptr || processor->isLoadingFinished() || loadingScreen != nullptr)
        return;
    loadingScreen = std::make_unique<LoadingComponent>();
    loadingScreen->showOneTimeSetup (processor->isGeneratingWaveTables());
    loadingScreen->setBounds (getLocalBounds());
    addAndMakeVisible (*loadingScreen);
}

//==============================================================================
void MainComponentBase::askToUpload()
{
    // The question is answered later, when the view may be gone, so the callback holds only a weak
    // reference.
    juce::WeakReference<MainComponentBase> self (this);
    kdjuce::KdAlertComponent::showYesNo (this, TRANS ("Upload your program"),
                                         TRANS ("You can upload your program only. Do you agree?"),
                                         [self] (int answer) {
                                             if (auto* view = self.get())
                                                 view->startUpload (answer);
                                         });
}

void MainComponentBase::startUpload (int answer)
{
    if (answer != 1 || processor == nullptr)
        return;

    // A cancelled task that has not reported its end yet is stopped here;
    // it aborts within milliseconds.
    uploadTask.reset();
    // Each task gets a new number. If task 1 posted its end just before it was stopped, that
    // message arrives while task 2 is current, and uploadFinished drops it.
    uploadTask = std::make_unique<UploadTask> (*processor, *this, ++lastUploadId);

    uploadProgress = std::make_unique<UploadProgressComponent> ([this] { cancelUpload(); });
    uploadProgress->setBounds (getLocalBounds());
    addAndMakeVisible (*uploadProgress);
    if (isShowing())
        uploadProgress->grabKeyboardFocus();

    uploadTask->startThread();
}

juce::Component* MainComponentBase::getUploadProgress() const
{
    return uploadProgress.get();
}

void MainComponentBase::cancelUpload()
{
    // Returns at once: the worker is told to stop and ends on its own; its
    // end message then only deletes it.
    if (uploadTask != nullptr)
    {
        // The task object stays until its end message arrives, so isUploading remains true for a
        // moment after the panel has gone.
        uploadTask->cancelled = true;
        uploadTask->signalThreadShouldExit();
    }
    if (uploadProgress != nullptr)
    {
        // Called from the panel's own button or key handler: it goes away
        // at once and is deleted once that handler has returned.
        auto* panel = uploadProgress.release();
        removeChildComponent (panel);
        juce::MessageManager::callAsync ([panel] { delete panel; });
    }
}

void MainComponentBase::uploadFinished (int taskId, bool success)
{
    if (uploadTask == nullptr || uploadTask->id != taskId)
        return;
    // Read before the reset deletes the task. An upload that succeeded although it was cancelled
    // ends without a message.
    const bool report = ! uploadTask->cancelled;
    uploadTask.reset();
    if (uploadProgress != nullptr)
    {
        removeChildComponent (uploadProgress.get());
        uploadProgress.reset();
    }
    if (report && success)
        kdjuce::KdAlertComponent::showMessage (this, TRANS ("Upload Successful"),
                                               TRANS ("The program has been uploaded successfully!"));
}

//==============================================================================
juce::String MainComponentBase::programFileName (const juce::String& programName)
{
    return zal::platform::plainFileName (programName, ".zalprog", "Untitled");
}

void MainComponentBase::saveProgramToFile()
{
    if (processor == nullptr)
        return;

    // The program is written to a folder of this view's own first; when that
    // cannot be made or written, the player is told, as for any failed file
    // action. What ended instances left (killed, or their display gone) goes.
    removeExportFolder();
    zal::platform::removeTemporaryFoldersOfEndedProcesses (exportFolderKind);
    const auto name = programFileName (processor->getCurrentProgramName());
    const auto folder = zal::platform::createOwnedTemporaryFolder (exportFolderKind);
    const auto file = folder ? zal::platform::childFile (*folder, name) : std::nullopt;

    bool written = false;
    if (file)
    {
        juce::String whyNot;
        const auto text = processor->createProgramFileText (whyNot);
        if (whyNot.isNotEmpty())
            juce::Logger::writeToLog ("ZAL3: program not exported: " + whyNot);
        else
            written = file->replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    // Recorded even when the write failed, so that removeExportFolder below deletes the folder.
    if (folder)
        exportFolder = *folder;
    // Past this test both folder and file hold a value, because written becomes true only with a
    // file, and a file only with a folder. The dereferences in the capture below depend on it.
    if (! written)
    {
        removeExportFolder();
        kdjuce::KdAlertComponent::showMessage (this, TRANS ("Unexpected Error"),
                                               TRANS ("Error happened when creating temporary file."));
        return;
    }

    zal::fileDialogs::Request request;
    request.save = true;
    request.title = TRANS ("Choose a file to save...");
    request.initialFile = zal::platform::childFile (juce::File::getCurrentWorkingDirectory(), name).value_or (juce::File());
    request.patterns = "*.zalprog";
    request.extension = ".zalprog";

    // An answer counts only for the export it was asked for: a later Export
    // has replaced this one's folder.
    juce::WeakReference<MainComponentBase> self (this);
    zal::fileDialogs::launch (fileChooser, request, [self, owned = *folder, temporary = *file] (const juce::File& chosen) {
        auto* view = self.get();
        if (view == nullptr || view->exportFolder != owned)
            return;
        // An empty File means that the dialog was dismissed, so only the temporary folder is left
        // to clear.
        if (chosen == juce::File())
            view->removeExportFolder();
        else
            view->finishExport (temporary, chosen);
    });
}

void MainComponentBase::finishExport (const juce::File& temporary, const juce::File& chosen)
{
    // The target is replaced only by a complete new file: it is written
    // beside the target and renamed over it, so a failure leaves it as it was.
    // Either way the export is over: a new try is a new Export.
    juce::MemoryBlock data;
    // The target is not touched unless the temporary file was read back in full.
    const bool saved = temporary.loadFileAsData (data) && zal::platform::replaceFileAtomically (chosen, data).wasOk();
    removeExportFolder();
    if (saved)
        return;
    kdjuce::KdAlertComponent::showMessage (this, TRANS ("Failed to save file"),
                                           TRANS ("Failed to save file. Please choose a different name and retry."));
}
