/*
 * Builds the components shown for browsing and overwriting programs, each a placeholder panel that
 * the caller owns.
 */
#include "gui/editor/PageFactory.h"
#include "gui/editor/PlaceholderPage.h"

// The program browsers: filled in by the program lists.
namespace zal::pages
{
std::unique_ptr<juce::Component> createProgramList (ZalAudioProcessor&, bool mobile, bool writeMode)
{
    // mobile wins over writeMode: with both set the result is still the 568 x 320 "Program list".
    if (mobile)
        return std::make_unique<PlaceholderPage> ("Program list", 568, 320);
    return std::make_unique<PlaceholderPage> (writeMode ? "Write a program" : "Select a program", 1752, 888);
}

std::unique_ptr<juce::Component> createProgramListForWrite (ZalAudioProcessor&)
{
    return std::make_unique<PlaceholderPage> ("Overwrite a program", 568, 320);
}
} // namespace zal::pages
