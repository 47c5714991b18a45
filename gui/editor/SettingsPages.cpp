/*
 * Builds the settings components, each a fixed-size placeholder panel that the caller owns.
 */
#include "gui/editor/PageFactory.h"
#include "gui/editor/PlaceholderPage.h"

// The settings pages: filled in by the settings.
namespace zal::pages
{
std::unique_ptr<juce::Component> createSettingsPage (ZalAudioProcessor&, bool mobile)
{
    // Only the size depends on the layout: 568 x 320 for mobile, 1752 x 888 otherwise.
    if (mobile)
        return std::make_unique<PlaceholderPage> ("Settings", 568, 320);
    return std::make_unique<PlaceholderPage> ("Settings", 1752, 888);
}

std::unique_ptr<juce::Component> createSettingsOverlay (ZalAudioProcessor&)
{
    return std::make_unique<PlaceholderPage> ("SETTINGS", 568, 175);
}
} // namespace zal::pages
