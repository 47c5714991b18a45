#include "processor/ZalAudioProcessor.h"

#include <cmath>
#include <utility>

namespace
{
std::atomic<HostValueCopy::Factory> hostValueCopyFactory { nullptr };

thread_local int hostRequestDepth = 0;

template <typename Bits>
void setAllBits (Bits& bits, int count)
{
    for (size_t word = 0; word < bits.size(); ++word)
    {
        const int first = (int) word * 32;
        const int inWord = juce::jlimit (0, 32, count - first);
        bits[word].store (inWord == 32 ? ~0u : (1u << inWord) - 1u);
    }
}

template <typename Bits, typename Fn>
void forEachBit (const Bits& bits, Fn&& fn)
{
    for (size_t word = 0; word < bits.size(); ++word)
    {
        auto set = bits[word].load();
        while (set != 0)
        {
            const int bit = juce::findHighestSetBit (set);
            set &= ~(1u << bit);
            fn ((int) word * 32 + bit);
        }
    }
}

template <typename Bits>
void clearBit (Bits& bits, int index)
{
    bits[(size_t) index / 32].fetch_and (~(1u << (index % 32)));
}

// The host's copy holds `value` for the parameter (a parameter it has no
// place for holds anything).
bool holds (HostValueCopy& copy, int index, float value)
{
    const double held = copy.read (index);
    return std::isnan (held) || (float) held == value;
}

bool holdsProgram (HostValueCopy& copy, double value)
{
    const double held = copy.read (HostValueCopy::program);
    return std::isnan (held) || std::abs (held - value) < 1.0e-9;
}
} // namespace

ZalAudioProcessor::HostRequest::HostRequest() { ++hostRequestDepth; }
ZalAudioProcessor::HostRequest::~HostRequest() { --hostRequestDepth; }
bool ZalAudioProcessor::HostRequest::isActive() { return hostRequestDepth > 0; }

void ZalAudioProcessor::setHostValueCopyFactory (HostValueCopy::Factory factory)
{
    hostValueCopyFactory.store (factory);
}

void ZalAudioProcessor::addListener (juce::AudioProcessorListener* listener)
{
    juce::AudioProcessor::addListener (listener);
    auto* factory = hostValueCopyFactory.load();
    auto copy = factory != nullptr && listener != nullptr ? factory (*listener, *this) : nullptr;
    if (copy == nullptr)
        return;

    const juce::ScopedLock hold (programStateLock);
    hostValueCopy = std::move (copy);
    hostValueCopyListener = listener;
    hostValueCopyUsable = false;
    connectionWaitsForPlay.store (true);
    // A host that connects reads the values as they are then; every one is
    // checked, and the ones it lacks are put in its copy, quietly: nothing
    // was loaded that it should hear as an edit. Edits still waiting stay.
    ParameterBits all {};
    setAllBits (all, numHostParameters);
    for (size_t word = 0; word < untoldQuietly.size(); ++word)
        untoldQuietly[word].fetch_or (all[word].load() & ~untoldAsEdits[word].load());
    auto expected = Untold::no;
    programUntold.compare_exchange_strong (expected, Untold::quietly);
}

void ZalAudioProcessor::hostCallBegins()
{
    // The controller registers as a listener half-way through the host's
    // connection, and makes its values after that: it is read and written
    // only once the host has made a call of its own since.
    const juce::ScopedLock hold (programStateLock);
    if (hostValueCopy != nullptr && ! hostValueCopyUsable)
    {
        hostValueCopyUsable = true;
        markHandOverPending();
    }
}

void ZalAudioProcessor::removeListener (juce::AudioProcessorListener* listener)
{
    {
        const juce::ScopedLock calling (hostCopyCallLock);
        const juce::ScopedLock hold (programStateLock);
        if (listener != nullptr && listener == hostValueCopyListener)
        {
            hostValueCopy.reset();
            hostValueCopyListener = nullptr;
        }
    }
    juce::AudioProcessor::removeListener (listener);
}

