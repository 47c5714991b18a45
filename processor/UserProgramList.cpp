#include "processor/UserProgramList.h"

#include "engine/ZalProgram.h"
#include "platform/FilesBelow.h"
#include "processor/OutsideXml.h"

namespace zal
{
namespace
{
// About 490 elements and texts make a program state; eight times that is
// still a program, and a file of nothing but elements is refused early.
constexpr int maxProgramNodes = 4096;

std::function<void (const juce::File&)>& readPause()
{
    static std::function<void (const juce::File&)> pause;
    return pause;
}

void logSkipped (const juce::File& file, const juce::String& why)
{
    juce::Logger::writeToLog ("ZAL3: program file skipped: " + file.getFullPathName() + ": " + why);
}

bool isProgramFileName (const juce::File& file)
{
    // Both endings: the export writes ".zalprog" into this folder. Without
    // regard to case, as users of other systems name their files ("Lead.XML").
    const auto ending = file.getFileExtension();
    return ending.equalsIgnoreCase (".xml") || ending.equalsIgnoreCase (".zalprog");
}

// The program state in the file, or null with the reason.
std::unique_ptr<juce::XmlElement> readProgram (const juce::File& file, juce::String& why)
{
    auto parsed = parseOutsideXml (file, OutsideXmlLimits { UserProgramList::maxProgramBytes, 32, maxProgramNodes });
    auto& root = parsed.element;
    if (root == nullptr)
        why = parsed.error.isNotEmpty() ? parsed.error : juce::String ("not an XML document");
    else if (root->getTagName() != "ZALState")
        why = "not a program (its root is " + root->getTagName() + ")";
    else if (auto* current = root->getChildByName ("CurrentProgram"); current == nullptr || current->getChildByName ("ZALProgram") == nullptr)
        why = "no program in it";
    else
        return std::move (root);
    return nullptr;
}

// As the engine reads it, cut so that a row draws at once whatever the file holds.
juce::String listedName (const juce::XmlElement& state)
{
    auto* name = state.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name");
    return name != nullptr ? name->getAllSubText().substring (0, ZalProgram::maxNameLength) : juce::String();
}
} // namespace

UserProgramList::~UserProgramList()
{
    walker.signalThreadShouldExit();
    walker.waitForThreadToExit (-1);
    cancelPendingUpdate();
}

void UserProgramList::setReadPause (std::function<void (const juce::File&)> pause)
{
    readPause() = std::move (pause);
}

void UserProgramList::walk (std::function<juce::File()> folder, std::function<void()> changed)
{
    onChange = std::move (changed);
    walking = true;
    {
        const std::lock_guard<std::mutex> hold (lock);
        folderOfWalk = std::move (folder);
        walkAsked = true;
        if (walkRunning)
            return;
        walkRunning = true;
    }
    // A thread that has just given up its last walk is on its way out.
    walker.waitForThreadToExit (-1);
    walker.startThread();
}

void UserProgramList::Walker::run()
{
    for (;;)
    {
        std::function<juce::File()> folder;
        {
            const std::lock_guard<std::mutex> hold (list.lock);
            list.walkAsked = false;
            folder = list.folderOfWalk;
        }
        auto found = list.walkOnce (folder());
        if (threadShouldExit())
            return;
        bool another = false;
        {
            const std::lock_guard<std::mutex> hold (list.lock);
            list.result = std::move (found);
            list.resultWaiting = true;
            another = list.walkAsked;
            list.walkRunning = another;
        }
        list.triggerAsyncUpdate();
        if (! another)
            return;
    }
}

std::vector<UserProgramList::Entry> UserProgramList::walkOnce (const juce::File& folder)
{
    std::vector<Entry> found;
    const auto end = platform::forEachFileBelow (folder, { maxFolderDepth, maxEntries }, [this, &found] (const juce::File& file, juce::int64 size) {
        if (walker.threadShouldExit())
            return false;
        if (! isProgramFileName (file))
            return true;
        if (size > (juce::int64) maxProgramBytes)
        {
            logSkipped (file, "larger than " + juce::String ((juce::int64) maxProgramBytes) + " bytes");
            return true;
        }
        if (readPause())
            readPause() (file);
        juce::String why;
        auto state = readProgram (file, why);
        if (state != nullptr)
            found.push_back ({ listedName (*state), file });
        else
            logSkipped (file, why);
        // The reader makes each element and attribute name a juce::Identifier,
        // kept in JUCE's one pool, a sorted array: in a folder of files with
        // thousands of names each, every new name would cost more than the
        // last. A file's names go with its tree.
        state.reset();
        juce::StringPool::getGlobalPool().garbageCollect();
        return true;
    });
    if (end.entryBound)
        juce::Logger::writeToLog ("ZAL3: the walk of " + folder.getFullPathName() + " stopped after " + juce::String (maxEntries)
                                  + " entries: programs beyond them are not listed");
    if (end.depthBound)
        juce::Logger::writeToLog ("ZAL3: folders more than " + juce::String (maxFolderDepth) + " levels below "
                                  + folder.getFullPathName() + " are not listed");
    return found;
}

void UserProgramList::handleAsyncUpdate()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (! resultWaiting)
            return;
        entries = std::move (result);
        result = {};
        resultWaiting = false;
        walking = walkRunning;
    }
    notify();
}

void UserProgramList::notify()
{
    // A listener may ask for another walk, which replaces onChange.
    if (auto call = onChange)
        call();
}

juce::String UserProgramList::getName (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? entries[(size_t) index].name : juce::String();
}

juce::File UserProgramList::getFile (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? entries[(size_t) index].file : juce::File();
}

int UserProgramList::indexOf (const juce::File& file) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].file == file)
            return (int) i;
    return -1;
}

std::unique_ptr<juce::XmlElement> UserProgramList::read (int index)
{
    if (! juce::isPositiveAndBelow (index, size()))
        return nullptr;
    auto& entry = entries[(size_t) index];
    juce::String why;
    auto state = readProgram (entry.file, why);
    if (state == nullptr)
    {
        logSkipped (entry.file, why);
        entries.erase (entries.begin() + index);
        notify();
        return nullptr;
    }
    if (auto name = listedName (*state); name != entry.name)
    {
        entry.name = name;
        notify();
    }
    return state;
}
} // namespace zal
