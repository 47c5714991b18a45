/*
 * Walks a device sign-in from the first request to the tokens. startAuthentication requests a
 * device code, parseDeviceCodeResponse stores and shows it and starts the timer, and each tick
 * goes through pollForToken until handleTokenResponse, the poll limit or a cancel ends the run.
 * Requests block on threads of their own, and their answers return through the message thread, so
 * the dialog's state needs no lock. whileSigningIn stands between the two: it ties an answer to
 * the sign-in that asked for it by signInNumber. The service type, and the credentials that go
 * with it, must be set before startAuthentication, because the first request is built within that
 * call.
 */
#include "KdCloudAuthComponent.h"

#include "KdCloudAsync.h"
#include "KdCloudConfig.h"
#include "KdCloudHttp.h"

namespace kdjuce
{
namespace
{
const juce::String deviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
// Limits access to files that this application created or that the user opened with it.
const juce::String googleScope = "https://www.googleapis.com/auth/drive.file";
// offline_access asks for a refresh token next to the access token.
const juce::String microsoftScope = "Files.ReadWrite offline_access";
// Only fills the link button until the service names its own address; the button stays disabled
// for as long as this is its target.
const juce::String placeholderAddress = "https://www.google.com/device";

// Percent-encodes a form value, so that characters such as & or = inside it cannot split the body
// into wrong fields. The space in microsoftScope becomes %20, for example.
juce::String encode(const juce::String& value) { return juce::URL::addEscapeChars(value, false); }

// Joins the two OAuth error fields: error "access_denied" with description "User refused" gives
// "access_denied: User refused", and without a description just "access_denied".
juce::String errorText(const juce::var& object)
{
    const auto description = object["error_description"].toString();
    return object["error"].toString() + (description.isNotEmpty() ? ": " + description : juce::String());
}

// Tells a missing member from an empty one, which reading the var by name does not. A value that
// is no object has no members, so the result is then false.
bool hasMember(const juce::var& value, const char* name)
{
    auto* object = value.getDynamicObject();
    return object != nullptr && object->hasProperty(name);
}

// RFC 8628: a missing or unusable interval means 5 s; never poll faster than once a second.
int usableInterval(const juce::var& answer)
{
    if (! hasMember(answer, "interval"))
        return 5;
    // Text that is not a number converts to 0 and so ends up as 5 too, while an interval of 1 is
    // kept as it is.
    const int seconds = static_cast<int>(answer["interval"]);
    return seconds <= 0 ? 5 : seconds;
}

// The id serves as component name and component ID alike, so a label can be found among the
// dialog's children by that ID.
std::unique_ptr<juce::Label> makeLabel(const juce::String& id, const juce::String& text, float height, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label>(id, text);
    label->setComponentID(id);
    label->setFont(juce::Font(height));
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    return label;
}
} // namespace

// Builds the children first and sets the size last: setSize calls resized, which uses the child
// pointers without checking them.
KdCloudAuthComponent::KdCloudAuthComponent()
{
    setWantsKeyboardFocus(true);
    titleLabel = makeLabel("title", TRANS("Title"), 22.0f, juce::Justification::centred);
    instructionLabel = makeLabel("instructions", TRANS("1. Click URL or go to the URL below\n2. Enter the code\n3. Complete authentication"), 15.0f,
                                 juce::Justification::centred);
    codeLabel = makeLabel("code", TRANS("Waiting for code..."), 32.0f, juce::Justification::centred);
    urlButton = std::make_unique<juce::HyperlinkButton>(TRANS("Waiting for code..."), juce::URL(placeholderAddress));
    urlButton->setComponentID("url");
    cancelButton = std::make_unique<juce::TextButton>(TRANS("Cancel"));
    cancelButton->setComponentID("cancel");
    copyUrlButton = std::make_unique<juce::TextButton>(TRANS("Copy URL"));
    copyUrlButton->setComponentID("copyUrl");
    copyCodeButton = std::make_unique<juce::TextButton>(TRANS("Copy Code"));
    copyCodeButton->setComponentID("copyCode");
    statusLabel = makeLabel("status", TRANS("Status"), 15.0f, juce::Justification::centredLeft);
    // The bar keeps a reference to progress rather than a copy, so the member has to outlive it.
    // Its declaration ahead of progressBar in the class sees to that.
    progressBar = std::make_unique<juce::ProgressBar>(progress);
    progressBar->setComponentID("progress");

    for (juce::Component* c : std::initializer_list<juce::Component*> { titleLabel.get(), instructionLabel.get(), codeLabel.get(), urlButton.get(),
                                                                        cancelButton.get(), copyUrlButton.get(), copyCodeButton.get(),
                                                                        statusLabel.get(), progressBar.get() })
        addAndMakeVisible(c);
    for (auto* b : { cancelButton.get(), copyUrlButton.get(), copyCodeButton.get() })
        b->addListener(this);

    // Nothing can be opened or copied before a code has arrived; showDeviceCode enables these
    // three.
    urlButton->setEnabled(false);
    urlButton->setTooltip(TRANS("Waiting for code..."));
    copyUrlButton->setEnabled(false);
    copyCodeButton->setEnabled(false);
    // Placed once here, since resized leaves this label alone. It spans x 16 to 80, and the
    // progress bar starts at 80.
    statusLabel->setBounds(16, 240, 64, 24);
    setSize(568, 320);
}

// Ends the sign-in without reporting it: the callbacks are cleared, not called. The children go
// while the members they refer to, such as progress, are still alive.
KdCloudAuthComponent::~KdCloudAuthComponent()
{
    isAuthenticating = false;
    ++signInNumber;
    stopTimer();
    onAuthComplete = nullptr;
    onCancel = nullptr;
    deviceCode = userCode = verificationUrl = {};
    // Answers still travelling hold a SafePointer to this dialog and find it gone.
    titleLabel.reset();
    instructionLabel.reset();
    codeLabel.reset();
    urlButton.reset();
    cancelButton.reset();
    copyUrlButton.reset();
    copyCodeButton.reset();
    statusLabel.reset();
    progressBar.reset();
}

// 0 selects Google and 1 OneDrive; any other value is stored but leaves the title as it was. The
// requests read the type anew each time, so it should not change during a sign-in.
void KdCloudAuthComponent::setServiceType(int type)
{
    serviceType = type;
    if (type == 0)
        titleLabel->setText(TRANS("Google Drive Authentication"), juce::dontSendNotification);
    else if (type == 1)
        titleLabel->setText(TRANS("OneDrive Authentication"), juce::dontSendNotification);
}

void KdCloudAuthComponent::setGoogleCredentials(const juce::String& id, const juce::String& secret)
{
    googleClientId = id;
    googleClientSecret = secret;
}

void KdCloudAuthComponent::setOneDriveCredentials(const juce::String& id, const juce::String& secret)
{
    oneDriveClientId = id;
    oneDriveClientSecret = secret;
}

void KdCloudAuthComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff323e44)); }

