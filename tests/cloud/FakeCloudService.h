#pragma once

// Runs tools/fake_cloud/fake_cloud.py for one test: Google's and Microsoft's
// sign-in and storage services on 127.0.0.1 with a free port, and points the
// cloud library's four base addresses and its application data folder at the
// fake and a scratch folder for as long as the fixture lives.
//
//     FakeCloudService fake;
//     fake.seed("google", R"([{"name": "Presets", "folder": true}])");
//     fake.tokens({"at"}, {"rt"});
//     ... drive a provider ...
//     auto log = fake.log(2);   // waits until two requests arrived
//     log[0]["method"], ["path"] (raw), ["route"], ["query"], ["headers"], ["body"], ["form"]
//
// Control requests go over a plain socket, never through juce::URL.

#include "CloudTestSupport.h"

#include "addons/cloud/KdCloudConfig.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace cloudtest
{
class FakeCloudService
{
public:
    FakeCloudService()
    {
        auto* sourceDir = std::getenv("ZAL_SOURCE_DIR");
        auto script = juce::File(juce::String::fromUTF8(sourceDir != nullptr ? sourceDir : "."))
                          .getChildFile("tools/fake_cloud/fake_cloud.py");
        const juce::File debianPython("/usr/bin/python3");
        juce::StringArray command { debianPython.existsAsFile() ? debianPython.getFullPathName() : juce::String("python3"),
                                    script.getFullPathName(), "--parent-pid", juce::String(static_cast<int>(::getpid())),
                                    "--max-seconds", "900" };
        if (! process.start(command, juce::ChildProcess::wantStdOut))
            return;
        juce::String firstLine;
        char c = 0;
        while (firstLine.length() < 16 && process.readProcessOutput(&c, 1) == 1 && c != '\n')
            firstLine << juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(c)));
        port = firstLine.trim().getIntValue();

        using S = kdjuce::KdCloudConfig::Service;
        for (auto s : { S::googleSignIn, S::googleDrive, S::microsoftSignIn, S::microsoftGraph })
            kdjuce::KdCloudConfig::setBaseAddress(s, baseUrl());
        kdjuce::KdCloudConfig::setApplicationDataFolder(appData.get());
    }

    ~FakeCloudService()
    {
        using S = kdjuce::KdCloudConfig::Service;
        for (auto s : { S::googleSignIn, S::googleDrive, S::microsoftSignIn, S::microsoftGraph })
            kdjuce::KdCloudConfig::setBaseAddress(s, {});
        kdjuce::KdCloudConfig::setApplicationDataFolder({});
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish(5000);
    }

    FakeCloudService(const FakeCloudService&) = delete;
    FakeCloudService& operator=(const FakeCloudService&) = delete;

    bool isRunning() const { return port > 0; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String(port); }
    const juce::File& applicationData() const { return appData.get(); }
    int portNumber() const { return port; }

    juce::var log(int minimumEntries = 0, double timeoutSeconds = 10.0)
    {
        return control("GET", "/__log?min=" + juce::String(minimumEntries) + "&timeout=" + juce::String(timeoutSeconds));
    }
    void clearLog() { control("DELETE", "/__log"); }
    void script(const juce::String& repliesJson) { control("POST", "/__script", repliesJson); }
    // Replaces a tree; the ids of the items in order.
    juce::StringArray seed(const juce::String& service, const juce::String& itemsJson)
    {
        auto reply = control("POST", "/__tree", "{\"service\": \"" + service + "\", \"items\": " + itemsJson + "}");
        juce::StringArray ids;
        if (auto* array = reply["ids"].getArray())
            for (auto& id : *array)
                ids.add(id.toString());
        return ids;
    }
    juce::var tree(const juce::String& service) { return control("GET", "/__tree?service=" + service); }
    // The item of that name (first found), or a void var.
    juce::var item(const juce::String& service, const juce::String& name)
    {
        auto all = tree(service);
        if (auto* array = all.getArray())
            for (auto& i : *array)
                if (i["name"].toString() == name)
                    return i;
        return {};
    }
    juce::String content(const juce::String& service, const juce::String& name)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64(out, item(service, name)["contentBase64"].toString());
        return out.toString();
    }
    void tokens(const juce::StringArray& access, const juce::StringArray& refresh)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("access", juce::var(access));
        o->setProperty("refresh", juce::var(refresh));
        control("POST", "/__tokens", juce::JSON::toString(juce::var(o)));
    }
    void settings(const juce::String& json) { control("POST", "/__settings", json); }
    void device(const juce::String& json) { control("POST", "/__device", json); }

    juce::var control(const juce::String& method, const juce::String& path, const juce::String& body = {})
    {
        juce::StreamingSocket socket;
        if (port <= 0 || ! socket.connect("127.0.0.1", port, 5000))
            return {};
        const auto bodyBytes = body.toUTF8();
        const auto bodySize = static_cast<int>(std::strlen(bodyBytes));
        juce::String request;
        request << method << " " << path << " HTTP/1.1\r\nHost: 127.0.0.1:" << port << "\r\nConnection: close\r\n"
                << "Content-Length: " << bodySize << "\r\n\r\n" << body;
        const auto requestBytes = request.toUTF8();
        const auto requestSize = static_cast<int>(std::strlen(requestBytes));
        if (socket.write(requestBytes.getAddress(), requestSize) != requestSize)
            return {};
        juce::MemoryOutputStream reply;
        char buffer[8192];
        for (;;)
        {
            if (socket.waitUntilReady(true, 30000) != 1)
                break;
            auto got = socket.read(buffer, sizeof(buffer), false);
            if (got <= 0)
                break;
            reply.write(buffer, static_cast<size_t>(got));
        }
        auto text = reply.toUTF8();
        auto bodyStart = text.indexOf("\r\n\r\n");
        return bodyStart < 0 ? juce::var() : juce::JSON::parse(text.substring(bodyStart + 4));
    }

private:
    ScratchFolder appData;
    juce::ChildProcess process;
    int port = 0;
};

// A header's value in a log entry ("" when absent), and whether it is there.
inline juce::String headerOf(const juce::var& entry, const juce::String& name)
{
    if (auto* headers = entry["headers"].getArray())
        for (auto& pair : *headers)
            if (pair[0].toString().equalsIgnoreCase(name))
                return pair[1].toString();
    return {};
}

inline bool hasHeader(const juce::var& entry, const juce::String& name)
{
    if (auto* headers = entry["headers"].getArray())
        for (auto& pair : *headers)
            if (pair[0].toString().equalsIgnoreCase(name))
                return true;
    return false;
}

inline int logSize(const juce::var& log) { return log.getArray() != nullptr ? log.getArray()->size() : 0; }

// Whether any logged request went to a route starting with the prefix.
inline bool anyRouteStartsWith(const juce::var& log, const juce::String& prefix)
{
    if (auto* entries = log.getArray())
        for (auto& e : *entries)
            if (e["route"].toString().startsWith(prefix))
                return true;
    return false;
}

// The library's network time limits multiplied by scale while it lives, so a
// test can wait for a 30 s limit in a fraction of that.
class ScaledTimeLimits
{
public:
    explicit ScaledTimeLimits(double scale) { kdjuce::KdCloudConfig::setTimeLimitScale(scale); }
    ~ScaledTimeLimits() { kdjuce::KdCloudConfig::setTimeLimitScale(1.0); }
    ScaledTimeLimits(const ScaledTimeLimits&) = delete;
    ScaledTimeLimits& operator=(const ScaledTimeLimits&) = delete;
};
} // namespace cloudtest
