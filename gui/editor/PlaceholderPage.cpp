/*
 * Draws a page that is only a dark background with its own name in the middle.
 */
#include "gui/editor/PlaceholderPage.h"

#include "gui/editor/ZalLookAndFeel.h"

namespace zal::pages
{
PlaceholderPage::PlaceholderPage (const juce::String& name, int width, int height)
{
    setName (name);
    setSize (width, height);
}

void PlaceholderPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
    g.setColour (juce::Colours::white);
    // A twelfth of the height, held between 14 and 40: 360 gives 30, while 120 would give 10 and
    // is raised to 14.
    g.setFont (ZalLookAndFeel::font (juce::jlimit (14.0f, 40.0f, (float) getHeight() / 12.0f)));
    g.drawFittedText (getName(), getLocalBounds().reduced (16), juce::Justification::centred, 2);
}
} // namespace zal::pages
