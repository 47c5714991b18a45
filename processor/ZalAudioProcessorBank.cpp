#include "processor/ZalAudioProcessor.h"

#include "engine/ZalCore.h"
#include "platform/AtomicFileReplace.h"
#include "platform/FileTimes.h"
#include "processor/OutsideXml.h"
#include "processor/ProgramFolders.h"
#include "processor/ProgramTexts.h"
#include "processor/XmlDocumentText.h"

#include <ZalFactoryPrograms.h>


namespace
{
constexpr int bankSize = 128;
// A full bank is about 1.3 MB, one of 128 programs with Japanese names and
// comments at their limits about 2.6 MB; the cap of a host state (32 MB) is far
// beyond, and a document at it is read within 100 MB.
constexpr size_t maxBankFileBytes = 32 * 1024 * 1024;

juce::File bankFile (const juce::URL& url)
{
    return url.getLocalFile();
}

// JUCE's default text format: declaration, two CR LF, two-space indent, wrap
// 60; none when the bank would not read back (the file ends with a zero byte).
zal::CheckedXmlText bankFileText (const juce::XmlElement& bank)
{
    return zal::xmlDocumentTextWithin (bank, zal::OutsideXmlLimits { maxBankFileBytes - 1, 32 });
}

void logBank (const juce::String& text)
{
    juce::Logger::writeToLog ("ZAL3: " + text);
}

// Keeps an unreadable bank beside the new one instead of overwriting it: the
// user's 128 programs may still be recoverable from it.
void moveAside (const juce::File& file, const juce::String& problem)
{
    if (! file.existsAsFile() || file.getSize() == 0)
    {
        logBank ("program bank " + file.getFullPathName() + " is empty or no file (" + problem + "): factory programs restored");
        return;
    }
    auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable)")
                     .withFileExtension (file.getFileExtension());
    aside = aside.getNonexistentSibling (false);
    if (file.moveFileTo (aside))
        logBank ("program bank " + file.getFullPathName() + " is damaged (" + problem + "): moved aside to "
             + aside.getFullPathName() + ", factory programs restored");
    else
        logBank ("program bank " + file.getFullPathName() + " is damaged (" + problem
             + ") and could not be moved aside: it is replaced by the factory programs");
}

// The bank document in the file, or null with the reason.
std::unique_ptr<juce::XmlElement> readBankFile (const juce::File& file, juce::String& problem)
{
    auto parsed = zal::parseOutsideXml (file, zal::bankFileLimits (maxBankFileBytes));
    problem = parsed.error;
    // Texts past their limits (an earlier version kept any length) are cut
    // here, so the bank read is one that can be written back.
    if (parsed.element != nullptr)
        zal::cutBankProgramTexts (*parsed.element);
    return std::move (parsed.element);
}
} // namespace

void ZalAudioProcessor::parseFactoryPrograms()
{
    // Read like any bank: one reader for every document the program takes in.
    factoryPrograms = zal::parseOutsideXml (ZalFactoryPrograms::Factory_zalpresets,
                                            (size_t) ZalFactoryPrograms::Factory_zalpresetsSize)
                          .element;
}

// The initial sound in every slot: only when the embedded factory bank is
// missing (as while the factory bank tool builds it).
void ZalAudioProcessor::buildInitialBank()
{
    for (auto& fx : defaultFxPrograms)
        if (fx != nullptr)
            applyFxProgramXml (*fx);

    auto initial = createProgramStateXml();
    programBank = std::make_unique<juce::XmlElement> ("Programs");
    if (initial == nullptr)
        return;
    if (auto* current = initial->getChildByName ("CurrentProgram"))
        if (auto* program = current->getChildByName ("ZALProgram"))
            if (auto* name = program->getChildByName ("Name"))
            {
                name->deleteAllChildElements();
                name->addTextElement ("Init");
            }
    updatePatchMD5 (*initial);
    for (int i = 0; i < bankSize; ++i)
        programBank->addChildElement (new juce::XmlElement (*initial));
}

