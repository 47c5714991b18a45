/*
 * Gives each test its own fake service and a provider whose tokens that service accepts. Uploads
 * and downloads by path go through run and return the outcome; paths then turns the logged
 * requests into "METHOD path" lines to compare.
 */
#pragma once

// A OneDrive provider signed in to the fake service.

#include "FakeCloudService.h"

#include "addons/cloud/KdOneDriveProvider.h"

namespace cloudtest
{
class OneDriveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.isRunning());
        fake.tokens({ "at" }, { "rt" });
        // The space, & and = reveal a form value sent without percent-encoding.
        provider = std::make_shared<kdjuce::KdOneDriveProvider>("client id&x=1");
        provider->setTokens("at", "rt");
    }

    juce::StringArray paths()
    {
        const auto log = fake.log();
        juce::StringArray result;
        if (auto* entries = log.getArray())
            for (auto& e : *entries)
                result.add(e["method"].toString() + " " + e["path"].toString());
        return result;
    }

    OutcomePtr upload(const juce::String& path, const juce::String& text)
    {
        return run([&](OutcomePtr o) { provider->uploadFileByPath(path, bytes(text), resultInto(o)); });
    }

    OutcomePtr download(const juce::String& path)
    {
        return run([&](OutcomePtr o) { provider->downloadFileByPath(path, downloadInto(o)); });
    }

    // Declared before the provider, so it is destroyed after it.
    FakeCloudService fake;
    std::shared_ptr<kdjuce::KdOneDriveProvider> provider;
};
} // namespace cloudtest
