#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kdjuce
{
// The sign-in dialog: OAuth 2.0 device authorization (RFC 8628) against
// Google (service 0) or the Microsoft identity platform (service 1). Shows the
// user code and the verification address with copy buttons, polls the token
// endpoint and reports the outcome once through onAuthComplete. Answers that
// arrive after the sign-in ended, or after the dialog was deleted, are
// dropped; at most one poll is in flight at a time.
class KdCloudAuthComponent : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    using AuthCompleteCallback = std::function<void(bool success, juce::String message, juce::String accessToken, juce::String refreshToken)>;
    using HttpResultCallback = std::function<void(bool success, juce::String responseText, int statusCode)>;

    KdCloudAuthComponent();
    ~KdCloudAuthComponent() override;

    AuthCompleteCallback onAuthComplete;
    std::function<void()> onCancel;

    void setServiceType(int type);
    int getServiceType() const { return serviceType; }
    void setGoogleCredentials(const juce::String& clientId, const juce::String& clientSecret);
    void setOneDriveCredentials(const juce::String& clientId, const juce::String& clientSecret);

    void startAuthentication();
    void cancelAuthentication();

    // What the dialog shows and where the sign-in stands (for its owner and tests).
    bool isSigningIn() const { return isAuthenticating; }
    bool isPollInFlight() const { return pollInFlight; }
    int getPollAttempts() const { return pollAttempts; }
    int getPollIntervalSeconds() const { return pollIntervalSeconds; }
    double getProgress() const { return progress; }
    juce::String getUserCode() const { return userCode; }
    juce::String getVerificationUrl() const { return verificationUrl; }

    static constexpr int maximumPolls = 120;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

private:
    void makeHttpPostRequest(const juce::String& url, const juce::String& postData, HttpResultCallback callback);
    // A callback that runs only while this dialog exists and the same sign-in is still running.
    HttpResultCallback whileSigningIn(std::function<void(KdCloudAuthComponent&, bool, juce::String, int)> step);
    void requestDeviceCode();
    void parseDeviceCodeResponse(const juce::String& text);
    void showDeviceCode();
    void pollForToken();
    void handleTokenResponse(const juce::String& text);
    void showSuccess(const juce::String& accessToken, const juce::String& refreshToken);
    void showError(const juce::String& message);
    void copyToClipboard(const juce::String& text);
    void endSignIn();
    void setProgress(double value);
    void showStatus(const juce::String& text);

    int serviceType = 0;
    juce::String googleClientId, googleClientSecret;
    juce::String oneDriveClientId, oneDriveClientSecret;
    bool isAuthenticating = false;
    bool pollInFlight = false;
    int signInNumber = 0; // a new sign-in, or its end, makes older answers stale
    juce::String deviceCode, userCode, verificationUrl;
    int pollAttempts = 0;
    int pollIntervalSeconds = 5;
    double progress = 0.0;

    std::unique_ptr<juce::Label> titleLabel, instructionLabel, codeLabel;
    std::unique_ptr<juce::HyperlinkButton> urlButton;
    std::unique_ptr<juce::TextButton> cancelButton, copyUrlButton, copyCodeButton;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdCloudAuthComponent)
};
} // namespace kdjuce
