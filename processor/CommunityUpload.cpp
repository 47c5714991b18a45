/*
 * Uploads the current program: gathers the data from the host into a prepared request, sends it as
 * one blocking POST and turns the reply into the bool handed to the completion. Called on the
 * message thread, it prepares directly, since waiting there for a posted call would block the very
 * thread that must run it. From another thread, the preparation is posted and awaited, and the
 * request is read only once that has finished. Failures show an alert, except when the upload is
 * being stopped.
 */
#include "processor/CommunityClient.h"

#include "processor/CommunityText.h"
#include "processor/XmlDocumentText.h"

#include <chrono>

namespace zal
{
// Everything the upload takes from the processor, read on the message thread
// so the worker never touches state that other threads change.
struct CommunityClient::PreparedUpload
{
    // Set as the last step of prepareUpload, so each early return there leaves it false.
    bool ready = false;    // the request below may be sent
    bool finished = false; // preparation ran (or was dropped)
    HttpRequest request;
    // Manual reset: once signalled it stays so, and a wait that starts after the signal returns at
    // once.
    juce::WaitableEvent done { true };
};

// Must run on the message thread. Each check that fails shows its own alert before returning, so
// the caller only has to look at ready.
void CommunityClient::prepareUpload (PreparedUpload& upload)
{
    const auto userName = host.getUserName();
    const auto tripKey = host.getTripKey();
    if (userName.isEmpty() || tripKey.isEmpty())
    {
        host.showAlert (TRANS ("Error"), TRANS ("Cannot upload without your name and trip key. You need to specify your name and trip key in settings to upload your patch."));
        return;
    }
    // The trip key goes into a header line as it is: a line break would end
    // the header and let the rest pose as headers of its own.
    if (containsControlCharacters (tripKey))
    {
        host.showAlert (TRANS ("Error"), TRANS ("Your trip key contains characters that cannot be sent, such as line breaks. Please enter it again in settings."));
        return;
    }

    // Comes before the state is created, so that the state is built with the author already in
    // place.
    host.setProgramAuthor (userName);
    auto state = host.createProgramStateXml();
    if (state == nullptr)
    {
        host.showAlert (TRANS ("Error"), TRANS ("No data to upload."));
        return;
    }

    // Has to precede the conversion to text below, so that any change it makes to the XML is part
    // of the body.
    const auto digest = host.updatePatchMD5 (*state);
    const auto fileUuid = juce::Uuid().toString();
    const auto bodyText = xmlDocumentText (*state);

    // Encoding leaves plain ASCII without spaces or line breaks, so free text cannot end its
    // header line: "Soft Pad" becomes "Soft%20Pad".
    const auto encodedName = percentEncodeHeaderValue (host.getCurrentProgramName());
    const auto encodedAuthor = percentEncodeHeaderValue (userName);
    const auto encodedComment = percentEncodeHeaderValue (host.getProgramComment());
    if (encodedName.trim().isEmpty())
    {
        host.showAlert ("Error", "Cannot upload without program name.");
        return;
    }

    juce::StringArray headers;
    headers.add ("Content-Type: application/xml");
    headers.add (headerLine ("file-name", fileUuid + ".zalprog"));
    headers.add (headerLine ("file-uuid", fileUuid));
    headers.add (headerLine ("program-name", encodedName));
    headers.add (headerLine ("author-name", encodedAuthor));
    headers.add (headerLine ("trip-key", tripKey));
    headers.add (headerLine ("comment", encodedComment));
    headers.add (headerLine ("patch-md5", digest));

    auto& request = upload.request;
    // Replaces the whole request, so method, headers and body have to be set after it.
    request = makeRequest (addresses.base + "/upload", limits.uploadDeadlineMs, limits.maxReplyBytes);
    request.method = "POST";
    request.headers = headers.joinIntoString ("\r\n");
    // The length is in UTF-8 bytes, not characters, and leaves out the terminating zero.
    request.body.append (bodyText.toRawUTF8(), bodyText.getNumBytesAsUTF8());
    request.hasBody = true;
    upload.ready = true;
}

// True means only that the preparation ran; ready tells whether it succeeded. After false, the
// posted call may still run late, which is why it shares ownership of the upload instead of
// referring to the caller's stack.
bool CommunityClient::waitForPreparation (const std::shared_ptr<PreparedUpload>& upload)
{
    postToMessageThread ([upload] (CommunityClient& client)
                         {
                             client.prepareUpload (*upload);
                             // Set before the signal, so the woken worker sees it along with the
                             // filled request.
                             upload->finished = true;
                             upload->done.signal();
                         });

    // The message thread may be busy or gone: wait in slices so a stopping
    // worker is not held up.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limits.uploadPreparationMs);
    // Each wait lasts at most 20 ms, so a stop request or the passed time limit is noticed within
    // about that time.
    while (! upload->done.wait (20))
    {
        if (juce::Thread::currentThreadShouldExit() || juce::Time::getMillisecondCounter() >= giveUpAt)
            return false;
    }
    return upload->finished;
}

// Blocks until the exchange ends. Every path calls the completion exactly once, on the calling
// thread, before returning.
void CommunityClient::uploadCurrentProgram (std::function<void (bool)> completion)
{
    auto upload = std::make_shared<PreparedUpload>();
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        prepareUpload (*upload);
    else if (! waitForPreparation (upload))
    {
        // Only running out of time is reported; a worker told to stop ends without an alert.
        if (! juce::Thread::currentThreadShouldExit())
            host.showAlert ("Upload Error", "The upload could not be prepared in time.");
        completion (false);
        return;
    }

    if (! upload->ready)
    {
        // No alert here: prepareUpload has already shown the reason.
        completion (false);
        return;
    }

    // Null when the caller is not a juce::Thread, such as the message thread; the abort test then
    // stays false and the deadline is what bounds the request.
    auto* worker = juce::Thread::getCurrentThread();
    // The worker is captured because the test is polled from another thread, where asking for the
    // current thread would check the wrong one.
    upload->request.shouldAbort = [worker] { return worker != nullptr && worker->threadShouldExit(); };
    const auto reply = exchangeHttp (upload->request);
    completion (interpretUploadReply (reply));
}

// True only for an accepted upload. The checks run from transport to content: outcome, empty text,
// nesting, the server's own error, then the status.
bool CommunityClient::interpretUploadReply (const HttpReply& reply)
{
    switch (reply.outcome)
    {
        // Complete says nothing about the status: a 404 also gets past this switch and is judged
        // below.
        case HttpReply::Outcome::complete: break;
        case HttpReply::Outcome::aborted: return false; // the user cancelled: nothing to tell
        case HttpReply::Outcome::noStream:
            host.showAlert ("Upload Error", "Unable to connect to server. Please check your network.");
            return false;
        case HttpReply::Outcome::timedOut:
            host.showAlert ("Upload Error", "The server did not answer in time. Please check your network.");
            return false;
        case HttpReply::Outcome::tooLarge:
            host.showAlert ("Upload Error", "Failed to parse server response.\nDetails: the response is too large.");
            return false;
        case HttpReply::Outcome::redirectRefused:
            host.showAlert ("Upload Error", "The server redirected the upload elsewhere.");
            return false;
    }

    const auto text = reply.bodyText();
    if (text.isEmpty())
    {
        host.showAlert (TRANS ("Upload Error"), TRANS ("No response from server."));
        return false;
    }
    // Has to come before the parse, whose recursion grows with the nesting.
    if (! jsonNestingWithin (text, limits.maxJsonDepth))
    {
        host.showAlert ("Upload Error", "Failed to parse server response.\nDetails: it nests too deeply.");
        return false;
    }

    // Text that is no JSON gives a void value, whose properties fall back to the defaults; an HTML
    // page sent with status 502 thus reaches the status check.
    const auto parsed = juce::JSON::parse (text);
    const auto error = parsed.getProperty ("error", {});
    // Tested before the status, so that a failing reply carrying an error text shows that text
    // rather than the bare HTTP number.
    if (error.isString())
    {
        auto message = error.toString();
        const auto details = parsed.getProperty ("details", {});
        const auto existingName = details.getProperty ("existingProgramName", {});
        const auto existingAuthor = details.getProperty ("existingAuthorName", {});
        if (details.isObject() && existingName.isString() && existingAuthor.isString())
            message << TRANS ("\nThis patch matches the following existing patch:\n")
                    << "Program Name: " << existingName.toString() << "\n"
                    << "Author: " << existingAuthor.toString();
        host.showAlert ("Upload Error", message);
        return false;
    }
    // An error page without an "error" member is still no acceptance.
    if (! reply.hasSuccessStatus())
    {
        host.showAlert ("Upload Error", "The server answered with an error (HTTP " + juce::String (reply.status) + ").");
        return false;
    }

    // Reached only on acceptance; every failure above leaves the last fetch time as it was.
    lastPatchFetchTime = 0;
    return true;
}
} // namespace zal