void KdCloudAuthComponent::resized()
{
    // At the default width of 568, left is 284 - 268 = 16, the full-width rows are 536 wide and
    // the 128 px buttons start at 220. The bar runs from 80 to 552, which leaves the same 16 px
    // margin on the right.
    const int w = getWidth();
    const int left = w / 2 - (w - 32) / 2;
    titleLabel->setBounds(left, 8, w - 32, 32);
    instructionLabel->setBounds(left, 40, w - 32, 56);
    urlButton->setBounds(left, 104, w - 32, 24);
    copyUrlButton->setBounds(w / 2 - 64, 136, 128, 24);
    codeLabel->setBounds(w / 2 - 268, 168, 536, 32);
    copyCodeButton->setBounds(w / 2 - 64, 208, 128, 24);
    progressBar->setBounds(80, 240, w - 96, 24);
    cancelButton->setBounds(w / 2 - 64, 280, 128, 24);
}

void KdCloudAuthComponent::showStatus(const juce::String& text)
{
    statusLabel->setText(text, juce::dontSendNotification);
    // The status label is narrow (64 px beside the bar): the bar carries the
    // whole text too, so a message such as an error stays readable.
    progressBar->setTextToDisplay(text);
}

// Goes through the member because the bar reads its value from there; the repaint shows the change
// at once.
void KdCloudAuthComponent::setProgress(double value)
{
    progress = value;
    progressBar->repaint();
}

