/*
 * Picks the concrete browser component for a request and hands it over as a plain juce::Component
 * that the caller owns.
 */
#include "gui/browsers/IphoneProgramList.h"
#include "gui/browsers/IphoneProgramListForWrite.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "gui/editor/PageFactory.h"

// The program browsers the editor and the views open.
namespace zal::pages
{
std::unique_ptr<juce::Component> createProgramList (ZalAudioProcessor& processor, bool mobile, bool writeMode)
{
    // writeMode has no effect on this branch: the mobile write browser comes from
    // createProgramListForWrite.
    if (mobile)
        return std::make_unique<IphoneProgramList> (&processor);
    return std::make_unique<MacProgramListComponent> (&processor, writeMode);
}

std::unique_ptr<juce::Component> createProgramListForWrite (ZalAudioProcessor& processor)
{
    return std::make_unique<IphoneProgramListForWrite> (&processor);
}
} // namespace zal::pages
