#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal::pages
{
// A page not built yet: a plain panel of the page's size with its name, so
// sizes and overlay bookkeeping work before the page does.
class PlaceholderPage : public juce::Component
{
public:
    PlaceholderPage (const juce::String& name, int width, int height);
    void paint (juce::Graphics& g) override;
};
} // namespace zal::pages
