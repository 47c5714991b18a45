#include "standalone/ProgramWindow.h"

#include "standalone/WindowManagerHints.h"

#include "processor/ZalAudioProcessor.h"

#include <limits>

namespace zal::standalone
{
namespace
{
juce::Array<juce::Rectangle<int>> displayAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);
    return areas;
}
} // namespace

ProgramWindow::ProgramWindow (const juce::String& title, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
          false, {}, nullptr, [] {
              const juce::StandalonePluginHolder::PluginInOuts channels[] = { { 2, 2 } };
              return juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels));
          }(),
          true)
{
    // JUCE kept the stored place on screen with the size the window had
    // before the card took its own: the place is the player's, taken again.
    constexpr int unset = std::numeric_limits<int>::min();
    if (settings != nullptr)
    {
        const juce::Point<int> stored (settings->getIntValue ("windowX", unset), settings->getIntValue ("windowY", unset));
        if (stored.x != unset && stored.y != unset)
            setTopLeftPosition (placeShowingTitleBar (stored, getWidth(), displayAreas()));
    }
}

juce::Point<int> ProgramWindow::placeShowingTitleBar (juce::Point<int> place, int width,
                                                      const juce::Array<juce::Rectangle<int>>& areas)
{
    const int grip = juce::jmin (titleBarGrip, juce::jmax (1, width));
    juce::Point<int> best = place;
    int64_t bestDistance = -1;
    for (const auto& area : areas)
    {
        if (area.getHeight() < titleBarHeight || area.getWidth() < grip)
            continue;
        // The whole strip's height and a grip's width of it on this area.
        const juce::Point<int> moved (juce::jlimit (area.getX() - width + grip, area.getRight() - grip, place.x),
                                      juce::jlimit (area.getY(), area.getBottom() - titleBarHeight, place.y));
        const auto d = moved - place;
        const auto distance = (int64_t) d.x * d.x + (int64_t) d.y * d.y;
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = moved;
            bestDistance = distance;
        }
    }
    return best;
}

juce::AudioProcessorEditor* ProgramWindow::editor() const
{
    auto* processor = const_cast<ProgramWindow*> (this)->getAudioProcessor();
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

bool ProgramWindow::cardNeeds (CardNeeds& needs) const
{
    auto* content = getContentComponent();
    auto* e = editor();
    if (content == nullptr || e == nullptr || e->getParentComponent() != content)
        return false;
    needs.extraHeight = juce::jmax (0, content->getHeight() - e->getHeight());
    if (auto* c = e->getConstrainer())
    {
        needs.smallest = { c->getMinimumWidth(), c->getMinimumHeight() };
        needs.aspect = c->getFixedAspectRatio();
    }
    return true;
}

juce::BorderSize<int> ProgramWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    CardNeeds needs;
    if (! cardNeeds (needs) || needs.aspect <= 0.0)
        return border;
    // The largest card of its own proportions that the area holds, centred.
    const auto area = border.subtractedFrom (getLocalBounds());
    int width = area.getWidth();
    int height = juce::roundToInt (width / needs.aspect);
    if (height + needs.extraHeight > area.getHeight())
    {
        height = area.getHeight() - needs.extraHeight;
        width = juce::roundToInt (height * needs.aspect);
    }
    // Below the card's smallest size there is nothing to centre: the window grows.
    if (width < needs.smallest.x || height < needs.smallest.y || width > area.getWidth())
        return border;
    const int spareX = area.getWidth() - width, spareY = area.getHeight() - height - needs.extraHeight;
    return { border.getTop() + spareY / 2, border.getLeft() + spareX / 2, border.getBottom() + spareY - spareY / 2,
             border.getRight() + spareX - spareX / 2 };
}

void ProgramWindow::childBoundsChanged (juce::Component* child)
{
    auto* content = getContentComponent();
    if (child == nullptr || child != content)
    {
        juce::StandaloneFilterWindow::childBoundsChanged (child);
        return;
    }
    const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    if (layingOut > 0)
    {
        // Laid out in the size it was given, the window asks for another
        // only when that is less than the card's smallest size.
        CardNeeds needs;
        const bool belowSmallest = cardNeeds (needs)
                                && (getWidth() < needs.smallest.x + border.getLeftAndRight()
                                    || getHeight() < needs.smallest.y + needs.extraHeight + border.getTopAndBottom());
        if (! belowSmallest)
            return;
    }
    // The card took a size of its own (a View Size pick, JUCE's muted-input
    // bar): the window follows it once the card has kept it through one of
    // its own ticks. A size the card passes through on the way (a restored
    // layout's view size before the stored window size, which the card takes
    // at its next tick) would reach the window manager, which moves a window
    // that asks to be larger than the screen.
    startTimer (cardSettleMs);
}

void ProgramWindow::timerCallback()
{
    stopTimer();
    if (auto* content = getContentComponent())
    {
        const auto natural = juce::StandaloneFilterWindow::getContentComponentBorder().addedTo (content->getLocalBounds());
        setSize (natural.getWidth(), natural.getHeight());
    }
}

void ProgramWindow::resized()
{
    {
        const juce::ScopedValueSetter<int> own (layingOut, layingOut + 1);
        juce::StandaloneFilterWindow::resized();
    }
    frameChanged();
}

void ProgramWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    frameChanged();
}

void ProgramWindow::frameChanged()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    CardNeeds needs;
    if (cardNeeds (needs))
    {
        // JUCE writes its own size hints with every change of the window's
        // bounds: the card's follow each time.
        setSizeHints (*peer, { needs.smallest.x, needs.smallest.y + needs.extraHeight }, needs.aspect, needs.extraHeight);
    }

    const bool wasMaximised = maximised;
    maximised = isMaximised (*peer);
    auto* processor = dynamic_cast<ZalAudioProcessor*> (getAudioProcessor());
    if (processor == nullptr || ! isShowing() || editor() == nullptr)
        return;
    if (maximised || wasMaximised)
    {
        // In a maximized window the card stores the maximized size as the
        // player's; the player's is the one from before, which the window
        // is restored to.
        if (restoredKnown)
            processor->setEditorSize (restoredEditorSize.x, restoredEditorSize.y);
        if (maximised)
            return;
    }
    restoredPlace = framePlace();
    restoredEditorSize = { processor->getEditorWidth(), processor->getEditorHeight() };
    restoredKnown = true;
}

juce::Point<int> ProgramWindow::framePlace()
{
    auto place = getPosition();
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            place -= { frame->getLeft(), frame->getTop() };
    return place;
}

juce::Point<int> ProgramWindow::restoredFramePlace()
{
    if (auto* peer = getPeer())
        maximised = isMaximised (*peer);
    return maximised && restoredKnown ? restoredPlace : framePlace();
}
} // namespace zal::standalone
