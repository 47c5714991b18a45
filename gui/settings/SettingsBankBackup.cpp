// Bank backup and restore of the settings pages.
#include "gui/settings/SettingsComponentBase.h"

#include "addons/widgets/KdAlertComponent.h"
#include "processor/FileChooserSeam.h"
#include "platform/AtomicFileReplace.h"
#include "platform/PlainFileName.h"
#include "processor/OutsideXml.h"
#include "processor/ProgramTexts.h"
#include "processor/XmlDocumentText.h"

namespace
{
// A full bank is about 1.3 MB, one of 128 programs with Japanese names and
// comments at their limits about 2.6 MB; the cap of a host state (32 MB) is far
// beyond, and a document at it is read within 100 MB.
constexpr size_t maxBackupBytes = 32 * 1024 * 1024;
// Must keep the same ending as backupFileName() and the extension in the save request, or the load
// dialog would filter out the files written here.
const char* const backupPattern = "*.zalpresets";

// "10 Dec 2026 14-07-52": no colons, which some file systems refuse.
juce::String dateTimeText (juce::Time when)
{
    // The English short forms double as the keys for TRANS, so changing one loses its translation.
    // getMonth() counts from 0, which fits the table without an offset.
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Day and hour stay unpadded while minutes and seconds get two digits: five past nine and
    // three seconds gives "9-05-03".
    return juce::String (when.getDayOfMonth()) + " " + TRANS (months[when.getMonth()]) + " "
         + juce::String (when.getYear()) + " " + juce::String (when.getHours()) + "-"
         + juce::String (when.getMinutes()).paddedLeft ('0', 2) + "-"
         + juce::String (when.getSeconds()).paddedLeft ('0', 2);
}
} // namespace

// Hands out a reference to one shared function object, so assigning to it replaces the clock for
// all settings pages. It starts empty, which callers take to mean the current time.
std::function<juce::Time()>& SettingsComponentBase::backupClock()
{
    static std::function<juce::Time()> clock;
    return clock;
}

juce::String SettingsComponentBase::backupFileName (juce::Time when)
{
    return "ZALPresets " + dateTimeText (when) + ".zalpresets";
}

// Returns an empty text for a usable bank and otherwise the first reason against it, worded for
// the log. Only the structure is checked, not the values inside the programs.
juce::String SettingsComponentBase::whyNotABank (const juce::XmlElement& root)
{
    if (! root.hasTagName ("Programs"))
        return "the document is a <" + root.getTagName() + ">, not a bank";
    if (root.getNumChildElements() == 0)
        return "the bank holds no programs";
    // Counted from 0, so a fault in the first program is reported as "entry 0".
    int index = 0;
    for (auto* child : root.getChildIterator())
    {
        // What the engine needs to load a program.
        auto* current = child->hasTagName ("ZALState") ? child->getChildByName ("CurrentProgram") : nullptr;
        // A missing element at one level carries null down to the next, so a wrong tag, no
        // CurrentProgram and no ZALProgram all end in the same message.
        auto* program = current != nullptr ? current->getChildByName ("ZALProgram") : nullptr;
        if (program == nullptr)
            return "entry " + juce::String (index) + " is not a program";
        // Presence is enough: an empty Comment element passes, a missing one does not.
        for (auto* part : { "Name", "Author", "Comment", "Parameters" })
            if (program->getChildByName (part) == nullptr)
                return "entry " + juce::String (index) + " has no " + part;
        ++index;
    }
    return {};
}

