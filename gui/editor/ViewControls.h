#pragma once

#include "addons/widgets/KdLed.h"
#include "resources/art/GuiArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The controls the main views and the live view build alike; each is made a
// visible child of `parent` and owned by the caller.
namespace zal::views
{
// A caption or display label: translated text, the views' font, not
// editable, black text on a clear ground while it is being edited.
std::unique_ptr<juce::Label> label (juce::Component& parent, const juce::String& text, float fontHeight,
                                    juce::Justification justification, juce::Rectangle<int> bounds = {},
                                    juce::uint32 textColour = 0);

std::unique_ptr<juce::TextButton> textButton (juce::Component& parent, juce::Button::Listener& listener,
                                              const juce::String& text, juce::uint32 colour,
                                              juce::Rectangle<int> bounds = {});

// An icon button scaled into its bounds with the icon's three states; a
// null icon makes an invisible click area.
std::unique_ptr<juce::ImageButton> iconButton (juce::Component& parent, juce::Button::Listener& listener,
                                               const zal::art::Icon* icon, juce::Rectangle<int> bounds = {});

// A level meter on the unipolar or bipolar strip of 101 frames.
std::unique_ptr<kdjuce::KdLed> meter (juce::Component& parent, bool bipolar, juce::Rectangle<int> bounds);
} // namespace zal::views
