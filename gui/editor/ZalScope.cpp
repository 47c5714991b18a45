#include "gui/editor/ZalScope.h"

namespace
{
// The visualiser folds 256 input samples into one level by default, and the
// views keep 128 levels: a sound has scrolled out after this many samples.
constexpr int historySamples = 128 * 256;
} // namespace

ZalScope::ZalScope() : juce::AudioVisualiserComponent (1)
{
    setRepaintRate (repaintHz);
}

void ZalScope::noteBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;
    if (buffer.getMagnitude (0, 0, n) > 1.0e-6f)
        quietSamples.store (0);
    else if (quietSamples.load() < historySamples)
        quietSamples.store (quietSamples.load() + n);
}

void ZalScope::timerCallback()
{
    const bool active = quietSamples.load() < historySamples;
    // One last repaint once the sound has gone, so the flat line shows.
    if (active || shownActive || pendingRepaint.exchange (false))
    {
        if (isShowing())
        {
            repaint();
            ++repaints;
        }
    }
    shownActive = active;
}
