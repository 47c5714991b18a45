/*
 * Runs the Wi-Fi panel: it scans on the message thread, shows the result as list rows and takes
 * the chosen network through an optional password step to a connection attempt. Each successful
 * scan replaces the networks vector, so the choice is carried over by name and selectedRow is
 * worked out again. isConnecting is the gate between the two halves: while it is set, timed scans,
 * row clicks and the Connect button do nothing. An attempt leaves that state through
 * handleConnectResult or cancelConnection, and both must clear the flag for scanning to resume.
 */
#include "addons/widgets/KdWiFiSelector.h"

#include "addons/widgets/ConnectingOverlay.h"
#include "addons/widgets/KdChildCommand.h"
#include "addons/widgets/KdWiFiCommands.h"
#include "addons/widgets/KdWiFiConnectTask.h"
#include "addons/widgets/PasswordInputOverlay.h"

namespace kdjuce
{

KdWiFiSelector::KdWiFiSelector (std::function<void()> onClose, Timings t)
    : closeCallback (std::move (onClose)), timings (t)
{
    networkList = std::make_unique<juce::ListBox> ("WiFiListBox", this);
    networkList->setRowHeight (rowHeight);
    networkList->setMultipleSelectionEnabled (false);

    statusLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("(status)"));
    statusLabel->setFont (juce::Font (15.0f));
    statusLabel->setJustificationType (juce::Justification::centredLeft);
    statusLabel->setEditable (false, false, false);

    connectButton = std::make_unique<juce::TextButton> (TRANS ("Connect"));
    connectButton->addListener (this);

    closeButton = std::make_unique<juce::TextButton> (TRANS ("X"));
    closeButton->addListener (this);

    titleLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Wi-Fi Connection"));
    titleLabel->setFont (juce::Font (15.0f));
    titleLabel->setJustificationType (juce::Justification::centredLeft);
    titleLabel->setEditable (false, false, false);

    for (juce::Component* c : { (juce::Component*) networkList.get(), (juce::Component*) statusLabel.get(),
                                (juce::Component*) connectButton.get(), (juce::Component*) closeButton.get(),
                                (juce::Component*) titleLabel.get() })
        addAndMakeVisible (c);

    // Without a callback there is nobody to tell about closing, so the button stays hidden.
    closeButton->setVisible (closeCallback != nullptr);

    setStatus ({});
    connectButton->setEnabled (false);

    // Sizing calls resized(), which uses the five children without null checks, so it has to come
    // after they are made.
    setSize (568, 320);
    startTimer (timings.scanPeriodMs);
    // The first scan runs inside the constructor, which therefore lasts as long as both commands
    // do; their default timeouts are 3000 and 5000 ms.
    scanNetworks();
}

KdWiFiSelector::~KdWiFiSelector()
{
    stopTimer();

    // The attempt ends on its own thread; its result is dropped.
    if (connectTask != nullptr)
        connectTask->cancel();

    // The overlays hold a pointer to this selector and the list box uses it as its model, so they
    // go while the selector is still whole.
    connectingOverlay.reset();
    passwordOverlay.reset();
    titleLabel.reset();
    closeButton.reset();
    connectButton.reset();
    statusLabel.reset();
    networkList.reset();
}

void KdWiFiSelector::setTimings (const Timings& newTimings)
{
    timings = newTimings;
    // Restarting the timer also drops the time already counted: the next scan is due one full new
    // period from this call.
    startTimer (timings.scanPeriodMs);
}

void KdWiFiSelector::setStatus (const juce::String& text)
{
    statusLabel->setText (text, juce::dontSendNotification);
}

void KdWiFiSelector::updateConnectButton()
{
    connectButton->setEnabled (hasValidSelection() && ! isConnecting);
}

