/*
 * Builds the views' controls in one common order: create, style, attach to the parent, then place.
 * The parent only refers to its child, so the returned pointer must be kept for as long as the
 * control should exist. Except for the meter, an empty rectangle leaves the bounds unset for the
 * caller to place later. Buttons hold their listener by plain pointer, so it must outlive them or
 * be removed first.
 */
#include "gui/editor/ViewControls.h"

#include "gui/editor/ZalLookAndFeel.h"

#include "ZalMeterImages.h"

namespace zal::views
{
std::unique_ptr<juce::Label> label (juce::Component& parent, const juce::String& text, float fontHeight,
                                    juce::Justification justification, juce::Rectangle<int> bounds,
                                    juce::uint32 textColour)
{
    auto l = std::make_unique<juce::Label> (juce::String(), TRANS (text));
    l->setFont (ZalLookAndFeel::font (fontHeight));
    l->setJustificationType (justification);
    l->setEditable (false, false, false);
    // Zero means no colour was asked for and the look-and-feel's stays, so fully transparent black
    // cannot be chosen here.
    if (textColour != 0)
        l->setColour (juce::Label::textColourId, juce::Colour (textColour));
    l->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    parent.addAndMakeVisible (*l);
    if (! bounds.isEmpty())
        l->setBounds (bounds);
    return l;
}

std::unique_ptr<juce::TextButton> textButton (juce::Component& parent, juce::Button::Listener& listener,
                                              const juce::String& text, juce::uint32 colour,
                                              juce::Rectangle<int> bounds)
{
    auto b = std::make_unique<juce::TextButton> (juce::String());
    b->setButtonText (TRANS (text));
    b->setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    b->addListener (&listener);
    parent.addAndMakeVisible (*b);
    if (! bounds.isEmpty())
        b->setBounds (bounds);
    return b;
}

std::unique_ptr<juce::ImageButton> iconButton (juce::Component& parent, juce::Button::Listener& listener,
                                               const zal::art::Icon* icon, juce::Rectangle<int> bounds)
{
    auto b = std::make_unique<juce::ImageButton> (juce::String());
    juce::Image normal, over, down;
    if (icon != nullptr)
    {
        normal = zal::art::icon (*icon, zal::art::IconState::normal);
        over = zal::art::icon (*icon, zal::art::IconState::over);
        down = zal::art::icon (*icon, zal::art::IconState::pressed);
    }
    const auto clear = juce::Colours::transparentBlack;
    // The leading false keeps the button's size independent of the image; the two trues rescale
    // the image and keep its proportions. The last 0.0f is the alpha threshold for clicks: at
    // zero, transparent pixels and missing images still take them.
    b->setImages (false, true, true, normal, 1.0f, clear, over, 1.0f, clear, down, 1.0f, clear, 0.0f);
    b->addListener (&listener);
    parent.addAndMakeVisible (*b);
    if (! bounds.isEmpty())
        b->setBounds (bounds);
    return b;
}

std::unique_ptr<kdjuce::KdLed> meter (juce::Component& parent, bool bipolar, juce::Rectangle<int> bounds)
{
    // The image cache lets meters of the same kind share one decoded strip.
    auto strip = bipolar ? juce::ImageCache::getFromMemory (ZalMeterImages::BipolarMeter_png,
                                                            ZalMeterImages::BipolarMeter_pngSize)
                         : juce::ImageCache::getFromMemory (ZalMeterImages::UnipolarMeter_png,
                                                            ZalMeterImages::UnipolarMeter_pngSize);
    auto m = std::make_unique<kdjuce::KdLed> (strip, 101);
    parent.addAndMakeVisible (*m);
    // Set without an emptiness check, so an empty rectangle gives a meter with no size.
    m->setBounds (bounds);
    return m;
}
} // namespace zal::views
