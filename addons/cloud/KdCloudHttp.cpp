#include "KdCloudHttp.h"

#include "KdCloudConfig.h"

#include <exception>

namespace kdjuce::cloud
{
juce::String headerText(const juce::StringPairArray& headers)
{
    juce::String text;
    for (int i = 0; i < headers.size(); ++i)
        text << headers.getAllKeys()[i] << ": " << headers.getAllValues()[i] << "\r\n";
    return text;
}

juce::String escape(const juce::String& text) { return juce::URL::addEscapeChars(text, false, true); }

juce::String escapeParameter(const juce::String& text) { return juce::URL::addEscapeChars(text, true, true); }

juce::String pathSegment(const juce::String& text)
{
    if (text == "." || text == "..")
        return text.replace(".", "%2E");
    return escapeParameter(text);
}

HttpResponse performRequest(const HttpRequest& request)
{
    HttpResponse response;
    if (! KdCloudConfig::isAcceptableRequestAddress(request.url))
    {
        response.failure = HttpResponse::Failure::refusedAddress;
        response.error = "Refused address";
        return response;
    }

    juce::URL url(request.url);
    const bool carriesBody = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (carriesBody && request.body.getSize() > 0)
        url = url.withPOSTData(request.body);

    int status = 0;
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders(headerText(request.headers))
                             .withConnectionTimeoutMs(request.connectTimeoutMs)
                             .withNumRedirectsToFollow(5)
                             .withStatusCode(&status)
                             .withHttpRequestCmd(request.sendMethod ? request.method : juce::String());

    std::unique_ptr<juce::InputStream> stream;
    try
    {
        stream = url.createInputStream(options);
    }
    catch (const std::exception& e)
    {
        response.failure = HttpResponse::Failure::exception;
        response.error = juce::String("Network error: ") + e.what();
        return response;
    }
    catch (...)
    {
        response.failure = HttpResponse::Failure::unknownException;
        response.error = "Unknown network error.";
        return response;
    }
    if (stream == nullptr)
    {
        response.failure = HttpResponse::Failure::noStream;
        response.error = "Network error: Stream creation failed.";
        return response;
    }

    response.connected = true;
    stream->readIntoMemoryBlock(response.body);
    if (auto* web = dynamic_cast<juce::WebInputStream*>(stream.get()))
        response.status = web->getStatusCode();
    else
        response.status = status;
    return response;
}
} // namespace kdjuce::cloud