juce::URL ZalAudioProcessor::getProgramBankFile() const
{
    return getAppDataFolder().getChildURL ("Default.zalpresets");
}

void ZalAudioProcessor::loadProgramBank (bool force)
{
    const auto file = bankFile (getProgramBankFile());
    const auto fileTime = zal::platform::lastWriteTimeMillis (file);

    if (programBank != nullptr && ! force)
    {
        // Entries renamed here and not yet saved stay on top of the other instance's file.
        if (programBankFileTime < fileTime || zal::platform::fileStamp (file) != programBankFileStamp)
            takeUpNewerBankFile();
        return;
    }

    programBankFileTime = fileTime;
    programBankFileStamp = zal::platform::fileStamp (file);
    unsavedBankSlots.clear();

    bool unreadable = false;
    juce::String problem;
    programBank.reset();
    if (file.existsAsFile())
    {
        programBank = readBankFile (file, problem);
        unreadable = programBank == nullptr;
    }

    if (programBank == nullptr)
    {
        if (unreadable)
            moveAside (file, problem);
        restoreFactoryPrograms();
    }
}

void ZalAudioProcessor::takeUpNewerBankFile()
{
    const auto file = bankFile (getProgramBankFile());
    const auto stamp = zal::platform::fileStamp (file);
    if (programBank == nullptr || stamp.isEmpty() || stamp == programBankFileStamp)
        return;

    juce::String problem;
    auto theirs = readBankFile (file, problem);
    if (theirs == nullptr)
    {
        // Ours is written over it; the damaged one is kept.
        moveAside (file, problem);
        return;
    }
    for (int i = 0; i < unsavedBankSlots.size(); ++i)
    {
        const int slot = unsavedBankSlots[i];
        auto* mine = programBank->getChildElement (slot);
        auto* other = theirs->getChildElement (slot);
        if (mine != nullptr && other != nullptr)
            *other = *mine;
    }
    programBank = std::move (theirs);
    programBankFileTime = zal::platform::lastWriteTimeMillis (file);
    programBankFileStamp = stamp;
}

bool ZalAudioProcessor::saveProgramBank()
{
    // Another instance may have saved since: its entries stay, ours go on top.
    takeUpNewerBankFile();
    return writeProgramBankFile();
}

bool ZalAudioProcessor::writeProgramBankFile()
{
    if (programBank == nullptr)
        return false;

    const auto file = bankFile (getProgramBankFile());
    const auto checked = bankFileText (*programBank);
    if (! checked.wasOk())
    {
        logBank ("program bank not saved: it would not read back: " + checked.whyNot);
        return false;
    }
    juce::MemoryOutputStream text;
    text << checked.text;
    text.writeByte (0);

    const auto result = zal::platform::replaceFileAtomically (file, text.getData(), text.getDataSize());
    programBankFileTime = zal::platform::lastWriteTimeMillis (file);
    if (result.wasOk())
    {
        programBankFileStamp = zal::platform::fileStamp (file);
        unsavedBankSlots.clear();
    }
    else
        logBank ("program bank not saved: " + result.getErrorMessage());
    return result.wasOk();
}

bool ZalAudioProcessor::restoreFactoryPrograms()
{
    programBank = std::make_unique<juce::XmlElement> ("Programs");
    if (factoryPrograms == nullptr || factoryPrograms->getFirstChildElement() == nullptr)
    {
        buildInitialBank();
    }
    else
    {
        auto* first = factoryPrograms->getFirstChildElement();
        for (int i = 0; i < bankSize; ++i)
        {
            auto* entry = factoryPrograms->getChildElement (i);
            programBank->addChildElement (new juce::XmlElement (entry != nullptr ? *entry : *first));
        }
    }
    unsavedBankSlots.clear();
    return writeProgramBankFile();
}

