/*
 * Adapts the processor to the interface the community client calls. Requests for user data,
 * program text and program state go to the processor or its engine, and the outcomes of patch
 * operations leave as broadcasts to the processor's listeners. Being nested in the processor, the
 * class may use its private members. It keeps no state besides the reference.
 */
#pragma once

#include "engine/ZalCore.h"
#include "processor/CommunityHost.h"
#include "processor/ZalAudioProcessor.h"

// What the community client asks of the processor, forwarded to its members.
class ZalAudioProcessor::CommunityBridge : public zal::CommunityHost
{
public:
    explicit CommunityBridge (ZalAudioProcessor& owner) : processor (owner) {}

    juce::String getUserName() override { return processor.getCommunityUserName(); }
    // Trimmed here, so a stored key made only of spaces counts as empty.
    juce::String getTripKey() override { return processor.getCommunityTripKey().trim(); }

    juce::String getCurrentProgramName() override
    {
        // The engine's bytes are decoded as UTF-8, since the plain char constructor expects ASCII.
        return juce::String::fromUTF8 (processor.engine->getProgramName().c_str());
    }

    juce::String getProgramComment() override
    {
        return juce::String::fromUTF8 (processor.engine->getProgramComment().c_str());
    }

    void setProgramAuthor (const juce::String& author) override { processor.engine->setProgramAuthor (author.toStdString()); }
    std::unique_ptr<juce::XmlElement> createProgramStateXml() override { return processor.createProgramStateXml(); }
    juce::String updatePatchMD5 (juce::XmlElement& state) override { return ZalAudioProcessor::updatePatchMD5 (state); }
    void applyProgramStateXml (const juce::XmlElement& state) override { processor.applyProgramStateXml (state, true); }

    void showAlert (const juce::String& title, const juce::String& message) override
    {
        processor.showAlertOnMessageThread (title, message);
    }

    void patchListUpdated() override { processor.broadcast ([] (Listener& l) { l.patchListUpdated(); }); }
    void patchDownloaded (int index) override { processor.broadcast ([index] (Listener& l) { l.patchDownloaded (index); }); }

    void patchDownloadFailed (int index, const juce::String& message) override
    {
        // The lambda holds references to the arguments, so it has to run before this call returns.
        processor.broadcast ([index, &message] (Listener& l) { l.patchDownloadFailed (index, message); });
    }

    void patchDeleted (const juce::String& uuid) override
    {
        processor.broadcast ([&uuid] (Listener& l) { l.patchDeleted (uuid); });
    }

    void patchDeleteFailed (const juce::String& uuid, const juce::String& message) override
    {
        processor.broadcast ([&uuid, &message] (Listener& l) { l.patchDeleteFailed (uuid, message); });
    }

private:
    // Not owned: the processor creates and owns this bridge.
    ZalAudioProcessor& processor;
};
