#pragma once

#include "KdCloudAuthComponent.h"
#include "KdCloudStorageProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kdjuce
{
// Owns one provider of each kind, selects one by service type (1 Google
// Drive, 2 OneDrive, anything else the local folder), keeps a connection
// status and drives the first sign-in: when the provider asks for the device
// flow it opens the sign-in dialog over a parent component and hands the
// tokens to the provider that was current when the dialog opened. Posted
// results and dialog callbacks that outlive the manager or the parent are
// dropped. Message thread only.
class KdCloudStorageManager
{
public:
    using StatusCallback = std::function<void(int status)>;
    using ServiceType = int;

    KdCloudStorageManager(const juce::File& localFolder, const juce::String& googleClientId, const juce::String& googleClientSecret,
                          const juce::String& oneDriveClientId, const juce::String& oneDriveClientSecret);
    ~KdCloudStorageManager();

    StatusCallback onStatusChanged;

    void setServiceType(ServiceType type) { serviceType = type; }
    ServiceType getServiceType() const { return serviceType; }
    int getStatus() const { return status; }

    std::shared_ptr<KdCloudStorageProvider> getCurrentProvider() const;

    // Authenticates the current provider; a device-flow answer opens the dialog over parent.
    void signIn(juce::Component* parent);

    void showAuthDialog(juce::Component* parent);
    void closeAuthDialog();
    void cancel();
    void handleAuthComplete(bool success, juce::String message, juce::String accessToken, juce::String refreshToken);
    KdCloudAuthComponent* getAuthDialog() const { return authDialog.get(); }

    // The result callback signIn gives to authenticate: it posts its outcome, guarded.
    KdCloudStorageProvider::ResultCallback makeAuthenticateResultHandler(juce::Component* parent);

    // Turns a download into text for a callback of (success, text, error).
    static KdCloudStorageProvider::DownloadCallback makeTextDownloadCallback(std::function<void(bool, juce::String, juce::String)> callback);

private:
    void setStatus(int newStatus);

    int serviceType = 0;
    int status = 0;
    std::shared_ptr<KdCloudStorageProvider> localProvider, googleDriveProvider, oneDriveProvider;
    std::shared_ptr<KdCloudStorageProvider> signInTarget; // bound when the dialog opens
    std::unique_ptr<KdCloudAuthComponent> authDialog;
    juce::Component::SafePointer<juce::Component> authDialogParent;
    juce::String googleClientId, googleClientSecret, oneDriveClientId, oneDriveClientSecret;
    // Posted messages and dialog callbacks hold a weak copy: gone means the manager is gone.
    std::shared_ptr<KdCloudStorageManager*> alive;

    JUCE_DECLARE_NON_COPYABLE(KdCloudStorageManager)
};
} // namespace kdjuce
