// The promises every storage provider keeps to its callers, run over each
// provider: one call of each callback, on the message thread; empty callbacks
// never called; "root" is the top folder; calls overlap; releasing the owner
// while work runs.
#include "ProviderContract.h"

using namespace cloudtest;

namespace
{
class ProviderContract : public ::testing::TestWithParam<ContractSubject>
{
protected:
    void SetUp() override
    {
        world = GetParam().makeWorld();
        ASSERT_NE(world, nullptr);
        provider = world->provider;
        ASSERT_NE(provider, nullptr);
    }

    std::unique_ptr<ContractWorld> world;
    std::shared_ptr<Provider> provider;
};
} // namespace

// Every operation, succeeding and failing: one call, on the message thread, never within the call (except authenticate where allowed).
TEST_P(ProviderContract, EachCallbackOnceOnTheMessageThread)
{
    const auto& s = GetParam();
    struct Step
    {
        const char* what;
        std::function<void(OutcomePtr)> start;
        bool expectSuccess;
    };
    const std::vector<Step> steps {
        { "upload by path", [&](OutcomePtr o) { provider->uploadFileByPath("Contract/one.txt", bytes("one"), resultInto(o)); }, true },
        { "download by path", [&](OutcomePtr o) { provider->downloadFileByPath("Contract/one.txt", downloadInto(o)); }, true },
        { "download missing path", [&](OutcomePtr o) { provider->downloadFileByPath("Contract/none.txt", downloadInto(o)); }, false },
        { "list root", [&](OutcomePtr o) { provider->listFiles("root", listInto(o)); }, s.implementsIdOperations },
        { "list missing", [&](OutcomePtr o) { provider->listFiles(s.missingId, listInto(o)); }, false },
        { "upload by id", [&](OutcomePtr o) { provider->uploadFile("two.txt", bytes("two"), "root", resultInto(o)); }, s.implementsIdOperations },
        { "download missing id", [&](OutcomePtr o) { provider->downloadFile(s.missingId, downloadInto(o)); }, false },
        { "create folder", [&](OutcomePtr o) { provider->createFolder("Made", "root", resultInto(o)); }, s.implementsIdOperations },
        { "delete missing", [&](OutcomePtr o) { provider->deleteFile(s.missingId, resultInto(o)); }, false },
        { "authenticate", [&](OutcomePtr o) { provider->authenticate(resultInto(o)); }, true },
    };
    for (auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        auto o = std::make_shared<Outcome>();
        step.start(o);
        EXPECT_TRUE(completesOnce(o));
        EXPECT_EQ(o->success, step.expectSuccess) << o->message;
        if (! o->success)
        {
            EXPECT_TRUE(o->message.isNotEmpty());
        }
    }
}

// Work asked for with empty callbacks is done, and nothing is called (no crash on an empty std::function).
TEST_P(ProviderContract, EmptyCallbacksAreNeverCalled)
{
    provider->uploadFileByPath("Quiet/q.txt", bytes("q"), {});
    provider->downloadFileByPath("Quiet/none.txt", {});
    provider->listFiles("root", {});
    provider->deleteFile(GetParam().missingId, {});
    provider->authenticate({});

    // The quiet upload lands in its own time: look until it is there.
    bool landed = false;
    for (int attempt = 0; attempt < 200 && ! landed; ++attempt)
    {
        auto o = run([&](OutcomePtr out) { provider->downloadFileByPath("Quiet/q.txt", downloadInto(out)); });
        landed = o->success && o->text() == "q";
        if (! landed)
            pumpFor(50);
    }
    EXPECT_TRUE(landed);
    pumpFor(100);
}

// "root" names the top folder: what a path upload puts at the top is listed there.
TEST_P(ProviderContract, RootListsTheTopFolder)
{
    if (! GetParam().implementsIdOperations)
        GTEST_SKIP() << "this provider lists nothing";
    run([&](OutcomePtr o) { provider->uploadFileByPath("TopLevel.txt", bytes("t"), resultInto(o)); });
    for (auto id : { juce::String("root"), juce::String() })
    {
        auto listing = run([&](OutcomePtr o) { provider->listFiles(id, listInto(o)); });
        EXPECT_TRUE(listing->success);
        EXPECT_NE(listing->find("TopLevel.txt"), nullptr) << "id \"" << id << "\"";
    }
}

// Calls overlap: each of several listings gets its own complete answer, in any order.
TEST_P(ProviderContract, ConcurrentCallsEachComplete)
{
    if (! GetParam().implementsIdOperations)
        GTEST_SKIP() << "this provider lists nothing";
    for (int i = 0; i < 5; ++i)
        run([&](OutcomePtr o) { provider->uploadFileByPath("Many/f" + juce::String(i) + ".txt", bytes("x"), resultInto(o)); });
    auto top = run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); });
    auto* many = top->find("Many");
    ASSERT_NE(many, nullptr);

    std::vector<OutcomePtr> outcomes;
    for (int i = 0; i < 8; ++i)
    {
        outcomes.push_back(std::make_shared<Outcome>());
        provider->listFiles(many->id, listInto(outcomes.back()));
    }
    for (auto& o : outcomes)
    {
        EXPECT_TRUE(completesOnce(o));
        EXPECT_TRUE(o->success);
        EXPECT_EQ(o->files.size(), 5);
    }
}

// The owner lets go while work runs: the outcome still arrives once, on the
// message thread, as the provider's reference form says.
TEST_P(ProviderContract, ReleasedWhileWorking)
{
    const auto& s = GetParam();
    auto o = std::make_shared<Outcome>();
    std::weak_ptr<Provider> watch = provider;
    provider->downloadFileByPath("Contract/none.txt", downloadInto(o));
    provider.reset();
    world->provider.reset();
    EXPECT_TRUE(completesOnce(o));
    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->message, s.releasedDownloadText);
    EXPECT_TRUE(pumpUntil([&] { return watch.expired(); }));
}

INSTANTIATE_TEST_SUITE_P(Providers, ProviderContract, ::testing::ValuesIn(contractSubjects()),
                         [](const auto& info) { return std::string(info.param.name); });
