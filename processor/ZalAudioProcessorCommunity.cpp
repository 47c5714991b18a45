#include "processor/ZalAudioProcessor.h"

#include "processor/AlertOnMessageThread.h"
#include "processor/CommunityClient.h"
#include "processor/ZalAudioProcessorCommunityBridge.h"

void ZalAudioProcessor::createCommunityClient()
{
    // Made here, on the message thread, so alerts from workers only copy it.
    selfReference = this;
    communityBridge = std::make_unique<CommunityBridge> (*this);
    community = std::make_unique<zal::CommunityClient> (*communityBridge);
}

// The user's name and trip key from the per-user settings.
juce::String ZalAudioProcessor::getCommunityUserName() const { return userName; }
juce::String ZalAudioProcessor::getCommunityTripKey() const { return tripKey; }

void ZalAudioProcessor::showAlertOnMessageThread (const juce::String& title, const juce::String& message)
{
    auto owner = selfReference;
    zal::showAlertOnMessageThread (
        [owner]() -> juce::Component*
        {
            // The generic editor has no main view to carry an alert; with no
            // parent the alert goes to the log.
            if (auto* processor = owner.get())
                return processor->getEditorMainComponent();
            return nullptr;
        },
        title, message);
}

void ZalAudioProcessor::refreshPatchListIfStale() { community->refreshPatchListIfStale(); }
void ZalAudioProcessor::setPatchSearchText (const juce::String& text) { community->setPatchSearchText (text); }
void ZalAudioProcessor::sortPatchList (const juce::String& columnKey, bool forwards) { community->sortPatchList (columnKey, forwards); }
juce::Array<zal::CommunityPatch> ZalAudioProcessor::getDisplayedPatches() const { return community->getDisplayedPatches(); }
int ZalAudioProcessor::getNumDisplayedPatches() const { return community->getNumDisplayedPatches(); }
zal::CommunityPatch ZalAudioProcessor::getDisplayedPatch (int index) const { return community->getDisplayedPatch (index); }
void ZalAudioProcessor::downloadPatch (int index) { community->downloadPatch (index); }
bool ZalAudioProcessor::loadDownloadedPatch (int index) { return community->loadDownloadedPatch (index); }
void ZalAudioProcessor::deletePatch (int index) { community->deletePatch (index); }

void ZalAudioProcessor::uploadCurrentProgram (std::function<void (bool)> completion)
{
    community->uploadCurrentProgram (std::move (completion));
}
