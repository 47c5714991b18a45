/*
 * Loads, renames and previews the entries of an XML program bank, and tracks whether the sound has
 * moved away from the program last loaded. Loading applies an entry to the engine, then records
 * its parameter values and name as the baseline for later comparisons. Browsing runs in the order
 * storeCompareSnapshot, previewProgram, restoreCompareSnapshot. While the snapshot is valid, bank
 * loads and renames of the engine's program are refused, and the current name comes from the
 * snapshot.
 */
#include "processor/ZalAudioProcessor.h"

#include "effects/KdfxCore.h"
#include "engine/ZalCore.h"
#include "processor/ProgramTexts.h"

namespace
{
juce::XmlElement* programElement (juce::XmlElement& state)
{
    if (auto* current = state.getChildByName ("CurrentProgram"))
        return current->getChildByName ("ZALProgram");
    return nullptr;
}
} // namespace

int ZalAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program; an empty bank still shows one slot,
    // which setCurrentProgram then refuses.
    return juce::jmax (1, programBank != nullptr ? programBank->getNumChildElements() : 0);
}

int ZalAudioProcessor::getCurrentProgram()
{
    return currentProgramIndex;
}

void ZalAudioProcessor::setCurrentProgram (int index)
{
    hostCallBegins();
    // Named so that it lives until the method returns; an unnamed temporary would be gone before
    // chooseProgram runs.
    const HostRequest request;
    chooseProgram (index);
}

void ZalAudioProcessor::chooseProgram (int index)
{
    const juce::ScopedLock hold (programStateLock);
    // A refused pick returns before the pending MIDI change is cleared, so that change stays
    // waiting.
    if (compareSnapshotValid || programBank == nullptr || index < 0 || index >= programBank->getNumChildElements())
        return;

    // A MIDI program change still waiting for the hand-over came before this pick.
    pendingProgramChange.store (-1);
    loadBankProgram (index);
}

void ZalAudioProcessor::loadBankProgram (int index)
{
    // The lock is re-entrant, so chooseProgram may already hold it here.
    const juce::ScopedLock hold (programStateLock);
    if (compareSnapshotValid || programBank == nullptr || index < 0 || index >= programBank->getNumChildElements())
        return;

    currentProgramIndex = index;
    auto* entry = programBank->getChildElement (index);
    // The digest goes into the bank entry in memory, ahead of the apply that hands its text to the
    // engine. An entry lacking Parameters or Comment stays without one.
    if (readPatchMD5 (*entry).isEmpty())
        updatePatchMD5 (*entry);

    // This call already compares against the previous program's baseline and may announce
    // "modified". The snapshot must therefore follow it, and the broadcasts below correct the
    // state.
    applyProgramStateXml (*entry, true);
    takeParameterSnapshot();
    // Read back from the engine, so a name cut on loading does not count as a rename.
    storedProgramName = getCurrentProgramName();
    programNameModified = false;
    programModified = parametersModified;

    broadcast ([index] (Listener& l) { l.currentProgramChanged (index); });
    broadcast ([] (Listener& l) { l.programDataChanged(); });
    broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
}

const juce::String ZalAudioProcessor::getProgramName (int index)
{
    if (programBank == nullptr || index < 0)
        return {};
    if (auto* entry = programBank->getChildElement (index))
        if (auto* program = programElement (*entry))
            if (auto* name = program->getChildByName ("Name"))
                return name->getAllSubText();
    // Reached for slot 0 of an empty bank too, since getNumPrograms still reports one program.
    return {};
}

void ZalAudioProcessor::changeProgramName (int index, const juce::String& name)
{
    const juce::ScopedLock hold (programStateLock);
    if (index < 0)
        return;
    // Computed up front because name means the XML element inside the lookup below.
    const auto newName = zal::cutProgramText (name, ZalProgram::maxNameLength);
    if (programBank != nullptr)
        if (auto* entry = programBank->getChildElement (index))
            if (auto* program = programElement (*entry))
                if (auto* name = program->getChildByName ("Name"))
                {
                    name->deleteAllChildElements();
                    name->addTextElement (newName);
                    // The range is half-open: index 3 gives { 3, 4 }, which marks slot 3 alone.
                    unsavedBankSlots.addRange ({ index, index + 1 });
                }

    // During browsing the engine holds a preview, so only the bank entry is renamed. Otherwise
    // storedProgramName keeps the loaded name, and the rename shows as modified.
    if (! compareSnapshotValid && index == getCurrentProgram())
    {
        engine->setProgramName (newName.toStdString());
        programNameModified = newName != storedProgramName;
        programModified = programNameModified || parametersModified;
        broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
    }

    broadcast ([index] (Listener& l) { l.programNameChanged (index); });
}

