/*
 * Chooses the storage provider for the selected service and runs its sign-in. signIn asks the
 * provider to authenticate; the answer is posted to the message thread, where it sets the status
 * or, if it asks for the device flow, opens the dialog. The dialog ends in handleAuthComplete or
 * cancel, which close it and release signInTarget. The status moves between 0 (signed out or
 * cancelled), 2 (signed in) and 3 (failed), and onStatusChanged hears only of real changes.
 */
#include "KdCloudStorageManager.h"

#include "KdCloudAsync.h"
#include "KdGoogleDriveProvider.h"
#include "KdLocalStorageProvider.h"
#include "KdOneDriveProvider.h"

namespace kdjuce
{
// The OneDrive provider gets just the client id; its secret is kept here for the dialog. alive
// holds a plain pointer to this object and does not own it, so that weak copies can tell whether
// the manager still exists.
KdCloudStorageManager::KdCloudStorageManager(const juce::File& localFolder, const juce::String& googleId, const juce::String& googleSecret,
                                             const juce::String& oneDriveId, const juce::String& oneDriveSecret)
    : localProvider(std::make_shared<KdLocalStorageProvider>(localFolder)),
      googleDriveProvider(std::make_shared<KdGoogleDriveProvider>(googleId, googleSecret)),
      oneDriveProvider(std::make_shared<KdOneDriveProvider>(oneDriveId)),
      googleClientId(googleId),
      googleClientSecret(googleSecret),
      oneDriveClientId(oneDriveId),
      oneDriveClientSecret(oneDriveSecret),
      alive(std::make_shared<KdCloudStorageManager*>(this))
{
}

KdCloudStorageManager::~KdCloudStorageManager()
{
    // The order matters: first no listener can be called any more, then pending callbacks lose
    // their way back to this object, and only then is the dialog destroyed.
    onStatusChanged = nullptr;
    alive.reset();
    closeAuthDialog();
}

std::shared_ptr<KdCloudStorageProvider> KdCloudStorageManager::getCurrentProvider() const
{
    if (serviceType == 1)
        return googleDriveProvider;
    if (serviceType == 2)
        return oneDriveProvider;
    return localProvider;
}

void KdCloudStorageManager::setStatus(int newStatus)
{
    // Repeating the current status tells the listener nothing, so two failed sign-ins in a row
    // report 3 once.
    if (newStatus == status)
        return;
    status = newStatus;
    // The callback is called through a copy, which stays alive even if the listener replaces
    // onStatusChanged while it runs. The status is stored first, so getStatus already agrees with
    // the argument.
    if (auto callback = onStatusChanged)
        callback(status);
}

void KdCloudStorageManager::signIn(juce::Component* parent)
{
    if (auto provider = getCurrentProvider())
        provider->authenticate(makeAuthenticateResultHandler(parent));
}

KdCloudStorageProvider::ResultCallback KdCloudStorageManager::makeAuthenticateResultHandler(juce::Component* parent)
{
    std::weak_ptr<KdCloudStorageManager*> weak = alive;
    // A SafePointer is null both when no parent was given and when the parent has been destroyed.
    // This flag keeps the two apart: the first still opens a dialog, the second gives up.
    const bool hadParent = parent != nullptr;
    juce::Component::SafePointer<juce::Component> safeParent(parent);
    return [weak, hadParent, safeParent](bool success, juce::String message) {
        cloud::postToMessageThread([weak, hadParent, safeParent, success, message]() {
            auto manager = weak.lock();
            if (manager == nullptr)
                return;
            auto& m = **manager;
            // The need for the dialog is recognised by the words "device flow" in the message. A
            // provider that changes that wording would end in status 3 instead.
            if (success)
                m.setStatus(2);
            else if (message.indexOf("device flow") >= 0)
            {
                if (hadParent && safeParent == nullptr)
                    m.setStatus(0); // the parent closed meanwhile: nowhere to sign in
                else
                    m.showAuthDialog(safeParent.getComponent());
            }
            else
                m.setStatus(3);
        });
    };
}

void KdCloudStorageManager::showAuthDialog(juce::Component* parent)
{
    closeAuthDialog();
    authDialog = std::make_unique<KdCloudAuthComponent>();
    authDialogParent = parent;
    // The provider is fixed here, so tokens that arrive after the user has selected another
    // service still reach the one that asked.
    signInTarget = getCurrentProvider();
    if (serviceType == 1)
    {
        // The dialog numbers its services from 0, one lower than serviceType here: 1 becomes 0 and
        // 2 becomes 1.
        authDialog->setServiceType(0);
        authDialog->setGoogleCredentials(googleClientId, googleClientSecret);
    }
    else if (serviceType == 2)
    {
        authDialog->setServiceType(1);
        authDialog->setOneDriveCredentials(oneDriveClientId, oneDriveClientSecret);
    }

    std::weak_ptr<KdCloudStorageManager*> weak = alive;
    authDialog->onAuthComplete = [weak](bool success, juce::String message, juce::String access, juce::String refresh) {
        if (auto manager = weak.lock())
            (*manager)->handleAuthComplete(success, message, access, refresh);
    };
    authDialog->onCancel = [weak]() {
        if (auto manager = weak.lock())
            (*manager)->cancel();
    };

    // Without a parent the dialog is not shown in any component, but the sign-in below starts all
    // the same.
    if (parent != nullptr)
    {
        authDialog->setVisible(true);
        parent->addChildComponent(authDialog.get());
        authDialog->toFront(false);
        authDialog->setBounds(0, 0, parent->getWidth(), parent->getHeight());
    }
    // Started last, when credentials and callbacks are in place for whatever it reports.
    authDialog->startAuthentication();
}

void KdCloudStorageManager::closeAuthDialog()
{
    if (authDialog == nullptr)
        return;
    // The parent may have been destroyed before the dialog; the SafePointer is null then and there
    // is nothing to detach from. signInTarget is left alone, because handleAuthComplete still
    // needs it after closing.
    if (auto* parent = authDialogParent.getComponent())
        parent->removeChildComponent(authDialog.get());
    authDialog.reset();
    authDialogParent = nullptr;
}

void KdCloudStorageManager::cancel()
{
    closeAuthDialog();
    signInTarget.reset();
    setStatus(0);
}

void KdCloudStorageManager::handleAuthComplete(bool success, juce::String, juce::String accessToken, juce::String refreshToken)
{
    closeAuthDialog();
    // Moving the target out clears the member on failure as well, so an ended sign-in does not
    // keep the provider bound.
    auto target = std::move(signInTarget);
    if (! success)
    {
        setStatus(3);
        return;
    }
    // The provider the dialog was opened for, whatever is selected now.
    if (auto* google = dynamic_cast<KdGoogleDriveProvider*>(target.get()))
        google->setTokens(accessToken, refreshToken);
    else if (auto* oneDrive = dynamic_cast<KdOneDriveProvider*>(target.get()))
        oneDrive->setTokens(accessToken, refreshToken);
    setStatus(2);
}

KdCloudStorageProvider::DownloadCallback KdCloudStorageManager::makeTextDownloadCallback(std::function<void(bool, juce::String, juce::String)> callback)
{
    // The lambda holds only the caller's callback and no manager, so a download may finish after
    // the manager is gone. Empty data gives an empty text with success, not an error.
    return [callback](bool success, juce::MemoryBlock data, juce::String error) {
        if (! callback)
            return;
        if (success)
            callback(true, juce::String::createStringFromData(data.getData(), static_cast<int>(data.getSize())), juce::String());
        else
            callback(false, juce::String(), error);
    };
}
} // namespace kdjuce
