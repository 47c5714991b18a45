#pragma once

// A sign-in dialog against the fake services, with its outcome recorded and
// its timer driven by the test (never by the clock).

#include "FakeCloudService.h"
#include "support/ImageOutput.h"

#include "addons/cloud/KdCloudAuthComponent.h"

namespace cloudtest
{
struct AuthOutcome
{
    int calls = 0;
    bool success = false;
    juce::String message, access, refresh;
};

class SignInFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fake.isRunning()); }

    // service 0 Google, 1 Microsoft
    std::unique_ptr<kdjuce::KdCloudAuthComponent> makeDialog(int service, const juce::String& id = "my client",
                                                             const juce::String& secret = "s3cret")
    {
        auto dialog = std::make_unique<kdjuce::KdCloudAuthComponent>();
        dialog->setServiceType(service);
        if (service == 0)
            dialog->setGoogleCredentials(id, secret);
        else
            dialog->setOneDriveCredentials(id, secret);
        dialog->onAuthComplete = [this](bool success, juce::String message, juce::String access, juce::String refresh) {
            ++outcome.calls;
            outcome.success = success;
            outcome.message = message;
            outcome.access = access;
            outcome.refresh = refresh;
        };
        dialog->onCancel = [this] { ++cancels; };
        return dialog;
    }

    // Starts and waits for the device code answer (the timer then runs: the tests tick by hand).
    bool startAndWaitForCode(kdjuce::KdCloudAuthComponent& dialog)
    {
        dialog.startAuthentication();
        return pumpUntil([&] { return dialog.isTimerRunning() || ! dialog.isSigningIn(); });
    }

    // One tick, then the answer to its poll (if one was sent).
    void tick(kdjuce::KdCloudAuthComponent& dialog)
    {
        dialog.stopTimer(); // the clock never ticks for the test
        dialog.timerCallback();
        pumpUntil([&] { return ! dialog.isPollInFlight(); });
    }

    juce::String text(kdjuce::KdCloudAuthComponent& dialog, const char* id)
    {
        auto* c = dialog.findChildWithID(id);
        if (auto* label = dynamic_cast<juce::Label*>(c))
            return label->getText();
        if (auto* button = dynamic_cast<juce::Button*>(c))
            return button->getButtonText();
        return {};
    }

    juce::Colour statusColour(kdjuce::KdCloudAuthComponent& dialog)
    {
        auto* label = dynamic_cast<juce::Label*>(dialog.findChildWithID("status"));
        return label->findColour(juce::Label::textColourId);
    }

    FakeCloudService fake;
    AuthOutcome outcome;
    int cancels = 0;
};

// Writes a PNG into <build>/cloud-images so a person can look at it.
inline juce::File savePng(juce::Component& c, const juce::String& name)
{
    return zaltest::writeImageFile(c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f), "cloud-images", name);
}
} // namespace cloudtest