// ---- requests ---------------------------------------------------------------

void KdCloudAuthComponent::makeHttpPostRequest(const juce::String& url, const juce::String& postData, HttpResultCallback callback)
{
    // The request is built completely here and copied into the job, so the thread never touches
    // the dialog, which may be deleted while the request runs.
    cloud::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.headers.set("Accept", "application/json");
    request.headers.set("User-Agent", "KDJUCE CloudAuth/1.0");
    request.body.append(postData.toRawUTF8(), postData.getNumBytesAsUTF8());
    cloud::launchJob([request, callback]() {
        // Blocks this job's thread until the request has ended. Each outcome below is then posted
        // to the message thread, where the callback runs.
        const auto response = cloud::performRequest(request);
        using F = cloud::HttpResponse::Failure;
        // The exception cases come before the test for a connection so that they keep their own
        // texts. A status of 0 marks every outcome without an HTTP answer, and pollForToken relies
        // on it to tell "ask again" from a real reply. The error text is cut after its "Network
        // error: " prefix, so "Network error: timed out" is reported as "timed out".
        if (response.failure == F::exception)
            cloud::postResult(callback, false, "HTTP request exception: " + response.error.fromFirstOccurrenceOf("Network error: ", false, false), 0);
        else if (response.failure == F::unknownException)
            cloud::postResult(callback, false, juce::String("Unknown HTTP request error"), 0);
        else if (! response.connected)
            cloud::postResult(callback, false, response.failureText("Failed to connect to server"), 0);
        else
            cloud::postResult(callback, response.isSuccess(), response.text(), response.status);
    });
}

// Wraps a step so that it runs only for the sign-in that is current now. The number is captured
// when the wrapper is made, so signInNumber must already have been raised for this run. For
// example, a request made in sign-in 1 is dropped after a cancel (number 2) and also after a
// restart (number 3), although isAuthenticating is true again by then.
KdCloudAuthComponent::HttpResultCallback KdCloudAuthComponent::whileSigningIn(std::function<void(KdCloudAuthComponent&, bool, juce::String, int)> step)
{
    return [safe = juce::Component::SafePointer<KdCloudAuthComponent>(this), number = signInNumber, step](bool ok, juce::String text, int status) {
        auto* dialog = safe.getComponent();
        if (dialog == nullptr || ! dialog->isAuthenticating || dialog->signInNumber != number)
            return; // deleted, ended or restarted meanwhile
        // Nothing may use the dialog after this call, because the step can reach onAuthComplete,
        // whose owner may delete it.
        step(*dialog, ok, text, status);
    };
}

// A call during a running sign-in changes nothing, not even the visibility.
void KdCloudAuthComponent::startAuthentication()
{
    if (isAuthenticating)
        return;
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
    showStatus(TRANS("Requesting authentication code..."));
    setProgress(0.1);
    // This flag and the new number must be set before requestDeviceCode, whose wrapped answer
    // checks both.
    isAuthenticating = true;
    ++signInNumber;
    pollInFlight = false;
    pollAttempts = 0;
    pollIntervalSeconds = 5;
    requestDeviceCode();
}

// Sends the first request of the flow. A missing client id fails at once through showError, so
// onAuthComplete can already run inside startAuthentication.
void KdCloudAuthComponent::requestDeviceCode()
{
    juce::String url, body;
    if (serviceType == 0)
    {
        if (googleClientId.isEmpty())
        {
            showError(TRANS("Google credentials not set"));
            return;
        }
        url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::googleSignIn) + "/device/code";
        body = "client_id=" + encode(googleClientId) + "&scope=" + encode(googleScope);
    }
    else if (serviceType == 1)
    {
        if (oneDriveClientId.isEmpty())
        {
            showError(TRANS("OneDrive credentials not set"));
            return;
        }
        url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::microsoftSignIn) + "/consumers/oauth2/v2.0/devicecode";
        body = "client_id=" + encode(oneDriveClientId) + "&scope=" + encode(microsoftScope);
    }
    // Only a 200 carries a device code. For any other outcome the text is the server's reply or
    // the connection error, and it is shown as it came.
    makeHttpPostRequest(url, body, whileSigningIn([](KdCloudAuthComponent& d, bool ok, juce::String text, int status) {
        if (! ok || status != 200)
            d.showError(TRANS("Failed to request device code: ") + text);
        else
            d.parseDeviceCodeResponse(text);
    }));
}

