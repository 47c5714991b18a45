#pragma once

#include "addons/widgets/KdWiFiNetwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kdjuce
{

class ConnectingOverlay;
class PasswordInputOverlay;

// Every wait of the selector's scans and connection attempts, in milliseconds.
struct KdWiFiTimings
{
    int scanPeriodMs = 3000;
    int rescanTimeoutMs = 3000;
    int listTimeoutMs = 5000;
    int releaseTimeoutMs = 5000;
    int afterReleaseMs = 2000;
    int connectTimeoutMs = 15000;
    int afterConnectMs = 2000;
    int checkTimeoutMs = 3000;
};

// Panel that lists the Wi-Fi networks the Linux network manager sees (nmcli
// through sudo), rescans them on a timer and connects to the chosen one on a
// worker thread, asking for a password first where the network needs one.
class KdWiFiSelector : public juce::Component,
                       public juce::Timer,
                       public juce::ListBoxModel,
                       public juce::Button::Listener
{
public:
    using WiFiNetwork = KdWiFiNetwork;
    class ConnectTask;

    using Timings = KdWiFiTimings;

    explicit KdWiFiSelector (std::function<void()> closeCallback, Timings timings = {});
    ~KdWiFiSelector() override;

    // Blocks the message thread while the rescan and list commands run.
    void scanNetworks();

    void timerCallback() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Steps of the connect flow; the overlays call back into these.
    void showPasswordOverlay (const WiFiNetwork& network);
    void showConnectingOverlay();
    void connectToNetwork (const WiFiNetwork& network, const juce::String& password);
    void cancelConnection();
    void handleConnectResult (bool success, const juce::String& text);

    // The password overlay's Connect: connects to the chosen network, or does
    // nothing when a rescan has lost it. Deletes the overlay when it connects.
    void connectWithPassword (const juce::String& password);
    void closePasswordOverlay();
    void closeConnectingOverlay();

    // Replaces the waits for later scans and attempts (the scan period too).
    void setTimings (const Timings& newTimings);

    const std::vector<WiFiNetwork>& getNetworks() const { return networks; }
    int getSelectedRow() const { return selectedRow; }
    bool isConnectionRunning() const { return isConnecting; }
    juce::String getStatusText() const { return statusLabel->getText(); }
    juce::String getLastOutcome() const { return lastOutcome; }
    PasswordInputOverlay* getPasswordOverlay() const { return passwordOverlay.get(); }
    ConnectingOverlay* getConnectingOverlay() const { return connectingOverlay.get(); }
    juce::ListBox& getNetworkList() const { return *networkList; }
    juce::TextButton& getConnectButton() const { return *connectButton; }
    juce::TextButton& getCloseButton() const { return *closeButton; }

    static constexpr int rowHeight = 24;

private:
    bool hasValidSelection() const { return juce::isPositiveAndBelow (selectedRow, (int) networks.size()); }
    void updateConnectButton();
    void setStatus (const juce::String& text);

    std::vector<WiFiNetwork> networks;
    int selectedRow = -1;
    juce::String rememberedSsid;
    bool isConnecting = false;
    std::unique_ptr<ConnectingOverlay> connectingOverlay;
    std::unique_ptr<PasswordInputOverlay> passwordOverlay;
    std::shared_ptr<ConnectTask> connectTask;   // the running attempt; it owns its process
    std::function<void()> closeCallback;
    std::unique_ptr<juce::ListBox> networkList;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::TextButton> connectButton;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::Label> titleLabel;

    Timings timings;
    juce::String lastOutcome;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KdWiFiSelector)
};

} // namespace kdjuce
