#pragma once

// A Google Drive provider signed in to the fake service.

#include "FakeCloudService.h"

#include "addons/cloud/KdGoogleDriveProvider.h"

namespace cloudtest
{
class GoogleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.isRunning());
        fake.tokens({ "at" }, { "rt" });
        provider = std::make_shared<kdjuce::KdGoogleDriveProvider>("client id", "s3cret/+");
        provider->setTokens("at", "rt");
    }

    void expire() { provider->setTokenExpiry(juce::Time::currentTimeMillis() - 1); }

    // Raw paths of the logged requests, in order.
    juce::StringArray paths()
    {
        juce::StringArray result;
        const auto log = fake.log();
        if (auto* entries = log.getArray())
            for (auto& e : *entries)
                result.add(e["method"].toString() + " " + e["path"].toString());
        return result;
    }

    FakeCloudService fake;
    std::shared_ptr<kdjuce::KdGoogleDriveProvider> provider;
};

inline const juce::String folderMime = "application/vnd.google-apps.folder";
} // namespace cloudtest
