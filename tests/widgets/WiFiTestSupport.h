// Shared fixture of the Wi-Fi tests: a scripted network manager (the fake
// sudo and nmcli of fake-nm/ first on PATH, driven through files of a fresh
// folder) and fast timings for the selector.
#pragma once

#include "addons/widgets/KdWiFiSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace wifitest
{
class FakeNetworkManager
{
public:
    FakeNetworkManager()
    {
        const char* home = std::getenv("HOME");
        folder = juce::File(home != nullptr ? home : "/tmp")
                     .getChildFile("fake-nm")
                     .getNonexistentChildFile("run", "", false);
        folder.createDirectory();
        setenv("FAKE_NM_DIR", folder.getFullPathName().toRawUTF8(), 1);

        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        setenv("PATH", (scriptFolder().getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    ~FakeNetworkManager()
    {
        setenv("PATH", savedPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    static juce::File scriptFolder()
    {
        const char* source = std::getenv("ZAL_SOURCE_DIR");
        if (source != nullptr)
            return juce::File(source).getChildFile("tests/widgets/fake-nm");
        return juce::File(__FILE__).getParentDirectory().getChildFile("fake-nm");
    }

    // Scripts one step (rescan, list, down, connect, show): its standard
    // output, exit code and standard error.
    void script(const juce::String& step, const juce::String& out, int exitCode = 0, const juce::String& err = {})
    {
        folder.getChildFile(step + ".out").replaceWithText(out);
        folder.getChildFile(step + ".exit").replaceWithText(juce::String(exitCode));
        folder.getChildFile(step + ".err").replaceWithText(err);
        folder.getChildFile(step + ".hang").deleteFile();
    }

    void list(const juce::String& terseLines) { script("list", terseLines); }

    // The step never ends until killed.
    void hang(const juce::String& step) { folder.getChildFile(step + ".hang").create(); }

    // The step answers only after this many seconds.
    void delay(const juce::String& step, double seconds)
    {
        folder.getChildFile(step + ".delay").replaceWithText(juce::String(seconds, 3));
    }

    // The step's process ignores SIGTERM while it hangs.
    void ignoreTerm(const juce::String& step) { folder.getChildFile(step + ".ignore-term").create(); }

    // sudo wants a password: without -n it waits for one for good.
    void sudoWantsPassword() { folder.getChildFile("sudo.password").create(); }

    // Whether the process of the step's last call still runs (a zombie does not count).
    bool isRunning(const juce::String& step) const
    {
        const auto pid = folder.getChildFile(step + ".pid").loadFileAsString().trim();
        if (pid.isEmpty())
            return false;
        const auto stat = juce::File("/proc/" + pid + "/stat").loadFileAsString();
        const auto state = stat.fromLastOccurrenceOf(")", false, false).trim();
        return state.isNotEmpty() && ! state.startsWith("Z");
    }

    // Hides sudo: PATH holds nothing that could start it.
    void removeSudo() { setenv("PATH", "/nonexistent", 1); }

    // Every call so far: "sudo -n nmcli" (or "sudo nmcli", "nmcli"), then one
    // argument an entry, then each line read on standard input as "> " + line.
    std::vector<juce::StringArray> calls() const
    {
        std::vector<juce::StringArray> result;
        juce::StringArray lines;
        lines.addLines(folder.getChildFile("calls.log").loadFileAsString());
        juce::StringArray current;
        for (const auto& line : lines)
        {
            if (line == "--")
                result.push_back(std::exchange(current, {}));
            else
                current.add(line);
        }
        return result;
    }

    // The calls whose arguments (after "sudo -n nmcli") start with these words.
    std::vector<juce::StringArray> callsOf(const juce::StringArray& prefix) const
    {
        std::vector<juce::StringArray> result;
        for (const auto& call : calls())
        {
            bool match = call.size() > prefix.size();
            for (int i = 0; match && i < prefix.size(); ++i)
                match = call[i + 1] == prefix[i];
            if (match)
                result.push_back(call);
        }
        return result;
    }

    // The connect commands: nmcli asking for the name and password on standard input.
    std::vector<juce::StringArray> connects() const { return callsOf({ "--ask", "device", "wifi", "connect" }); }

    size_t count(const juce::String& words) const
    {
        return callsOf(juce::StringArray::fromTokens(words, " ", "")).size();
    }

    juce::File folder;

private:
    juce::String savedPath;
};

// Waits short enough for tests, long enough for a loaded CI machine. The
// timer stays out of the way unless a test asks for it.
inline kdjuce::KdWiFiSelector::Timings fastTimings()
{
    kdjuce::KdWiFiSelector::Timings t;
    t.scanPeriodMs = 3600 * 1000;
    t.rescanTimeoutMs = 5000;
    t.listTimeoutMs = 5000;
    t.releaseTimeoutMs = 5000;
    t.afterReleaseMs = 0;
    t.connectTimeoutMs = 5000;
    t.afterConnectMs = 0;
    t.checkTimeoutMs = 5000;
    return t;
}

// Chooses a row as a click on the list does.
inline void choose(kdjuce::KdWiFiSelector& selector, int row)
{
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &selector, &selector, juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 1, false);
    selector.listBoxItemClicked(row, event);
}

// Names of the networks in list order.
inline juce::StringArray names(const kdjuce::KdWiFiSelector& selector)
{
    juce::StringArray result;
    for (const auto& n : selector.getNetworks())
        result.add(n.ssid);
    return result;
}
} // namespace wifitest