bool ZalAudioProcessor::writeProgramToBank (int index)
{
    // getChildElement takes -1 as the first entry: never write there by accident.
    if (programBank == nullptr || index < 0 || programBank->getChildElement (index) == nullptr)
        return false;

    auto state = createProgramStateXml();
    if (state == nullptr)
        return false;
    const auto stored = readPatchMD5 (*state);
    const auto computed = updatePatchMD5 (*state);
    if (computed != stored)
    {
        engine->setProgramAuthor (userName.toStdString());
        state = createProgramStateXml();
        if (state == nullptr)
            return false;
    }

    // This slot goes over whatever another instance saved meanwhile.
    takeUpNewerBankFile();
    auto* entry = programBank->getChildElement (index);
    if (entry == nullptr)
        return false;
    *entry = *state;
    unsavedBankSlots.addRange ({ index, index + 1 });
    return writeProgramBankFile();
}

juce::SparseSet<int> ZalAudioProcessor::movePrograms (const juce::SparseSet<int>& rows, int insertIndex, bool* bankSaved)
{
    int target = juce::jmax (0, insertIndex);
    juce::Array<juce::XmlElement*> moved;
    const int currentBefore = currentProgramIndex;
    int currentAfter = currentBefore;

    // The move applies to the bank as another instance may have saved it.
    takeUpNewerBankFile();
    if (programBank != nullptr)
    {
        // The current program follows its entry, so the index keeps naming the sound that plays.
        auto* currentEntry = currentBefore >= 0 ? programBank->getChildElement (currentBefore) : nullptr;

        for (int i = rows.size(); --i >= 0;)
        {
            const int row = rows[i];
            auto* entry = row >= 0 ? programBank->getChildElement (row) : nullptr;
            if (entry == nullptr)
                continue;
            programBank->removeChildElement (entry, false);
            moved.insert (0, entry);
            if (row < target)
                --target;
        }
        target = juce::jmin (target, programBank->getNumChildElements());
        for (int i = 0; i < moved.size(); ++i)
            programBank->insertChildElement (moved[i], target + i);

        if (currentEntry != nullptr)
            for (int i = 0; i < programBank->getNumChildElements(); ++i)
                if (programBank->getChildElement (i) == currentEntry)
                    currentAfter = i;
    }

    if (currentAfter >= 0 && currentAfter != currentBefore)
        currentProgramIndex = currentAfter;

    broadcast ([] (Listener& l) { l.programListReordered(); });
    if (currentProgramIndex != currentBefore)
        broadcast ([index = currentProgramIndex] (Listener& l) { l.currentProgramChanged (index); });
    const bool saved = writeProgramBankFile();
    if (bankSaved != nullptr)
        *bankSaved = saved;

    juce::SparseSet<int> result;
    result.addRange ({ target, target + moved.size() });
    return result;
}

void ZalAudioProcessor::scanUserProgramFiles()
{
    userPrograms.walk ([] { return getUserSoundsFolder(); },
                       [this] { broadcast ([] (Listener& l) { l.userProgramsChanged(); }); });
}

bool ZalAudioProcessor::isScanningUserPrograms() const
{
    return userPrograms.isWalking();
}

int ZalAudioProcessor::getNumUserPrograms() const
{
    return userPrograms.size();
}

juce::String ZalAudioProcessor::getUserProgramName (int index) const
{
    return userPrograms.getName (index);
}

juce::File ZalAudioProcessor::getUserProgramFile (int index) const
{
    return userPrograms.getFile (index);
}

std::unique_ptr<juce::XmlElement> ZalAudioProcessor::readUserProgram (int index)
{
    return userPrograms.read (index);
}

bool ZalAudioProcessor::applyUserProgram (int index)
{
    auto state = readUserProgram (index);
    if (state == nullptr)
        return false;
    applyProgramStateXml (*state, true);
    return true;
}