void KdWiFiSelector::scanNetworks()
{
    using Capture = KdChildCommand::Capture;

    setStatus ("Scanning networks...");

    // A rescan that fails or is refused (nmcli rate-limits them) still leaves
    // the manager's last list to read; only a missing program stops here.
    if (! KdChildCommand::run (KdWiFiCommands::rescan(), timings.rescanTimeoutMs, Capture::nothing).started)
    {
        setStatus ("Failed to rescan WiFi");
        return;
    }

    // Standard output only: an error message must never be read as a network.
    const auto list = KdChildCommand::run (KdWiFiCommands::list(), timings.listTimeoutMs, Capture::standardOutput);

    // A failed listing returns before networks is touched, so the rows and the selection of the
    // last good scan stay in use.
    if (! list.succeeded())
    {
        setStatus ("Failed to list WiFi networks");
        return;
    }

    if (list.output.isEmpty())
    {
        setStatus ("No networks found");
        return;
    }

    // selectedRow indexes the old vector, so the name must be read before the vector is replaced.
    // A network chosen at row 2 that sorts to row 0 after the scan is found again by name. If it
    // is missing, selectedRow becomes -1 but the name is kept, and a later scan that lists it
    // selects it again.
    if (hasValidSelection())
        rememberedSsid = networks[(size_t) selectedRow].ssid;

    networks = KdWiFiScan::parse (list.output);
    KdWiFiScan::sort (networks);
    selectedRow = rememberedSsid.isNotEmpty() ? KdWiFiScan::indexOf (networks, rememberedSsid) : -1;

    // The list box checks a row against the count it last took from the model, so the count is
    // refreshed before selecting.
    networkList->updateContent();

    if (hasValidSelection())
        networkList->selectRow (selectedRow, true, true);
    else
        networkList->deselectAllRows();

    // The row count may be the same while names, signals or order have changed, so the rows are
    // redrawn explicitly.
    networkList->repaint();
    setStatus (juce::String ((int) networks.size()) + " networks found");
    updateConnectButton();
}

void KdWiFiSelector::timerCallback()
{
    // The timer goes on running during an attempt and merely skips its scans. That keeps the rows
    // and selectedRow steady, which the connecting overlay relies on for the name it shows.
    if (isConnecting)
        return;

    scanNetworks();

    // Count the period from the end of the scan: a scan that takes longer
    // than the period would otherwise be followed at once by the next one
    // (JUCE re-posts a timer message that waits too long), and the message
    // thread would do nothing but scan.
    startTimer (timings.scanPeriodMs);
}

int KdWiFiSelector::getNumRows()
{
    return (int) networks.size();
}

void KdWiFiSelector::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (0xccadd8e6));
    else
        g.fillAll (juce::Colour ((row % 2) != 0 ? 0xff383838 : 0xff404040));

    if (! juce::isPositiveAndBelow (row, (int) networks.size()))
        return;

    const auto& network = networks[(size_t) row];

    g.setColour (network.isConnected ? juce::Colour (0xff90ee90) : juce::Colours::white);
    g.setFont (juce::Font (12.0f));
    // The text starts at 8 and ends at width - 72, just short of the security mark at width - 70.
    g.drawText (network.isConnected ? network.ssid + " (Connected)" : network.ssid,
                8, 0, width - 80, height, juce::Justification::centredLeft, true);

    if (network.isSecured)
    {
        g.setColour (juce::Colour (0xffffa500));
        g.setFont (juce::Font (10.0f));
        g.drawText ("P", width - 70, 0, 15, height, juce::Justification::centred, false);
    }

    const int level = KdWiFiScan::signalLevel (network.signalStrength);
    const int half = height / 2;
    // The three bars share a bottom edge at half + 5: in a row 24 high, half is 12, the tops are
    // 13, 10 and 7, and all end at 17. A signal of 70 gives level 2, so the first two bars are
    // white and the last is black.
    const int xs[] { width - 55, width - 50, width - 45 };
    const int tops[] { half + 1, half - 2, half - 5 };
    const int heights[] { 4, 7, 10 };

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (i < level ? juce::Colours::white : juce::Colours::black);
        g.fillRect (xs[i], tops[i], 2, heights[i]);
    }
}

void KdWiFiSelector::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Clicks are ignored during an attempt, so selectedRow keeps pointing at the network being
    // joined. The same test lets the button be enabled below without asking updateConnectButton.
    if (isConnecting || ! juce::isPositiveAndBelow (row, (int) networks.size()))
        return;

    selectedRow = row;
    rememberedSsid = networks[(size_t) row].ssid;
    connectButton->setEnabled (true);
    networkList->repaint();
}

void KdWiFiSelector::buttonClicked (juce::Button* button)
{
    if (button == connectButton.get())
    {
        if (! hasValidSelection() || isConnecting)
            return;

        // A copy, so the connect steps don't depend on an element of a vector that scans replace.
        const auto network = networks[(size_t) selectedRow];

        if (network.isSecured)
            showPasswordOverlay (network);
        else
            connectToNetwork (network, {});
    }
    else if (button == closeButton.get())
    {
        if (closeCallback != nullptr)
        {
            auto callback = closeCallback;   // the creator may delete this selector
            callback();
        }
        else
        {
            if (auto* parent = getParentComponent())
                parent->removeChildComponent (this);

            delete this;
        }
    }
}

void KdWiFiSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

void KdWiFiSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // At the initial 568 by 320 the list lies at 16, 40 and is 536 by 200, which leaves the bottom
    // 80 pixels for the Connect button at 256 and the status line at 288.
    networkList->setBounds (w / 2 - (w - 32) / 2, 40, w - 32, h - 120);
    statusLabel->setBounds (w / 2 - (w - 32) / 2, h - 32, w - 32, 24);
    connectButton->setBounds (w / 2 - 76, h - 64, 152, 24);
    closeButton->setBounds (w - 40, 8, 24, 24);
    titleLabel->setBounds (24, 8, w - 74, 24);

    if (connectingOverlay != nullptr)
        connectingOverlay->setBounds (0, 0, w, h);

    if (passwordOverlay != nullptr)
        passwordOverlay->setBounds (0, 0, w, h);
}

void KdWiFiSelector::showPasswordOverlay (const WiFiNetwork& network)
{
    if (passwordOverlay == nullptr)
        passwordOverlay = std::make_unique<PasswordInputOverlay> (this);

    // The overlay must be a visible child before focusPassword, since a component that isn't
    // showing can't take the keyboard focus.
    addAndMakeVisible (*passwordOverlay);
    passwordOverlay->setBounds (getLocalBounds());
    passwordOverlay->setNetworkName (network.ssid);
    passwordOverlay->focusPassword();
}

void KdWiFiSelector::showConnectingOverlay()
{
    if (connectingOverlay == nullptr)
        connectingOverlay = std::make_unique<ConnectingOverlay> (this);

    addAndMakeVisible (*connectingOverlay);
    connectingOverlay->setBounds (getLocalBounds());

    // The name comes from the selected row, not from the network handed to connectToNetwork, so
    // the selection must still point at that network here.
    if (hasValidSelection())
        connectingOverlay->showConnecting (networks[(size_t) selectedRow].ssid);
}

void KdWiFiSelector::connectToNetwork (const WiFiNetwork& network, const juce::String& password)
{
    // Set before anything else, so the state is already right if the launch fails and
    // handleConnectResult clears it again within this call.
    isConnecting = true;
    connectButton->setEnabled (false);
    showConnectingOverlay();

    // At most one attempt belongs to the selector: an earlier one is told to stop before its
    // pointer is replaced.
    if (connectTask != nullptr)
        connectTask->cancel();

    connectTask = std::make_shared<ConnectTask> (*this, network.ssid, password, timings);

    if (! ConnectTask::launch (connectTask))
        handleConnectResult (false, KdWiFiCommands::describe (KdWiFiCommands::Outcome::couldNotStart, network.ssid, {}));
}

void KdWiFiSelector::cancelConnection()
{
    if (connectTask != nullptr)
    {
        connectTask->cancel();
        connectTask.reset();
    }

    isConnecting = false;
    connectingOverlay.reset();
    updateConnectButton();
    setStatus ("Connection cancelled");
}

void KdWiFiSelector::handleConnectResult (bool success, const juce::String& text)
{
    isConnecting = false;
    // The text is kept here because the status line doesn't hold it for long: after a success the
    // scan below writes its own messages there, and a failure text is not put there at all.
    lastOutcome = text;
    connectTask.reset();

    if (success)
    {
        connectingOverlay.reset();
        setStatus (text);
        scanNetworks();
    }
    else if (connectingOverlay != nullptr)
    {
        // After a failure the overlay stays up to show it, until closeConnectingOverlay or the
        // next attempt; timed scans already run again beneath it.
        connectingOverlay->showConnectionFailed();
    }

    updateConnectButton();
}

void KdWiFiSelector::connectWithPassword (const juce::String& password)
{
    if (! hasValidSelection())
        return;

    // The network is copied and the overlay deleted before connecting, so the connecting overlay
    // isn't laid over a leftover password field. The password must not live inside the overlay;
    // its connect() passes a temporary string that lasts until this call returns.
    const auto network = networks[(size_t) selectedRow];
    passwordOverlay.reset();
    connectToNetwork (network, password);
}

void KdWiFiSelector::closePasswordOverlay()
{
    passwordOverlay.reset();
}

void KdWiFiSelector::closeConnectingOverlay()
{
    // Only removes the overlay. Unlike cancelConnection, it neither stops a running task nor
    // clears isConnecting.
    connectingOverlay.reset();
}

} // namespace kdjuce
