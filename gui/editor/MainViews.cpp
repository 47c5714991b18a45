#include "gui/editor/PageFactory.h"
#include "gui/editor/PlaceholderMainView.h"
#include "gui/editor/PlaceholderPage.h"

// The main views and the live view: placeholders until the real views exist.
namespace zal::pages
{
std::unique_ptr<MainComponentBase> createDesktopView (ZalAudioProcessor& processor)
{
    return std::make_unique<PlaceholderMainView> (&processor, "Desktop", 1752, 960);
}

std::unique_ptr<MainComponentBase> createMobileView (ZalAudioProcessor& processor)
{
    return std::make_unique<PlaceholderMainView> (&processor, "Compact", 568, 320);
}

std::unique_ptr<juce::Component> createLiveView (ZalAudioProcessor&)
{
    return std::make_unique<PlaceholderPage> ("Live", 568, 320);
}
} // namespace zal::pages
