// The device sign-in dialog against the fake services: requests byte for
// byte, the poll timer, every outcome and its display, and answers that come
// too late.
#include "SignInFixture.h"

using namespace cloudtest;

namespace
{
class SignInDialog : public SignInFixture
{
};

// What differs between the two sign-in services. Tests that loop over both build the dialog from
// `type` and check the requests against the paths and scope given here.
struct Service
{
    int type;
    const char* name;
    const char* codePath;
    const char* tokenPath;
    const char* scope; // encoded
    const char* addressField;
};

// The first number is what makeDialog takes, and the tests also compare it with 0 to pick what
// only Google's dialog says or sends.
const Service services[] = {
    { 0, "google", "/device/code", "/token", "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file", "verification_url" },
    { 1, "microsoft", "/consumers/oauth2/v2.0/devicecode", "/consumers/oauth2/v2.0/token", "Files.ReadWrite%20offline_access", "verification_uri" },
};
} // namespace

// Pending, then success: requests byte for byte, progress and texts along the way, one outcome.
TEST_F(SignInDialog, PendingThenSuccess)
{
    for (auto& s : services)
    {
        SCOPED_TRACE(s.name);
        // The log is later checked by exact count and index, so each service has to start with an
        // empty log and an outcome of zero calls.
        fake.control("POST", "/__reset");
        outcome = {};
        // One pending answer means the first poll leaves the sign-in open and the second brings
        // the tokens: two ticks, and three requests with the one for the code.
        fake.device(juce::String(R"({"service": ")") + s.name + R"(", "pending": 1})");
        auto dialog = makeDialog(s.type);
        EXPECT_EQ(text(*dialog, "title"), s.type == 0 ? "Google Drive Authentication" : "OneDrive Authentication");
        EXPECT_EQ(text(*dialog, "status"), "Status");
        EXPECT_EQ(text(*dialog, "code"), "Waiting for code...");
        dialog->startAuthentication();
        // Checked before any message is pumped: this text and the first progress step are set
        // inside startAuthentication itself, not when the answer comes.
        EXPECT_EQ(text(*dialog, "status"), "Requesting authentication code...");
        EXPECT_DOUBLE_EQ(dialog->getProgress(), 0.1);
        // The poll timer starts only once the code has arrived, so a running timer is the sign
        // that the code and address can be checked.
        ASSERT_TRUE(pumpUntil([&] { return dialog->isTimerRunning(); }));
        EXPECT_EQ(text(*dialog, "status"), "Waiting for user authentication...");
        EXPECT_DOUBLE_EQ(dialog->getProgress(), 0.3);
        EXPECT_EQ(text(*dialog, "code"), dialog->getUserCode());
        EXPECT_EQ(text(*dialog, "url"), dialog->getVerificationUrl());
        EXPECT_TRUE(dialog->findChildWithID("copyCode")->isEnabled());

        tick(*dialog);
        EXPECT_TRUE(dialog->isSigningIn());
        EXPECT_EQ(text(*dialog, "status"), "Checking authentication... (1/120)");
        // Polling moves the progress from 0.3 to 0.9 over 120 ticks, so one tick adds 0.6 / 120 =
        // 0.005.
        EXPECT_DOUBLE_EQ(dialog->getProgress(), 0.305);
        tick(*dialog);
        EXPECT_FALSE(dialog->isSigningIn());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(outcome.message, "");
        EXPECT_TRUE(outcome.access.startsWith("access-"));
        EXPECT_TRUE(outcome.refresh.startsWith("refresh-"));
        EXPECT_EQ(text(*dialog, "status"), "Authentication successful!");
        EXPECT_EQ(statusColour(*dialog), juce::Colour(0xff008000));
        EXPECT_DOUBLE_EQ(dialog->getProgress(), 1.0);

        auto log = fake.log(3);
        ASSERT_EQ(logSize(log), 3);
        EXPECT_EQ(log[0]["path"].toString(), s.codePath);
        // Comparing the whole string fixes the order of the fields and the escaping too: the space
        // in the client id has to be sent as %20, not as a plus sign.
        EXPECT_EQ(log[0]["body"].toString(), juce::String("client_id=my%20client&scope=") + s.scope);
        EXPECT_EQ(headerOf(log[0], "Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(headerOf(log[0], "Accept"), "application/json");
        EXPECT_EQ(headerOf(log[0], "User-Agent"), "KDJUCE CloudAuth/1.0");
        EXPECT_FALSE(hasHeader(log[0], "Authorization"));
        // Both polls, the pending one and the successful one, must send the same body.
        for (int i = 1; i < 3; ++i)
        {
            EXPECT_EQ(log[i]["path"].toString(), s.tokenPath);
            // The fake's device code is its user code with "CODE" replaced by "device", so the
            // expected value can be worked out from what the dialog shows. The colons of the grant
            // type go out unescaped.
            EXPECT_EQ(log[i]["body"].toString(), "client_id=my%20client&client_secret=s3cret&device_code=" + dialog->getUserCode().replace("CODE", "device")
                                                      + "&grant_type=urn:ietf:params:oauth:grant-type:device_code");
        }
        // Time for a stray second callback to show itself before the count is checked again.
        pumpFor(100);
        EXPECT_EQ(outcome.calls, 1);
    }
}

// The Microsoft poll leaves out an empty client secret; Google's always carries it.
TEST_F(SignInDialog, EmptyClientSecret)
{
    for (auto& s : services)
    {
        // Leaves the code request at index 0 and the poll at index 1 for this service.
        fake.clearLog();
        auto dialog = makeDialog(s.type, "id", "");
        ASSERT_TRUE(startAndWaitForCode(*dialog));
        tick(*dialog);
        const auto body = fake.log(2)[1]["body"].toString();
        // Compares two truths: the field has to be there for Google, even though it is empty, and
        // absent for Microsoft.
        EXPECT_EQ(body.contains("client_secret"), s.type == 0) << body;
        EXPECT_TRUE(outcome.success);
    }
}

// The poll period: the service's interval, 5 s without one or with 0 or less, +5 s per slow_down.
TEST_F(SignInDialog, PollInterval)
{
    // Settings for the fake, and the timer period expected in milliseconds. The last row shows
    // that 5 s is a fallback and not a minimum: an interval of 1 is kept as 1000.
    const std::pair<const char*, int> table[] = {
        { R"({"service": "google", "interval": 8})", 8000 },
        { R"({"service": "google", "omitInterval": true})", 5000 },
        { R"({"service": "google", "interval": 0})", 5000 },
        { R"({"service": "google", "interval": -3})", 5000 },
        { R"({"service": "google", "interval": 1})", 1000 },
    };
    for (auto& [settings, period] : table)
    {
        SCOPED_TRACE(settings);
        fake.device(settings);
        auto dialog = makeDialog(0);
        ASSERT_TRUE(startAndWaitForCode(*dialog));
        EXPECT_EQ(dialog->getTimerInterval(), period);
    }

    // Two slow_down answers in a row add up: 5 s becomes 10 s after the first tick and 15 s after
    // the second.
    fake.device(R"({"service": "microsoft", "slowDown": 2, "pending": 5})");
    auto dialog = makeDialog(1);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    tick(*dialog);
    EXPECT_EQ(dialog->getTimerInterval(), 10000);
    // The new period must not leave the timer stopped, or the sign-in would never poll again.
    EXPECT_TRUE(dialog->isTimerRunning());
    tick(*dialog);
    // This getter counts in seconds, while getTimerInterval above counts in milliseconds.
    EXPECT_EQ(dialog->getPollIntervalSeconds(), 15);
    EXPECT_TRUE(dialog->isSigningIn());
}

// 120 ticks poll; the 121st sends nothing and times out.
TEST_F(SignInDialog, TimeOutAfter120Ticks)
{
    // More pending answers than there are ticks, so only the tick limit can end this sign-in.
    fake.device(R"({"service": "google", "pending": 1000})");
    auto dialog = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    for (int i = 1; i <= 120; ++i)
        tick(*dialog);
    EXPECT_TRUE(dialog->isSigningIn());
    EXPECT_EQ(text(*dialog, "status"), "Checking authentication... (120/120)");
    // 0.3 + 0.6 * 120 / 120 = 0.9, the top of the polling range; 1.0 is kept for success. The
    // tolerance allows for rounding.
    EXPECT_NEAR(dialog->getProgress(), 0.9, 1e-9);
    // One request for the code and 120 polls.
    EXPECT_EQ(logSize(fake.log(121)), 121);
    tick(*dialog);
    EXPECT_FALSE(dialog->isSigningIn());
    // Still 121: the last tick gives up before it sends anything.
    EXPECT_EQ(logSize(fake.log()), 121);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, "Authentication timeout");
    // The callback gets the bare message; only the display puts "Error: " in front.
    EXPECT_EQ(text(*dialog, "status"), "Error: Authentication timeout");
    EXPECT_EQ(statusColour(*dialog), juce::Colour(0xffff0000));
    EXPECT_EQ(dialog->getProgress(), 0.0);
}

// Failures of the device-code request and of the poll, with their messages.
TEST_F(SignInDialog, Failures)
{
    struct Case
    {
        const char* what;
        // The same number as Service::type.
        int service;
        juce::String script;
        juce::String message;
        // True when the failure comes from a poll: the code has to arrive normally first, and then
        // a tick sends the request that fails.
        bool needsTick;
    };
    // Only status 200 counts as an answer to the code request, so even 201 fails, with the body as
    // the reason. An error is reported as "error: description", or as the error alone when the
    // description is empty or missing. Each service's address is read only from its own field, so
    // the other's field leaves the response incomplete.
    const std::vector<Case> cases {
        { "answered 201", 0, R"({"match": {"route": "/device/code"}, "status": 201, "body": "created?"})", "Failed to request device code: created?", false },
        { "answered 400", 1, R"({"match": {"route": "/consumers/oauth2/v2.0/devicecode"}, "status": 400, "body": "bad"})", "Failed to request device code: bad", false },
        { "no connection", 0, R"({"match": {"route": "/device/code"}, "close": true})", "Failed to request device code: Failed to connect to server", false },
        { "not an object", 0, R"({"match": {"route": "/device/code"}, "json": [1]})", "Invalid response format", false },
        { "error without description", 1, R"({"match": {"route": "/consumers/oauth2/v2.0/devicecode"}, "json": {"error": "invalid_client", "error_description": ""}})", "invalid_client", false },
        { "Google answer with Microsoft's field", 0, R"({"match": {"route": "/device/code"}, "json": {"device_code": "d", "user_code": "u", "verification_uri": "https://x"}})", "Incomplete device code response", false },
        { "Microsoft answer with Google's field", 1, R"({"match": {"route": "/consumers/oauth2/v2.0/devicecode"}, "json": {"device_code": "d", "user_code": "u", "verification_url": "https://x"}})", "Incomplete device code response", false },
        { "denied at the poll", 0, R"({"match": {"route": "/token"}, "status": 400, "json": {"error": "access_denied", "error_description": "The user said no"}})", "access_denied: The user said no", true },
        { "expired at the poll", 1, R"({"match": {"route": "/consumers/oauth2/v2.0/token"}, "status": 400, "json": {"error": "expired_token"}})", "expired_token", true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        outcome = {};
        fake.script(c.script);
        auto dialog = makeDialog(c.service);
        dialog->startAuthentication();
        if (c.needsTick)
        {
            ASSERT_TRUE(pumpUntil([&] { return dialog->isTimerRunning(); }));
            tick(*dialog);
        }
        ASSERT_TRUE(pumpUntil([&] { return outcome.calls > 0; }));
        // Keeps pumping after the first call, so that a failure reported twice would be counted.
        pumpFor(50);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(text(*dialog, "status"), "Error: " + c.message);
    }

    // Missing credentials fail at once.
    outcome = {};
    auto none = makeDialog(1, "", "");
    // No pumping before the check: this failure is reported from within the call, as no request is
    // needed to find it.
    none->startAuthentication();
    EXPECT_EQ(outcome.message, "OneDrive credentials not set");
}

// Answers that are not JSON objects, or unknown ones, are ignored: polling goes on.
TEST_F(SignInDialog, IgnoredAnswers)
{
    fake.device(R"({"service": "google", "pending": 5})");
    auto dialog = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    // A dropped connection is among them: it ends the sign-in when the code is requested, but
    // during polling it only costs one attempt.
    for (auto reply : { R"({"match": {"route": "/token"}, "body": "<html/>"})", R"({"match": {"route": "/token"}, "json": {"what": 1}})",
                        R"({"match": {"route": "/token"}, "close": true})" })
    {
        fake.script(reply);
        tick(*dialog);
        EXPECT_TRUE(dialog->isSigningIn()) << reply;
    }
    EXPECT_EQ(outcome.calls, 0);
}

// One poll in flight: ticks while it waits send nothing more; a late answer after cancel or deletion is dropped.
TEST_F(SignInDialog, LateAnswersAreDropped)
{
    // The delay keeps the poll open through the three ticks and the cancel. The answer carries a
    // token, so it would count as a success if it were not dropped.
    fake.script(R"({"match": {"route": "/token"}, "delay": 0.4, "json": {"access_token": "late"}})");
    auto dialog = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    // With the real timer stopped, the direct calls below are the only ticks, which makes the
    // counts exact.
    dialog->stopTimer();
    dialog->timerCallback();
    dialog->timerCallback();
    dialog->timerCallback();
    EXPECT_TRUE(dialog->isPollInFlight());
    // Attempts count ticks, not requests: three ticks here, but a single poll in the log.
    EXPECT_EQ(dialog->getPollAttempts(), 3);
    dialog->cancelAuthentication();
    // Longer than the 0.4 s delay, so the late answer has come in by the time of the checks.
    pumpFor(700);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(logSize(fake.log()), 2); // the code, one poll
    // The late answer must not replace the text either.
    EXPECT_EQ(text(*dialog, "status"), "Authentication cancelled");

    // Deleted with a poll in flight: the answer finds no dialog (clean under AddressSanitizer).
    fake.script(R"({"match": {"route": "/token"}, "delay": 0.3, "json": {"access_token": "late"}})");
    auto second = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*second));
    second->stopTimer();
    second->timerCallback();
    // The dialog goes while its request is still open; the pumping that follows outlasts the 0.3 s
    // delay, so the answer arrives after the deletion.
    second.reset();
    pumpFor(600);
    EXPECT_EQ(outcome.calls, 0);
}

// startAuthentication while a sign-in runs does nothing.
TEST_F(SignInDialog, StartTwiceIsOneSignIn)
{
    fake.device(R"({"service": "google", "pending": 5})");
    auto dialog = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    tick(*dialog);
    dialog->startAuthentication();
    pumpFor(100);
    // A restart would have set the attempts back or asked for a second code; one attempt and two
    // requests show neither happened.
    EXPECT_EQ(dialog->getPollAttempts(), 1);
    EXPECT_EQ(logSize(fake.log()), 2);
}

// Escape and Cancel cancel, reset the code display, hide the dialog and call onCancel.
TEST_F(SignInDialog, CancelAndEscape)
{
    fake.device(R"({"service": "microsoft", "pending": 5})");
    auto dialog = makeDialog(1);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    // Shift is held to show that Escape cancels whatever the modifiers.
    EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(dialog->isSigningIn());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(text(*dialog, "code"), "Waiting for code...");
    EXPECT_FALSE(dialog->findChildWithID("copyCode")->isEnabled());
    EXPECT_EQ(statusColour(*dialog), juce::Colour(0xffffa500));
    // Keys the dialog has no use for are reported as unhandled, so that JUCE can offer them
    // elsewhere.
    EXPECT_FALSE(dialog->keyPressed(juce::KeyPress('a')));

    // The same dialog signs in again: a cancel leaves it ready for another start.
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    // triggerClick only posts the click, so the handler runs once messages are pumped.
    dynamic_cast<juce::Button*>(dialog->findChildWithID("cancel"))->triggerClick();
    pumpUntil([&] { return cancels == 2; });
    EXPECT_EQ(cancels, 2);
    // Cancelling is told through onCancel alone and never counts as an outcome.
    EXPECT_EQ(outcome.calls, 0);
}

// Copy buttons put the code and the address on the clipboard and say "Copied!" for a second.
TEST_F(SignInDialog, CopyButtons)
{
    fake.device(R"({"service": "google", "pending": 5})");
    auto dialog = makeDialog(0);
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    auto* copyCode = dynamic_cast<juce::Button*>(dialog->findChildWithID("copyCode"));
    auto* copyUrl = dynamic_cast<juce::Button*>(dialog->findChildWithID("copyUrl"));
    copyCode->triggerClick();
    pumpUntil([&] { return copyCode->getButtonText() == "Copied!"; }, 2000);
    // Has to be checked before the second click, which overwrites the clipboard.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), dialog->getUserCode());
    EXPECT_EQ(copyCode->getButtonText(), "Copied!");
    copyUrl->triggerClick();
    pumpUntil([&] { return copyUrl->getButtonText() == "Copied!"; }, 2000);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), dialog->getVerificationUrl());
    // Waits for both labels together, as their one-second displays overlap.
    EXPECT_TRUE(pumpUntil([&] { return copyCode->getButtonText() == "Copy Code" && copyUrl->getButtonText() == "Copy URL"; }, 3000));
}

// Layout and colours of the dialog, and a picture of each state for a person to look at.
TEST_F(SignInDialog, LayoutAndStates)
{
    auto dialog = makeDialog(0);
    EXPECT_EQ(dialog->getBounds().getWidth(), 568);
    EXPECT_EQ(dialog->getBounds().getHeight(), 320);
    // Positions within the dialog. Side margins are 16 (16 + 536 + 16 = 568), and the 128 wide
    // buttons are centred: (568 - 128) / 2 = 220.
    const std::pair<const char*, juce::Rectangle<int>> layout[] = {
        { "title", { 16, 8, 536, 32 } },       { "instructions", { 16, 40, 536, 56 } }, { "url", { 16, 104, 536, 24 } },
        { "copyUrl", { 220, 136, 128, 24 } },  { "code", { 16, 168, 536, 32 } },        { "copyCode", { 220, 208, 128, 24 } },
        { "progress", { 80, 240, 472, 24 } },  { "cancel", { 220, 280, 128, 24 } },     { "status", { 16, 240, 64, 24 } },
    };
    for (auto& [id, bounds] : layout)
        EXPECT_EQ(dialog->findChildWithID(id)->getBounds(), bounds) << id;
    auto idle = dialog->createComponentSnapshot(dialog->getLocalBounds());
    // This point lies in the left margin, clear of every child, so it shows the dialog's own
    // background.
    EXPECT_EQ(idle.getPixelAt(2, 300), juce::Colour(0xff323e44));
    savePng(*dialog, "signin-idle");

    // One dialog goes through the states in order: the first tick is answered pending, the second
    // succeeds.
    fake.device(R"({"service": "google", "pending": 1})");
    ASSERT_TRUE(startAndWaitForCode(*dialog));
    savePng(*dialog, "signin-waiting");
    tick(*dialog);
    savePng(*dialog, "signin-polling");
    tick(*dialog);
    savePng(*dialog, "signin-succeeded");

    fake.script(R"({"match": {"route": "/device/code"}, "status": 500, "body": "unavailable"})");
    // Starting again after a success is allowed, and this time the code request fails.
    dialog->startAuthentication();
    pumpUntil([&] { return ! dialog->isSigningIn(); });
    savePng(*dialog, "signin-failed");
    dialog->cancelAuthentication();
    // Cancelling hides the dialog, so it is shown again for its picture.
    dialog->setVisible(true);
    savePng(*dialog, "signin-cancelled");
}
