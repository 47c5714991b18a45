#include "processor/ZalAudioProcessor.h"

#include "engine/ZalCore.h"
#include "processor/EditorLayoutTarget.h"
#include "processor/OutsideXml.h"
#include "processor/XmlDocumentText.h"

#include <cstdio>
#include <limits>

namespace
{
// Larger windows than this come from a broken or hostile chunk, not a screen.
constexpr int maxEditorDimension = 16384;

const char* const bypassTags[ZalAudioProcessor::numEffects] { "FxBypassPhaser", "FxBypassChorus", "FxBypassDelay1",
                                                              "FxBypassDelay2", "FxBypassReverb" };

void appendOption (juce::XmlElement& root, const char* tag, const juce::String& text)
{
    root.createNewChildElement (tag)->addTextElement (text);
}

// The text of the first element of that name (any case); empty when absent.
juce::String optionText (const juce::XmlElement& root, const char* tag)
{
    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (tag))
            continue;
        auto* first = child->getFirstChildElement();
        return first != nullptr && first->isTextElement() ? first->getText() : juce::String();
    }
    return {};
}

// As atol reads it: leading white space, an optional sign, then decimal
// digits up to the first other character; saturates instead of overflowing.
int parseInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = juce::jmin<juce::int64> (value * 10 + (p.getAndAdvance() - '0'), (juce::int64) 1 << 32);
    }
    value = negative ? -value : value;
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

juce::String formatTuning (double hz)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", hz);
    return text;
}
} // namespace

std::unique_ptr<juce::XmlElement> ZalAudioProcessor::createStateChunkXml()
{
    // While a program list previews entries, the project keeps the sound from before.
    auto root = compareSnapshotValid && compareSnapshot != nullptr
                    ? std::make_unique<juce::XmlElement> (*compareSnapshot)
                    : createProgramStateXml();
    if (root == nullptr)
        return nullptr;

    const auto flag = [] (bool b) { return juce::String (b ? 1 : 0); };
    appendOption (*root, "ProgramIndex", juce::String (getCurrentProgram()));
    appendOption (*root, "Tuning", formatTuning (engine->referencePitch.load()));
    appendOption (*root, "MidiProgramChangeFilter", flag (midiProgramChangeFilter.load()));
    appendOption (*root, "MobileEditor", flag (mobileEditor.load()));
    appendOption (*root, "MobileEditorSize", juce::String (mobileEditorSize.load()));
    appendOption (*root, "DesktopEditorSize", juce::String (desktopEditorSize.load()));
    appendOption (*root, "EditorWidth", juce::String (editorWidth.load()));
    appendOption (*root, "EditorHeight", juce::String (editorHeight.load()));
    appendOption (*root, "KnobMode", juce::String (knobMode));
    appendOption (*root, "BackgroundAudio", flag (backgroundAudio));
    appendOption (*root, "BreathCC", juce::String (engine->breathController.load()));
    appendOption (*root, "VibratoCC", juce::String (engine->vibratoController.load()));
    appendOption (*root, "GlideCC", juce::String (engine->glideController.load()));
    for (int i = 0; i < numEffects; ++i)
        appendOption (*root, bypassTags[i], flag (getFxBypass (i)));
    return root;
}

void ZalAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    hostCallBegins();
    const juce::ScopedLock hold (programStateLock);
    // Host automation that is still waiting for the hand-over belongs in the state.
    applyPendingChanges();
    juce::String whyNot;
    if (auto state = createStateChunkXml(); state != nullptr && ! zal::writeXmlStateChunk (*state, destData, &whyNot))
        juce::Logger::writeToLog ("ZAL3: state not given to the host: it would not read back: " + whyNot);
}

namespace
{
std::function<void()>& stateRestorePause()
{
    static std::function<void()> pause;
    return pause;
}
} // namespace

void ZalAudioProcessor::setStateRestorePause (std::function<void()> pause)
{
    stateRestorePause() = std::move (pause);
}

void ZalAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    hostCallBegins();
    // A host chunk is outside data: read by the program's own reader, and
    // ignored unless it is a program state.
    auto parsed = zal::parseOutsideXmlChunk (data, (size_t) juce::jmax (0, sizeInBytes),
                                             zal::OutsideXmlLimits { zal::maxStateChunkBytes, 32 });
    if (parsed.element == nullptr || ! parsed.element->hasTagName ("ZALState"))
    {
        juce::Logger::writeToLog ("ZAL3: host state not restored: "
                                  + (parsed.element == nullptr ? parsed.error
                                                               : "not a program state (its root is "
                                                                     + parsed.element->getTagName() + ")"));
        return;
    }

    const juce::ScopedLock hold (programStateLock);
    const HostRequest request;
    // A MIDI program change still waiting for the hand-over came before this
    // state, which supersedes it however late the message loop gets to it.
    pendingProgramChange.store (-1);
    // So do the values the host sent before it (a host that gives its stored
    // values ahead of the state): passed on after it, each would come back
    // from its normalised value, a rounding away from the state's own.
    for (auto* bits : { &pendingSoundBits, &pendingParameterBits })
        for (auto& word : *bits)
            word.store (0);
    applyStateChunkOptions (*parsed.element);
    if (stateRestorePause() != nullptr)
        stateRestorePause()();
    applyProgramStateXml (*parsed.element, true);
    // A project whose sound was edited after choosing its program reopens as modified.
    updateModifiedState();
}

void ZalAudioProcessor::applyStateChunkOptions (const juce::XmlElement& root)
{
    // Each present, non-empty option is applied in this order; absent ones
    // (an older chunk) keep the current value.
    const auto withInteger = [&root] (const char* tag, auto&& apply)
    {
        const auto text = optionText (root, tag);
        if (text.isNotEmpty())
            apply (parseInteger (text));
    };

    withInteger ("ProgramIndex", [this] (int v) {
        if (v >= 0 && v < getNumPrograms())
            setCurrentProgram (v);
    });
    withInteger ("KnobMode", [this] (int v) { setKnobMode (v); });

    // A controller number outside MIDI's range would never match an event.
    const auto controller = [] (std::atomic<int32_t>& target) {
        return [&target] (int v) {
            if (v >= 0 && v <= 127)
                target.store (v);
        };
    };
    withInteger ("BreathCC", controller (engine->breathController));
    withInteger ("VibratoCC", controller (engine->vibratoController));
    withInteger ("GlideCC", controller (engine->glideController));

    withInteger ("BackgroundAudio", [this] (int v) { backgroundAudio = v != 0; });
    const auto tuning = optionText (root, "Tuning");
    if (tuning.isNotEmpty())
        engine->setTuning (tuning.getDoubleValue());
    withInteger ("MidiProgramChangeFilter", [this] (int v) { midiProgramChangeFilter.store (v != 0); });
    withInteger ("MobileEditor", [this] (int v) { mobileEditor = v != 0; });
    withInteger ("MobileEditorSize", [this] (int v) { mobileEditorSize = v; });
    withInteger ("DesktopEditorSize", [this] (int v) { desktopEditorSize = v; });

    const auto dimension = [] (std::atomic<int>& target) {
        return [&target] (int v) {
            if (v >= -1 && v <= maxEditorDimension)
                target = v;
        };
    };
    withInteger ("EditorWidth", dimension (editorWidth));
    withInteger ("EditorHeight", dimension (editorHeight));

    for (int i = 0; i < numEffects; ++i)
        withInteger (bypassTags[i], [this, i] (int v) { setFxBypass (i, v != 0); });

    // An open editor follows the restored layout; the stored window size
    // (taken before the layout calls resize the window) waits for its next
    // timer tick. It is the player's size, so it is stored again: an editor
    // opened since the restore has stored the step it opened at.
    postEditorLayout ([this, width = editorWidth.load(), height = editorHeight.load()] (EditorLayoutTarget& editor) {
        editor.showMainComponent (! mobileEditor.load());
        editor.setMobileViewSize (mobileEditorSize.load());
        editor.setDesktopViewSize (desktopEditorSize.load());
        if (width > 0 && height > 0)
        {
            setEditorSize (width, height);
            setPendingEditorSize (width, height);
        }
    });
}

