/*
 * Builds the desktop, mobile and live views behind the factory's functions, so callers need no
 * header of the concrete classes. Each call makes a new component owned by the caller, with a
 * processor pointer that cannot be null.
 */
#include "gui/editor/IphoneLiveViewComponent.h"
#include "gui/editor/IphoneMainComponent.h"
#include "gui/editor/MacCardComponent.h"
#include "gui/editor/PageFactory.h"

// The main views and the live view.
namespace zal::pages
{
std::unique_ptr<MainComponentBase> createDesktopView (ZalAudioProcessor& processor)
{
    return std::make_unique<MacCardComponent> (&processor, nullptr);
}

std::unique_ptr<MainComponentBase> createMobileView (ZalAudioProcessor& processor)
{
    return std::make_unique<IphoneMainComponent> (&processor);
}

std::unique_ptr<juce::Component> createLiveView (ZalAudioProcessor& processor)
{
    return std::make_unique<IphoneLiveViewComponent> (&processor);
}
} // namespace zal::pages
