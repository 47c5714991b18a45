#include "standalone/ProgramWindow.h"

#include "standalone/WindowManagerHints.h"

#include "gui/editor/ZalAudioProcessorEditor.h"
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

ProgramWindow::ProgramWindow (const juce::String& title, juce::PropertySet* settings, const juce::String& preferredDevice)
    : juce::StandaloneFilterWindow (
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
          false, preferredDevice, nullptr, [] {
              const juce::StandalonePluginHolder::PluginInOuts channels[] = { { 2, 2 } };
              return juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels));
          }(),
          true)
{
    // JUCE would rewrite the window manager's size hints from the window's
    // constrainer at each of its configure events, a 1x1 smallest size and
    // no proportions. Its other writes (each change of the window's bounds,
    // a first paint) and ours all carry the card's needs.
    setConstrainer (nullptr);
    sizeHints = std::make_unique<SizeHintsRule> (*this, [this] (SizeNeeds& hints) {
        CardNeeds needs;
        if (! cardNeeds (needs))
            return false;
        hints = { { needs.smallest.x, needs.smallest.y + needs.extraHeight }, needs.aspect, needs.extraHeight };
        return true;
    });
    // JUCE kept the stored place on screen with the size the window has
    // before the card takes its stored one: the place is the player's, taken
    // again for the size the window will have.
    constexpr int unset = std::numeric_limits<int>::min();
    if (settings != nullptr)
    {
        const juce::Point<int> stored (settings->getIntValue ("windowX", unset), settings->getIntValue ("windowY", unset));
        if (stored.x != unset && stored.y != unset)
        {
            const auto size = openingSize (stored);
            const auto frame = frameBorder().addedTo (juce::Rectangle<int> (size.x, size.y)).withPosition (stored);
            setTopLeftPosition (placeKeepingWhole (frame, displayAreas()));
        }
    }
}

juce::Rectangle<int> ProgramWindow::areaHolding (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& areas)
{
    juce::Rectangle<int> best;
    int64_t bestShared = -1, bestDistance = -1;
    for (const auto& area : areas)
    {
        const auto shared = area.getIntersection (frame);
        const auto sharedPixels = (int64_t) shared.getWidth() * shared.getHeight();
        const auto d = area.getConstrainedPoint (frame.getCentre()) - frame.getCentre();
        const auto distance = (int64_t) d.x * d.x + (int64_t) d.y * d.y;
        if (sharedPixels > bestShared || (sharedPixels == bestShared && distance < bestDistance))
        {
            best = area;
            bestShared = sharedPixels;
            bestDistance = distance;
        }
    }
    return best;
}

juce::Point<int> ProgramWindow::placeKeepingWhole (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& areas)
{
    for (const auto& area : areas)
        if (area.contains (frame))
            return frame.getPosition();
    const auto area = areaHolding (frame, areas);
    if (area.isEmpty())
        return frame.getPosition();
    return { juce::jmax (area.getX(), juce::jmin (frame.getX(), area.getRight() - frame.getWidth())),
             juce::jmax (area.getY(), juce::jmin (frame.getY(), area.getBottom() - frame.getHeight())) };
}

juce::BorderSize<int> ProgramWindow::frameBorder()
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    // A window manager's title bar, about; the first check after it has
    // framed the window takes its real frame.
    return { 24, 0, 0, 0 };
}

juce::Point<int> ProgramWindow::openingSize (juce::Point<int> place)
{
    const juce::Point<int> now (getWidth(), getHeight());
    CardNeeds needs;
    auto* card = dynamic_cast<ZalAudioProcessorEditor*> (editor());
    if (card == nullptr || ! cardNeeds (needs))
        return now;
    auto stored = card->getSizeStoredAtOpening();
    if (stored.x <= 0 || stored.y <= 0)
        stored = { card->getWidth(), card->getHeight() };
    const auto border = frameBorder();
    const auto frame = border.addedTo (juce::Rectangle<int> (stored.x, stored.y + needs.extraHeight)).withPosition (place);
    juce::Point<int> view;
    if (auto* shown = card->getMainComponent())
        view = { shown->getWidth(), shown->getHeight() };
    const auto fitted = ZalAudioProcessorEditor::sizeThatFits (stored, view, areaHolding (frame, displayAreas()), needs.smallest);
    return { fitted.x, fitted.y + needs.extraHeight };
}

void ProgramWindow::keepWhole()
{
    auto* peer = getPeer();
    if (maximised || peer == nullptr || ! peer->getFrameSizeIfPresent())
        return;
    const auto border = frameBorder();
    const auto frame = border.addedTo (getBounds());
    const auto place = placeKeepingWhole (frame, displayAreas());
    if (place != frame.getPosition())
        setTopLeftPosition (place + juce::Point<int> (border.getLeft(), border.getTop()));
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
    // JUCE's bar is the content's other child. Its height counts from the
    // moment it shows: read off the content, it would wait for the layout,
    // and a window left too small for both would keep the bar's height as
    // the card's.
    needs.extraHeight = 0;
    for (auto* child : content->getChildren())
        if (child != e && child->isVisible())
            needs.extraHeight = mutedInputBarHeight;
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
        const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        auto natural = border.addedTo (content->getLocalBounds());
        // Never below the card's smallest size with the bar over it.
        CardNeeds needs;
        if (cardNeeds (needs))
            natural = natural.getUnion (
                border.addedTo (juce::Rectangle<int> (needs.smallest.x, needs.smallest.y + needs.extraHeight)));
        setSize (natural.getWidth(), natural.getHeight());
    }
    keepWhole();
    frameChanged();
}

void ProgramWindow::resized()
{
    {
        const juce::ScopedValueSetter<int> own (layingOut, layingOut + 1);
        juce::StandaloneFilterWindow::resized();
    }
    frameChanged();
}

void ProgramWindow::visibilityChanged()
{
    juce::StandaloneFilterWindow::visibilityChanged();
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
    sizeHints->write();
    unmovedNotice.attach();

    const bool wasMaximised = maximised;
    maximised = isMaximised (*peer);
    // The place was chosen for a frame the window manager had not yet drawn:
    // checked again with its own, once the card has settled.
    if (! framedChecked && isShowing() && peer->getFrameSizeIfPresent())
    {
        framedChecked = true;
        startTimer (cardSettleMs);
    }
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