void ZalAudioProcessor::setFxBypass (int effectIndex, bool bypassed)
{
    // The audio thread reads a fixed set of five flags; other indices have no effect.
    if (effectIndex < 0 || effectIndex >= numEffects)
        return;
    fxBypass[(size_t) effectIndex].store (bypassed);
    broadcast ([effectIndex, bypassed] (Listener& l) { l.fxBypassChanged (effectIndex, bypassed); });
}

bool ZalAudioProcessor::getFxBypass (int effectIndex) const
{
    return effectIndex >= 0 && effectIndex < numEffects && fxBypass[(size_t) effectIndex].load();
}

void ZalAudioProcessor::setKnobMode (int mode)
{
    knobMode = mode == 0 || mode == 1 ? mode : 0;
    broadcast ([m = knobMode] (Listener& l) { l.knobModeChanged (m); });
}

void ZalAudioProcessor::setMobileEditor (bool mobile)
{
    mobileEditor = mobile;
    keepStepAsEditorSize();
    withEditorLayout ([mobile] (EditorLayoutTarget& editor) { editor.showMainComponent (! mobile); });
}

void ZalAudioProcessor::setMobileEditorSize (int size)
{
    mobileEditorSize = size;
    keepStepAsEditorSize();
    withEditorLayout ([size] (EditorLayoutTarget& editor) { editor.setMobileViewSize (size); });
}

void ZalAudioProcessor::setDesktopEditorSize (int size)
{
    desktopEditorSize = size;
    keepStepAsEditorSize();
    withEditorLayout ([size] (EditorLayoutTarget& editor) { editor.setDesktopViewSize (size); });
}

void ZalAudioProcessor::setPendingEditorSize (int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    pendingEditorSize.store ((juce::uint64) (juce::uint32) width << 32 | (juce::uint32) height);
}

juce::Point<int> ZalAudioProcessor::takePendingEditorSize()
{
    const auto packed = pendingEditorSize.exchange (0);
    return { (int) (juce::uint32) (packed >> 32), (int) (juce::uint32) packed };
}

juce::Component* ZalAudioProcessor::getEditorMainComponent()
{
    if (auto* target = dynamic_cast<EditorLayoutTarget*> (getActiveEditor()))
        return target->getMainComponent();
    return nullptr;
}

void ZalAudioProcessor::withEditorLayout (std::function<void (EditorLayoutTarget&)> call)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;
    if (messageManager->isThisTheMessageThread())
    {
        if (auto* target = dynamic_cast<EditorLayoutTarget*> (getActiveEditor()))
            call (*target);
        return;
    }
    // A host thread never builds views nor waits for the message thread:
    // the call runs there later, with whatever editor is open by then.
    postEditorLayout (std::move (call));
}

void ZalAudioProcessor::postEditorLayout (std::function<void (EditorLayoutTarget&)> call)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::MessageManager::callAsync ([weak = selfReference, call = std::move (call)] {
        if (auto* processor = weak.get())
            if (auto* target = dynamic_cast<EditorLayoutTarget*> (processor->getActiveEditor()))
                call (*target);
    });
}
void ZalAudioProcessor::setBackgroundAudio (bool enabled) { backgroundAudio = enabled; }

void ZalAudioProcessor::setEditorSize (int width, int height)
{
    editorWidth = width;
    editorHeight = height;
}

void ZalAudioProcessor::keepStepAsEditorSize()
{
    const auto size = mobileEditor.load() ? EditorLayoutTarget::compactStepSize (mobileEditorSize.load())
                                          : EditorLayoutTarget::desktopStepSize (desktopEditorSize.load());
    setEditorSize (size.x, size.y);
}
