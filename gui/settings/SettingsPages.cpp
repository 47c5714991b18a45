#include "gui/editor/PageFactory.h"
#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/MacMiniSettingsComponent.h"
#include "gui/settings/MacSettingsComponent.h"

// The settings pages the editor and the compact view open.
namespace zal::pages
{
std::unique_ptr<juce::Component> createSettingsPage (ZalAudioProcessor& processor, bool mobile)
{
    if (mobile)
        return std::make_unique<MacMiniSettingsComponent> (&processor);
    return std::make_unique<MacSettingsComponent> (&processor);
}

std::unique_ptr<juce::Component> createSettingsOverlay (ZalAudioProcessor& processor)
{
    return std::make_unique<IphoneSettingsComponent> (&processor);
}
} // namespace zal::pages