bool ZalAudioProcessor::isHostAnnouncementPending() const noexcept
{
    const auto any = [] (const ParameterBits& bits) {
        for (auto& word : bits)
            if (word.load() != 0)
                return true;
        return false;
    };
    return any (untoldQuietly) || any (untoldAsEdits) || programUntold.load() != Untold::no;
}

bool ZalAudioProcessor::anyUntoldQuietly() const noexcept
{
    for (auto& word : untoldQuietly)
        if (word.load() != 0)
            return true;
    return programUntold.load() == Untold::quietly;
}

double ZalAudioProcessor::programValueForHost()
{
    // As the VST3 wrapper's program parameter takes a program: its steps
    // are the programs.
    const int steps = getNumPrograms() - 1;
    return steps > 0 ? (double) getCurrentProgram() / (double) steps : 0.0;
}

void ZalAudioProcessor::setHostValueQuietly (int index, float plainValue)
{
    auto* parameter = hostParameters[index];
    const auto& range = parameter->getNormalisableRange();
    parameter->setValue (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

void ZalAudioProcessor::tellHostOfLoad()
{
    const juce::ScopedLock hold (programStateLock);
    ++loadsMade;
    // What the host connected to is superseded: this load is told instead.
    connectionWaitsForPlay.store (false);
    // The host's own loads and the construction's reach the host's copy
    // without an edit: a host takes an edit for a change of the preset it
    // picked, and sends an edit's value back to the processor later, after
    // whatever the host loads next.
    const bool quietly = HostRequest::isActive() || ! constructionFinished;
    setAllBits (quietly ? untoldQuietly : untoldAsEdits, numHostParameters);
    for (auto& word : quietly ? untoldAsEdits : untoldQuietly)
        word.store (0);
    programUntold.store (quietly ? Untold::quietly : Untold::asAnEdit);

    if (quietly)
        writeQuietValuesToHostCopy();
    else if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
             messageManager != nullptr && messageManager->isThisTheMessageThread())
        // At once: the host then has the edits in the order of the loads,
        // and the last one it sends back to the processor is this one's.
        tellEditsToHost();
    markHandOverPending();
}

void ZalAudioProcessor::writeQuietValuesToHostCopy()
{
    const juce::ScopedLock hold (programStateLock);
    if (hostValueCopy == nullptr || ! hostValueCopyUsable || connectionWaitsForPlay.load())
        return;
    auto& copy = *hostValueCopy;
    forEachBit (untoldQuietly, [&] (int index) {
        if (index >= numHostParameters)
            return;
        const float value = hostParameters.getUnchecked (index)->getValue();
        if (! holds (copy, index, value))
        {
            copy.write (index, value);
            hostCopyWritten = true;
        }
    });
    if (programUntold.load() == Untold::quietly)
        if (const double value = programValueForHost(); ! holdsProgram (copy, value))
        {
            copy.write (HostValueCopy::program, value);
            hostCopyWritten = true;
        }
}

void ZalAudioProcessor::tellEditsToHost()
{
    const juce::ScopedLock hold (programStateLock);
    const auto copy = hostValueCopyUsable ? hostValueCopy : nullptr;
    if (hostValueCopy != nullptr && copy == nullptr)
        return; // told once the host's copy can be read
    bool untold = false;
    forEachBit (untoldAsEdits, [&] (int index) {
        if (index >= numHostParameters)
        {
            clearBit (untoldAsEdits, index);
            return;
        }
        auto* parameter = hostParameters.getUnchecked (index);
        const float value = parameter->getValue();
        if (copy == nullptr || ! holds (*copy, index, value))
        {
            // One gesture a value, as a host records a knob turned. JUCE's
            // controller drops it while the host's state call runs: the
            // check below then finds it missing, and the next tick tells it again.
            tellingThread.store (juce::Thread::getCurrentThreadId());
            tellingIndex.store (index);
            parameter->beginChangeGesture();
            parameter->sendValueChangedMessageToListeners (value);
            parameter->endChangeGesture();
            tellingIndex.store (-1);
        }
        if (copy == nullptr || holds (*copy, index, value))
            clearBit (untoldAsEdits, index);
        else
            untold = true;
    });

    if (programUntold.load() == Untold::asAnEdit)
    {
        const double value = programValueForHost();
        // The wrapper's program parameter follows the current program, as
        // an edit where the host does not have it yet.
        if (copy == nullptr || ! holdsProgram (*copy, value))
            updateHostDisplay (ChangeDetails().withProgramChanged (true));
        auto expected = Untold::asAnEdit;
        if (copy == nullptr || holdsProgram (*copy, value))
            programUntold.compare_exchange_strong (expected, Untold::no);
        else
            untold = true;
    }
    if (untold)
        markHandOverPending();
}

void ZalAudioProcessor::askHostToReadQuietValues()
{
    std::shared_ptr<HostValueCopy> copy;
    juce::uint32 loadsBefore = 0;
    {
        const juce::ScopedLock hold (programStateLock);
        if (! anyUntoldQuietly())
            return;
        if (hostValueCopy == nullptr)
        {
            // No host reads them: the standalone program has none. A plug-in's
            // host connects later, and its connection marks them again.
            for (auto& word : untoldQuietly)
                word.store (0);
            auto expected = Untold::quietly;
            programUntold.compare_exchange_strong (expected, Untold::no);
            return;
        }
        if (! hostValueCopyUsable || connectionWaitsForPlay.load())
            return; // asked once the copy can be read, and the host plays
        copy = hostValueCopy;
        loadsBefore = loadsMade;
        // Nothing put in the copy since the host last read it (or since it
        // connected): it holds every value already, and a reading would only
        // make a host take them for changes of its own.
        if (! std::exchange (hostCopyWritten, false))
        {
            forEachBit (untoldQuietly, [&] (int index) {
                if (index >= numHostParameters || holds (*copy, index, hostParameters.getUnchecked (index)->getValue()))
                    clearBit (untoldQuietly, index);
            });
            if (holdsProgram (*copy, programValueForHost()))
            {
                auto expected = Untold::quietly;
                programUntold.compare_exchange_strong (expected, Untold::no);
            }
            if (anyUntoldQuietly())
                markHandOverPending();
            return;
        }
    }

    HostValueCopy::Reading reading;
    {
        const juce::ScopedLock calling (hostCopyCallLock);
        {
            const juce::ScopedLock hold (programStateLock);
            if (hostValueCopy != copy)
                return; // the host let go of its controller meanwhile
        }
        reading = copy->askHostToReadAgain();
    }
    const juce::ScopedLock hold (programStateLock);
    if (hostValueCopy != copy)
        return;
    if (reading == HostValueCopy::Reading::notNow || (reading == HostValueCopy::Reading::done && loadsMade != loadsBefore))
    {
        // Asked again next turn: a load since the count was taken may have
        // put values in the copy while the host read it.
        hostCopyWritten = true;
        markHandOverPending();
        return;
    }
    // Read whole (or never to be read): each value the copy holds is told.
    forEachBit (untoldQuietly, [&] (int index) {
        if (reading == HostValueCopy::Reading::never || index >= numHostParameters
            || holds (*copy, index, hostParameters.getUnchecked (index)->getValue()))
            clearBit (untoldQuietly, index);
    });
    if (programUntold.load() == Untold::quietly && (reading == HostValueCopy::Reading::never || holdsProgram (*copy, programValueForHost())))
    {
        auto expected = Untold::quietly;
        programUntold.compare_exchange_strong (expected, Untold::no);
    }
    if (anyUntoldQuietly())
        markHandOverPending();
}
