#pragma once

// Runs tools/fake_community/fake_community.py for one test: a local stand-in
// for the community patch service on 127.0.0.1 with a free port. Needs
// ZAL_SOURCE_DIR (set for every test by zal_add_gtest) and python3.
//
//     FakeCommunityService service;                 // or service (true) for the stateful mode
//     client.setBaseAddress (service.baseUrl());    // "http://127.0.0.1:<port>"
//     ... drive the client ...
//     auto requests = service.log (1);              // waits until one request arrived
//     requests[0]["method"], ["path"], ["headers"] ([name, value] pairs), ["body"], ["headerBlock"]
//
// Control requests go over a plain socket, not juce::URL, so they never share
// state with the client under test. The service ends with the fixture, and by
// itself when the test process dies.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

class FakeCommunityService
{
public:
    explicit FakeCommunityService (bool stateful = false)
    {
        auto* sourceDir = std::getenv ("ZAL_SOURCE_DIR");
        auto script = juce::File (juce::String::fromUTF8 (sourceDir != nullptr ? sourceDir : "."))
                          .getChildFile ("tools/fake_community/fake_community.py");

        // Debian's interpreter directly: a version-manager shim in PATH can take a second to start.
        const juce::File debianPython ("/usr/bin/python3");
        juce::StringArray command { debianPython.existsAsFile() ? debianPython.getFullPathName() : juce::String ("python3"),
                                    script.getFullPathName(),
                                    "--parent-pid", juce::String (static_cast<int> (::getpid())),
                                    "--max-seconds", "600" };
        if (stateful)
            command.add ("--stateful");

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return;

        // The first line of its output is the port; reading blocks until it is there.
        juce::String firstLine;
        char c = 0;
        while (firstLine.length() < 16 && process.readProcessOutput (&c, 1) == 1 && c != '\n')
            firstLine << juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (c)));
        port = firstLine.trim().getIntValue();
    }

    ~FakeCommunityService()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000); // reaps it; ChildProcess's destructor would not
    }

    FakeCommunityService (const FakeCommunityService&) = delete;
    FakeCommunityService& operator= (const FakeCommunityService&) = delete;

    bool isRunning() const { return port > 0; }
    int getPort() const { return port; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port); }
    juce::String downloadBaseUrl() const { return baseUrl() + "/files/"; }

    // The request log (an array of objects), after waiting up to timeoutSeconds
    // until it holds at least minimumEntries.
    juce::var log (int minimumEntries = 0, double timeoutSeconds = 10.0)
    {
        return control ("GET", "/__log?min=" + juce::String (minimumEntries) + "&timeout=" + juce::String (timeoutSeconds));
    }

    void clearLog() { control ("DELETE", "/__log"); }

    // Queues one scripted reply (an object) or several (an array); the script's
    // help lists the members, e.g. R"({"match": {"path": "/patches"}, "nested": 100000})".
    void script (const juce::var& replies) { control ("POST", "/__script", juce::JSON::toString (replies, true)); }
    void scriptJson (const juce::String& repliesJson) { control ("POST", "/__script", repliesJson); }

    // Replaces the stored patches: an array of objects with list members and "body".
    void seedPatches (const juce::var& patches) { control ("POST", "/__patches", juce::JSON::toString (patches, true)); }
    juce::var storedPatches() { return control ("GET", "/__patches"); }

    void setStateful (bool stateful) { control ("POST", "/__mode", stateful ? "{\"stateful\": true}" : "{\"stateful\": false}"); }
    void reset() { control ("POST", "/__reset"); }

    // One control request over a plain socket; the parsed JSON reply, or a void var.
    juce::var control (const juce::String& method, const juce::String& path, const juce::String& body = {})
    {
        juce::StreamingSocket socket;
        if (port <= 0 || ! socket.connect ("127.0.0.1", port, 5000))
            return {};

        const auto bodyBytes = body.toUTF8();
        const auto bodySize = static_cast<int> (std::strlen (bodyBytes));
        juce::String request;
        request << method << " " << path << " HTTP/1.1\r\n"
                << "Host: 127.0.0.1:" << port << "\r\n"
                << "Connection: close\r\n"
                << "Content-Length: " << bodySize << "\r\n\r\n"
                << body;
        const auto requestBytes = request.toUTF8();
        const auto requestSize = static_cast<int> (std::strlen (requestBytes));
        if (socket.write (requestBytes.getAddress(), requestSize) != requestSize)
            return {};

        juce::MemoryOutputStream reply;
        char buffer[8192];
        for (;;)
        {
            if (socket.waitUntilReady (true, 30000) != 1)
                break;
            auto got = socket.read (buffer, sizeof (buffer), false);
            if (got <= 0)
                break;
            reply.write (buffer, static_cast<size_t> (got));
        }

        auto text = reply.toUTF8();
        auto bodyStart = text.indexOf ("\r\n\r\n");
        return bodyStart < 0 ? juce::var() : juce::JSON::parse (text.substring (bodyStart + 4));
    }

private:
    juce::ChildProcess process;
    int port = 0;
};