void SettingsComponentBase::launchBackupPresetsChooser()
{
    // The first pair of brackets fetches the function object, the second calls it. An empty one
    // must not be called, hence the test.
    const auto now = backupClock() ? backupClock()() : juce::Time::getCurrentTime();
    zal::fileDialogs::Request request;
    request.save = true;
    request.title = TRANS ("Specify a file to save...");
    // If no path can be made from the folder and the name, the dialog starts from an empty File.
    request.initialFile = zal::platform::childFile (juce::File::getCurrentWorkingDirectory(), backupFileName (now))
                              .value_or (juce::File());
    request.patterns = backupPattern;
    request.extension = ".zalpresets";

    // The dialog may outlive the page, so the callback holds a weak reference and does nothing
    // once the page is deleted. An empty File means that no file was chosen.
    juce::WeakReference<SettingsComponentBase> self (this);
    zal::fileDialogs::launch (fileChooser, request, [self] (const juce::File& chosen) {
        if (auto* page = self.get(); page != nullptr && chosen != juce::File())
            page->writePresetsFile (chosen);
    });
}

// Turns the bank into text, checks it against the limits and only then replaces the target. A
// failure at any step leads to one log line and one message to the user.
void SettingsComponentBase::writePresetsFile (const juce::File& target)
{
    const auto* bank = processor->getProgramBank();
    // The old file stays whole until the new one is complete beside it.
    juce::Result result = juce::Result::fail ("no bank");
    // Without a bank or an existing target folder nothing is written and the failure set above
    // stands.
    if (bank != nullptr && target.getParentDirectory().isDirectory())
    {
        // A backup its restore would refuse is not written.
        const auto checked = zal::xmlDocumentTextWithin (*bank, zal::OutsideXmlLimits { maxBackupBytes, 32 });
        // The byte count leaves out the terminating zero, so the file holds only the text.
        result = checked.wasOk() ? zal::platform::replaceFileAtomically (target, checked.text.toRawUTF8(),
                                                                         checked.text.getNumBytesAsUTF8())
                                 : juce::Result::fail ("it would not read back: " + checked.whyNot);
    }
    if (result.failed())
    {
        juce::Logger::writeToLog ("ZAL3: bank backup not written: " + target.getFullPathName() + ": " + result.getErrorMessage());
        showWriteFailure();
    }
}

void SettingsComponentBase::launchLoadPresetsChooser()
{
    zal::fileDialogs::Request request;
    request.save = false;
    request.title = TRANS ("Select a presets file to load...");
    request.patterns = backupPattern;

    juce::WeakReference<SettingsComponentBase> self (this);
    zal::fileDialogs::launch (fileChooser, request, [self] (const juce::File& chosen) {
        if (auto* page = self.get(); page != nullptr && chosen != juce::File())
            page->loadPresetsFile (chosen);
    });
}

// Checks everything before it touches the live bank, so a refused file leaves the current programs
// as they were.
void SettingsComponentBase::loadPresetsFile (const juce::File& source)
{
    auto parsed = zal::parseOutsideXml (source, zal::bankFileLimits (maxBackupBytes));
    auto* bank = processor->getProgramBank();
    // The order matters: the parsed element is tested for null before whyNotABank() dereferences
    // it.
    if (parsed.element == nullptr || bank == nullptr || whyNotABank (*parsed.element).isNotEmpty())
    {
        juce::Logger::writeToLog ("ZAL3: presets file not loaded: " + source.getFullPathName() + ": "
                                  + (parsed.element == nullptr ? parsed.error : whyNotABank (*parsed.element)));
        kdjuce::KdAlertComponent::showMessage (alertParent(), TRANS ("Failed to load presets"),
                                               TRANS ("The specified file is unable to load or not an ZAL presets file."));
        return;
    }

    // Works on the parsed copy before it is assigned, so the live bank never holds the uncut
    // texts. The assignment then copies the content into the existing element, and pointers to the
    // bank itself stay valid.
    zal::cutBankProgramTexts (*parsed.element);
    *bank = *parsed.element;
    // Saved at once: otherwise a restart, or another instance saving its
    // bank, would quietly bring the old programs back.
    const bool written = processor->saveProgramBank();
    // Selects the first program of the new bank even if saving failed, because the loaded bank is
    // already in use; the failure is reported afterwards.
    processor->chooseProgram (0);
    if (! written)
        showWriteFailure();
}