// Takes the codes from the answer, then shows them and starts polling. Every failure here ends the
// sign-in through showError; unlike a bad poll answer, it is not tried again.
void KdCloudAuthComponent::parseDeviceCodeResponse(const juce::String& text)
{
    juce::var answer;
    try
    {
        answer = juce::JSON::parse(text);
    }
    catch (...)
    {
        showError(TRANS("Failed to parse device code response"));
        return;
    }
    // JUCE's parser returns an empty var for malformed text, so broken JSON is normally caught
    // here rather than by the catch above.
    if (! cloud::isJsonObject(answer))
    {
        showError(TRANS("Invalid response format"));
        return;
    }
    // Checked before the fields are read, so the user sees the service's own reason instead of
    // "Incomplete device code response".
    if (hasMember(answer, "error"))
    {
        showError(errorText(answer));
        return;
    }
    deviceCode = answer["device_code"].toString();
    userCode = answer["user_code"].toString();
    // The services name this field differently: Google sends verification_url, Microsoft
    // verification_uri, the name used in RFC 8628.
    if (serviceType == 0)
        verificationUrl = answer["verification_url"].toString();
    else if (serviceType == 1)
        verificationUrl = answer["verification_uri"].toString();
    pollIntervalSeconds = usableInterval(answer);

    // All three are needed: the device code to poll with, the other two for the user to act on.
    if (deviceCode.isEmpty() || userCode.isEmpty() || verificationUrl.isEmpty())
    {
        showError(TRANS("Incomplete device code response"));
        return;
    }
    showDeviceCode();
    showStatus(TRANS("Waiting for user authentication..."));
    setProgress(0.3);
    // The first poll follows one whole interval from now, after 5000 ms for an interval of 5.
    startTimer(pollIntervalSeconds * 1000);
}

void KdCloudAuthComponent::showDeviceCode()
{
    codeLabel->setText(userCode, juce::dontSendNotification);
    // A new button rather than setURL: copy-assigning a juce::URL copies its
    // empty POST data with memcpy(nullptr, ...), which UBSan rightly refuses.
    const auto index = getIndexOfChildComponent(urlButton.get());
    // The new button takes over the old one's bounds and its index among the children, since no
    // resized call follows and the order of the children should stay the same.
    const auto bounds = urlButton->getBounds();
    removeChildComponent(urlButton.get());
    urlButton = std::make_unique<juce::HyperlinkButton>(verificationUrl, juce::URL(verificationUrl));
    urlButton->setComponentID("url");
    urlButton->setBounds(bounds);
    addAndMakeVisible(urlButton.get(), index);
    urlButton->setTooltip(verificationUrl);
    urlButton->setEnabled(true);
    copyUrlButton->setEnabled(true);
    copyCodeButton->setEnabled(true);
    if (serviceType == 0)
        instructionLabel->setText(TRANS("1. Click URL or go to google.com/device\n2. Enter the code\n3. Complete authentication"), juce::dontSendNotification);
    else if (serviceType == 1)
        instructionLabel->setText(TRANS("1. Click URL or go to microsoft.com/devicelogin\n2. Enter the code\n3. Complete authentication"),
                                  juce::dontSendNotification);
    else
        instructionLabel->setText({}, juce::dontSendNotification);
    repaint();
}

// A tick that comes after the sign-in has ended does nothing.
void KdCloudAuthComponent::timerCallback()
{
    if (isAuthenticating)
        pollForToken();
}

