#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zal
{
// The programs in the player's Sounds folder as a list shows them: each
// entry keeps only its name and its file, and a program is read from its
// file when it is chosen. The folder is walked on a thread of the list's
// own, never on the message thread; the list keeps what it has until a
// walk's result replaces it there. Message thread, except where noted.
class UserProgramList : private juce::AsyncUpdater
{
public:
    // A player's folder holds a few hundred programs a few folders deep (the
    // benchmark lists 2,000 within a second). A walk looks at no more than
    // 10,000 names and enters folders no more than 16 levels down, so a link
    // to a large tree (the whole disk) costs a fraction of a second.
    static constexpr int maxFolderDepth = 16;
    static constexpr int maxEntries = 10000;
    // A program file is a few kilobytes; one with the longest texts a
    // program keeps, about 40 KB. Older versions took longer comments.
    static constexpr size_t maxProgramBytes = 1024 * 1024;

    UserProgramList() = default;
    ~UserProgramList() override;

    // Starts a walk of the folder that `folder` names (asked on the walk's
    // thread, as it may create it), unless one is under way: then one more
    // follows it, so a file added meanwhile is found. `changed` runs on the
    // message thread whenever the entries change: a walk's result taken, or
    // an entry renamed or dropped by read().
    void walk (std::function<juce::File()> folder, std::function<void()> changed);
    // From a call to walk() until its result is in the list.
    bool isWalking() const { return walking; }

    int size() const { return (int) entries.size(); }
    // "" outside the list.
    juce::String getName (int index) const;
    juce::File getFile (int index) const;
    // The entry of `file`, or -1.
    int indexOf (const juce::File& file) const;

    // Entry `index`'s program, read from its file now; null outside the list.
    // A file that has gone, or holds no program any more, drops its entry; one
    // that holds another program now gives that, and its entry takes its name.
    std::unique_ptr<juce::XmlElement> read (int index);

    // Tests only: runs on the walk's thread before each file is read.
    static void setReadPause (std::function<void (const juce::File&)> pause);

private:
    struct Entry
    {
        juce::String name; // at most ZalProgram::maxNameLength characters
        juce::File file;
    };

    class Walker : public juce::Thread
    {
    public:
        explicit Walker (UserProgramList& l) : juce::Thread ("ZAL Sounds folder"), list (l) {}
        void run() override;

    private:
        UserProgramList& list;
    };

    void handleAsyncUpdate() override;
    std::vector<Entry> walkOnce (const juce::File& folder);
    void notify();

    std::vector<Entry> entries;
    bool walking = false;
    std::function<void()> onChange;
    Walker walker { *this };

    // Between the message thread and the walk's thread.
    std::mutex lock;
    std::function<juce::File()> folderOfWalk;
    bool walkAsked = false;  // another walk to run
    bool walkRunning = false; // the thread runs a walk or is about to
    bool resultWaiting = false;
    std::vector<Entry> result;
};
} // namespace zal
