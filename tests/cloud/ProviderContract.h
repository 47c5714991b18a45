#pragma once

// The providers the contract suite runs over, each with the world it needs.

#include "CloudTestSupport.h"

#include "FakeCloudService.h"

#include "addons/cloud/KdGoogleDriveProvider.h"
#include "addons/cloud/KdLocalStorageProvider.h"
#include "addons/cloud/KdOneDriveProvider.h"

#include <vector>

namespace cloudtest
{
// A provider and whatever keeps it working (folders, services) for one test.
struct ContractWorld
{
    virtual ~ContractWorld() = default;
    std::shared_ptr<Provider> provider;
};

struct ContractSubject
{
    const char* name;
    std::function<std::unique_ptr<ContractWorld>()> makeWorld;
    juce::String missingId;                 // an id that names nothing
    bool implementsIdOperations = true;     // list, upload, create by id
    juce::String releasedDownloadText;      // a missing-path download whose owner let go
};

struct LocalWorld : ContractWorld
{
    LocalWorld() { provider = std::make_shared<kdjuce::KdLocalStorageProvider>(scratch.get()); }
    ScratchFolder scratch;
};

struct GoogleWorld : ContractWorld
{
    GoogleWorld()
    {
        fake.tokens({ "at" }, { "rt" });
        auto google = std::make_shared<kdjuce::KdGoogleDriveProvider>("client", "secret");
        google->setTokens("at", "rt");
        provider = google;
    }
    FakeCloudService fake;
};

struct OneDriveWorld : ContractWorld
{
    OneDriveWorld()
    {
        fake.tokens({ "at" }, { "rt" });
        auto oneDrive = std::make_shared<kdjuce::KdOneDriveProvider>("client");
        oneDrive->setTokens("at", "rt");
        provider = oneDrive;
    }
    FakeCloudService fake;
};

inline std::vector<ContractSubject> contractSubjects()
{
    return {
        { "Local", [] { return std::unique_ptr<ContractWorld>(new LocalWorld()); }, "bm9uZQ==" /* "none" */, true,
          "File not found: Contract/none.txt" },
        { "GoogleDrive", [] { return std::unique_ptr<ContractWorld>(new GoogleWorld()); }, "nothing", true,
          "File or folder not found: Contract" },
        { "OneDrive", [] { return std::unique_ptr<ContractWorld>(new OneDriveWorld()); }, "nothing", false,
          "File not found or metadata failed" },
    };
}
} // namespace cloudtest