void ZalAudioProcessor::takeParameterSnapshot()
{
    for (int i = 0; i < numHostParameters; ++i)
    {
        parameterSnapshot[i] = getParameterPlainValue (i);
        parameterModifiedFlags[i] = 0;
    }
    parametersModified = false;
}

// Compares exactly, with no tolerance: a value loaded as 0.5 and moved to 0.6 sets its flag, and
// returning to 0.5 clears it. The loop never stops early because each flag has to be refreshed.
bool ZalAudioProcessor::updateModifiedState()
{
    bool any = false;
    for (int i = 0; i < numHostParameters; ++i)
    {
        parameterModifiedFlags[i] = getParameterPlainValue (i) != parameterSnapshot[i] ? 1 : 0;
        any = any || parameterModifiedFlags[i] != 0;
    }
    parametersModified = any;
    programNameModified = getCurrentProgramName() != storedProgramName;
    programModified = programNameModified || parametersModified;
    return programModified;
}

juce::String ZalAudioProcessor::getCurrentProgramName()
{
    if (compareSnapshotValid && compareSnapshot != nullptr)
        return getProgramField (*compareSnapshot, "Name");
    return juce::String::fromUTF8 (engine->program.name.c_str());
}

// Renames the engine's program only; the bank slot keeps its name, unlike with changeProgramName.
void ZalAudioProcessor::setCurrentProgramName (const juce::String& name)
{
    if (compareSnapshotValid)
        return;
    engine->setProgramName (name.toStdString());
    programNameModified = getCurrentProgramName() != storedProgramName;
    programModified = programNameModified || parametersModified;
    broadcast ([] (Listener& l) { l.programDataChanged(); });
    broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
}

void ZalAudioProcessor::storeCompareSnapshot()
{
    // Automation still waiting for the hand-over is part of the sound before browsing.
    applyPendingChanges();
    compareSnapshot = createProgramStateXml();
    // If the engine's program could not be read, browsing has no snapshot and
    // restoreCompareSnapshot does nothing.
    compareSnapshotValid = compareSnapshot != nullptr;
}

void ZalAudioProcessor::restoreCompareSnapshot (bool apply)
{
    if (! compareSnapshotValid)
        return;
    // Without apply, the previewed sound stays in the engine and is measured against the old
    // baseline below.
    if (apply && compareSnapshot != nullptr)
        applyProgramStateXml (*compareSnapshot, true);
    compareSnapshot.reset();
    // Cleared before the update so that the name compared is the engine's, not the snapshot's.
    compareSnapshotValid = false;
    updateModifiedState();
}

// Applies without notifying, so neither the host parameters nor the modified flags follow a
// preview.
void ZalAudioProcessor::previewProgram (int index, bool fromUserPrograms)
{
    if (fromUserPrograms)
    {
        if (! juce::isPositiveAndBelow (index, getNumUserPrograms()))
            return;
        if (auto state = readUserProgram (index))
            applyProgramStateXml (*state, false);
        else if (compareSnapshotValid && compareSnapshot != nullptr)
            // Its file has gone: the sound from before browsing, not the last preview under no name.
            applyProgramStateXml (*compareSnapshot, false);
        return;
    }
    // getChildElement takes -1 as the first entry; an empty selection previews nothing.
    if (programBank == nullptr || index < 0)
        return;
    if (auto* entry = programBank->getChildElement (index))
        applyProgramStateXml (*entry, false);
}

bool ZalAudioProcessor::isCurrentProgramStored()
{
    if (programBank == nullptr)
        return false;
    auto* entry = programBank->getChildElement (getCurrentProgram());
    if (entry == nullptr)
        return false;
    auto current = createProgramStateXml();
    // Both digests are computed afresh from parameter and effect texts, so a different name,
    // author or comment still counts as stored.
    return current != nullptr && computePatchMD5 (*current) == computePatchMD5 (*entry);
}

juce::String ZalAudioProcessor::getProgramComment() const
{
    return juce::String::fromUTF8 (engine->getProgramComment().c_str());
}

// Comment and author edits leave programModified alone, as it covers only name and parameters.
void ZalAudioProcessor::setProgramComment (const juce::String& comment)
{
    engine->setProgramComment (comment.toStdString());
}

void ZalAudioProcessor::setProgramAuthor (const juce::String& author)
{
    engine->setProgramAuthor (author.toStdString());
}