// Handles one tick: counts it, shows it, and sends a token request unless one is still under way.
void KdCloudAuthComponent::pollForToken()
{
    // Every tick counts toward the time-out, answered or not, so a service
    // that never answers still ends the sign-in after 120 ticks.
    ++pollAttempts;
    // Tick 120 may still poll and tick 121 ends the sign-in. At an interval of 5 s that is 605 s
    // after the code was shown.
    if (pollAttempts > maximumPolls)
    {
        showError(TRANS("Authentication timeout"));
        return;
    }
    // Continues from the 0.3 set when the code arrived: 0.5 at tick 40 and 0.9 at tick 120, so
    // only showSuccess fills the bar.
    setProgress(0.3 + pollAttempts * 0.005);
    showStatus(TRANS("Checking authentication... (") + juce::String(pollAttempts) + "/" + juce::String(maximumPolls) + ")");
    if (pollInFlight)
        return; // one poll at a time: its answer decides before the next is sent

    juce::String url, id, secret;
    // Stays true for Google, whose request carries the client_secret field even when it is empty.
    bool sendEmptySecret = true;
    if (serviceType == 0)
    {
        url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::googleSignIn) + "/token";
        id = googleClientId;
        secret = googleClientSecret;
    }
    else if (serviceType == 1)
    {
        url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::microsoftSignIn) + "/consumers/oauth2/v2.0/token";
        id = oneDriveClientId;
        secret = oneDriveClientSecret;
        sendEmptySecret = false; // a public client has none, and an empty one is refused
    }
    juce::String body = "client_id=" + encode(id);
    if (secret.isNotEmpty() || sendEmptySecret)
        body << "&client_secret=" << encode(secret);
    body << "&device_code=" << encode(deviceCode) << "&grant_type=" << deviceGrant;

    // Set before the request starts and cleared by its answer. If the sign-in ends first, that
    // answer is dropped and endSignIn does the clearing.
    pollInFlight = true;
    // The success flag is ignored on purpose: services answer "authorization_pending" with an HTTP
    // error status, so the JSON text has to decide.
    makeHttpPostRequest(url, body, whileSigningIn([](KdCloudAuthComponent& d, bool, juce::String text, int status) {
        d.pollInFlight = false;
        if (status == 0)
            return; // no answer: the next tick asks again
        d.handleTokenResponse(text);
    }));
}

// Sorts a poll answer into success, keep waiting or failure. Returning without a call to
// showSuccess or showError means waiting, as the timer goes on; an unreadable answer or one
// without a known member is treated that way, and the poll limit bounds it.
void KdCloudAuthComponent::handleTokenResponse(const juce::String& text)
{
    juce::var answer;
    try
    {
        answer = juce::JSON::parse(text);
    }
    catch (...)
    {
        return;
    }
    if (! cloud::isJsonObject(answer))
        return;
    if (hasMember(answer, "access_token"))
    {
        showSuccess(answer["access_token"].toString(), answer["refresh_token"].toString());
        return;
    }
    if (! hasMember(answer, "error"))
        return;
    const auto error = answer["error"].toString();
    if (error == "authorization_pending")
        return;
    if (error == "slow_down")
    {
        // Each slow_down adds 5 s for the rest of this sign-in, so 5 becomes 10 and then 15. The
        // timer is restarted because it would otherwise keep the old interval.
        pollIntervalSeconds += 5;
        stopTimer();
        startTimer(pollIntervalSeconds * 1000);
        return;
    }
    // Any other error, such as "access_denied" or "expired_token", is final, and polling again
    // could not change it.
    showError(errorText(answer));
}

// ---- outcomes ---------------------------------------------------------------

void KdCloudAuthComponent::endSignIn()
{
    stopTimer();
    isAuthenticating = false;
    pollInFlight = false;
    ++signInNumber;
}

