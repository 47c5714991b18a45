// What the main-view tests share: a processor that renders as a host drives
// it, a note played with the controllers moving, and probes of a view.
#pragma once

#include "../GuiFixture.h"

namespace viewtest
{
// A processor with the factory bank: other tests of this program may leave
// a bank of their own in the shared HOME.
std::unique_ptr<ZalAudioProcessor> factoryProcessor (bool standalone = false);

// Prepares the processor for 48 kHz blocks of 256 samples.
void prepare (ZalAudioProcessor& processor);

// Renders `blocks` blocks with `midi` at the start of the first; returns the
// peak of the first channel.
float renderBlocks (ZalAudioProcessor& processor, int blocks, const juce::MidiBuffer& midi = {});

// A note with breath, vibrato, glide and a pitch bend, rendered for a while
// so the meters and the scope have something to show.
void playNote (ZalAudioProcessor& processor);
void releaseNote (ZalAudioProcessor& processor);

// Mouse input routed through the window's peer.
void click (guitest::TestWindow& window, juce::Component& target);
void drag (guitest::TestWindow& window, juce::Component& target, juce::Point<float> from, juce::Point<float> to,
           int steps);

// The first descendant of `parent` whose text (label or button) is `text`.
juce::Component* findText (juce::Component& parent, const juce::String& text);
} // namespace viewtest
