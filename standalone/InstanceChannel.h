#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// One running program per user. JUCE's own hand-over of a second launch's
// command line is a broadcast that does nothing on Linux, so the first
// instance listens on a local socket in the user's own settings folder and a
// later launch sends its command line there and reads the answer.
class InstanceChannel : private juce::Thread
{
public:
    // Runs on the message thread with a later launch's command line; returns
    // an empty text when it was taken, else why not.
    using Handler = std::function<juce::String (const juce::String& commandLine)>;

    explicit InstanceChannel (juce::File socketFile);
    ~InstanceChannel() override;

    // First instance: takes over the socket (a stale one from a crashed run is
    // replaced) and serves later launches. False, with a reason, when it cannot.
    bool listen (Handler handler, juce::String& whyNot);

    struct Outcome
    {
        bool delivered = false; // a running instance took the command line
        juce::String answer;    // its answer: empty when loaded, else why not
    };
    // Later launch: hands the command line over, retrying the connection until
    // timeoutMs passes (the first instance may still be starting).
    static Outcome send (const juce::File& socketFile, const juce::String& commandLine, int timeoutMs);

    static constexpr size_t maxCommandLineBytes = 64 * 1024;

private:
    struct Request;
    void run() override;
    void serve (int connection);

    juce::File socketFile;
    int listenSocket = -1;
    std::shared_ptr<Handler> handler;
    // The channel thread's only view of the handler: set before the thread
    // starts, so the destructor's reset of handler races with nothing.
    std::weak_ptr<Handler> handlerForThread;
};