void KdCloudAuthComponent::showSuccess(const juce::String& accessToken, const juce::String& refreshToken)
{
    endSignIn();
    showStatus(TRANS("Authentication successful!"));
    statusLabel->setColour(juce::Label::textColourId, juce::Colour(0xff008000));
    setProgress(1.0);
    // Leaves the success message visible for a second. The dialog may be deleted in that time,
    // hence the SafePointer.
    juce::Timer::callAfterDelay(1000, [safe = juce::Component::SafePointer<KdCloudAuthComponent>(this)]() {
        if (auto* dialog = safe.getComponent())
            dialog->setVisible(false);
    });
    // Last: the owner may delete this dialog inside the callback.
    if (auto callback = onAuthComplete)
        callback(true, {}, accessToken, refreshToken);
}

// Ends the sign-in as failed. The dialog stays visible so that the message can be read.
void KdCloudAuthComponent::showError(const juce::String& message)
{
    endSignIn();
    showStatus(TRANS("Error: ") + message);
    statusLabel->setColour(juce::Label::textColourId, juce::Colour(0xffff0000));
    setProgress(0.0);
    // Called through a local copy, which stays valid if the owner deletes the dialog or replaces
    // onAuthComplete inside it. Callers must return right after showError for the same reason.
    if (auto callback = onAuthComplete)
        callback(false, message, {}, {});
}

// Returns the dialog to its state before a code arrived and hides it. It calls neither onCancel
// nor onAuthComplete: the button and the Escape key call onCancel themselves, so an owner that
// cancels from code gets no callback.
void KdCloudAuthComponent::cancelAuthentication()
{
    endSignIn();
    deviceCode = userCode = verificationUrl = {};
    pollAttempts = 0;
    progress = 0.0;
    pollIntervalSeconds = 5;
    codeLabel->setText(TRANS("Waiting for code..."), juce::dontSendNotification);
    urlButton->setButtonText(TRANS("Waiting for code..."));
    urlButton->setTooltip(TRANS("Waiting for code..."));
    urlButton->setEnabled(false);
    copyUrlButton->setEnabled(false);
    copyCodeButton->setEnabled(false);
    showStatus(TRANS("Authentication cancelled"));
    statusLabel->setColour(juce::Label::textColourId, juce::Colour(0xffffa500));
    progressBar->repaint();
    setVisible(false);
}

// ---- buttons and keys ---------------------------------------------------------

void KdCloudAuthComponent::buttonClicked(juce::Button* button)
{
    if (button == cancelButton.get())
    {
        // The dialog is reset before the owner hears of it, so onCancel may start a new sign-in or
        // delete the dialog.
        cancelAuthentication();
        if (auto callback = onCancel)
        {
            try
            {
                // An exception from the owner's callback stops here instead of passing into JUCE's
                // event handling.
                callback();
            }
            catch (...)
            {
            }
        }
    }
    else if (button == copyUrlButton.get())
    {
        if (verificationUrl.isNotEmpty())
            copyToClipboard(verificationUrl);
    }
    else if (button == copyCodeButton.get())
    {
        if (userCode.isNotEmpty())
            copyToClipboard(userCode);
    }
}

// Escape acts like the Cancel button. Other keys return false, so JUCE offers them to the parent
// components.
bool KdCloudAuthComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    cancelAuthentication();
    if (auto callback = onCancel)
    {
        try
        {
            callback();
        }
        catch (...)
        {
        }
    }
    // No member is used after the callback, as the dialog may be gone by now.
    return true;
}

// Finds the button to relabel by comparing the text with the stored code and address. Text that
// matches neither is still copied, but no button confirms it.
void KdCloudAuthComponent::copyToClipboard(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
    juce::TextButton* button = nullptr;
    juce::String caption;
    if (text == userCode)
    {
        button = copyCodeButton.get();
        caption = TRANS("Copy Code");
    }
    else if (text == verificationUrl)
    {
        button = copyUrlButton.get();
        caption = TRANS("Copy URL");
    }
    if (button == nullptr)
        return;
    button->setButtonText(TRANS("Copied!"));
    // Guards the button rather than the dialog, since the button is what the delayed call touches.
    // The caption is passed along because the button shows "Copied!" by then.
    juce::Timer::callAfterDelay(1000, [safe = juce::Component::SafePointer<juce::TextButton>(button), caption]() {
        if (auto* b = safe.getComponent())
            b->setButtonText(caption);
    });
}
} // namespace kdjuce
