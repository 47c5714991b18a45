#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zal
{
// What the community client needs of the audio processor. The processor
// implements it by forwarding to its own members; tests use a stand-in.
// Every call arrives on the message thread, except showAlert (any thread).
class CommunityHost
{
public:
    virtual ~CommunityHost() = default;

    // The user's settings: the name as entered and the trip key trimmed.
    virtual juce::String getUserName() = 0;
    virtual juce::String getTripKey() = 0;

    // The current program: its name and comment as the program lists show them,
    // the author stamp, and its state document.
    virtual juce::String getCurrentProgramName() = 0;
    virtual juce::String getProgramComment() = 0;
    virtual void setProgramAuthor (const juce::String& author) = 0;
    virtual std::unique_ptr<juce::XmlElement> createProgramStateXml() = 0;

    // Writes a fresh digest into the state document and returns it.
    virtual juce::String updatePatchMD5 (juce::XmlElement& state) = 0;

    // Makes a downloaded document the current sound with notification,
    // leaving the program bank alone.
    virtual void applyProgramStateXml (const juce::XmlElement& state) = 0;

    // Shows an alert over the editor, from any thread.
    virtual void showAlert (const juce::String& title, const juce::String& message) = 0;

    // Broadcasts to the processor's listeners, on the message thread.
    virtual void patchListUpdated() = 0;
    virtual void patchDownloaded (int index) = 0;
    virtual void patchDownloadFailed (int index, const juce::String& message) = 0;
    virtual void patchDeleted (const juce::String& uuid) = 0;
    virtual void patchDeleteFailed (const juce::String& uuid, const juce::String& message) = 0;
};
} // namespace zal
