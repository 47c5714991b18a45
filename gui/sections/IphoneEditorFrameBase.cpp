/*
 * Slides one section page past another, driven by the two arrow buttons or by a flick. Both routes
 * end in setPage, the one place where currentIndex changes. A flick first has flickStarted put the
 * adjoining pages on either side, then flickMoved drags them along, and flickEnded either calls
 * setPage or lets everything slide back. The pages array owns the editors, while leftNeighbour and
 * rightNeighbour merely point into it and are cleared once a slide or snap back has begun. Pages
 * have to be added before setPage can show one.
 */
#include "gui/sections/IphoneEditorFrameBase.h"

#include <cmath>

IphoneEditorFrameBase::IphoneEditorFrameBase (ZalAudioProcessor* p)
    : processor (p), animator (std::make_unique<juce::ComponentAnimator>())
{
    previousButton.setButtonText (TRANS ("<"));
    nextButton.setButtonText (TRANS (">"));
    previousButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    nextButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    for (auto* b : { &previousButton, &nextButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffadadad));
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    // A change of size calls resized at once, which gives the buttons their bounds.
    setSize (frameWidth, frameHeight);
}

IphoneEditorFrameBase::~IphoneEditorFrameBase()
{
    // Animations first: their proxies and their references to pages go
    // before the pages they show.
    animator.reset();
    leftNeighbour = rightNeighbour = nullptr;
    // Removing an entry deletes the page, so it is detached from the frame first. Counting down
    // keeps the remaining indices valid.
    for (int i = pages.size(); --i >= 0;)
    {
        removeChildComponent (pages[i]);
        pages.remove (i);
    }
}

// A null editor is dropped. The arrow buttons are not updated here, so a page added after setPage
// does not bring up the next button by itself.
void IphoneEditorFrameBase::addPage (IphoneEditorBase* editor)
{
    if (editor != nullptr)
        pages.add (editor);
}

void IphoneEditorFrameBase::placeNeighbour (IphoneEditorBase* page, int x)
{
    // Without this a slide still running on the page would go on moving it after it has been
    // placed. The false argument stops it where it is instead of jumping to its end position.
    animator->cancelAnimation (page, false);
    page->setTopLeftPosition (x, 0);
    page->setAlpha (1.0f);
    addAndMakeVisible (page);
    // A newly added child lands on top, where it would cover the arrow buttons.
    page->toBack();
    page->refreshAllControls();
}

void IphoneEditorFrameBase::removeNeighbours()
{
    // Loops over the addresses of the two members so that each can be set to null. Detaching does
    // not delete a page; it stays in the array.
    for (auto** n : { &leftNeighbour, &rightNeighbour })
        if (*n != nullptr)
        {
            removeChildComponent (*n);
            *n = nullptr;
        }
}

void IphoneEditorFrameBase::setPage (int index, bool animate)
{
    if (index < 0 || index >= pages.size())
        return;

    const int w = getWidth(), h = getHeight();
    // OwnedArray gives null for an index out of range, so the first call, with currentIndex at -1,
    // finds no current page and takes the branch without animation.
    auto* current = pages[currentIndex];

    if (animate && current != nullptr && index != currentIndex)
    {
        const bool forward = index > currentIndex;
        // References to the members, so the assignments below also update leftNeighbour and
        // rightNeighbour.
        auto*& incoming = forward ? rightNeighbour : leftNeighbour;
        auto*& other = forward ? leftNeighbour : rightNeighbour;
        // The neighbour beside the current page is the one that slides in;
        // a button press has none placed yet.
        if (incoming != nullptr && incoming != pages[index])
        {
            removeChildComponent (incoming);
            incoming = nullptr;
        }
        if (incoming == nullptr)
        {
            incoming = pages[index];
            placeNeighbour (incoming, forward ? w : -w);
        }
        // The real page moves, starting from wherever it stands: after a drag of -200 in a 568
        // wide frame the right neighbour sets out from 368, not from 568.
        animator->animateComponent (incoming, { 0, 0, w, h }, 1.0f, slideMs, false, 1.0, 0.2);
        // This page is about to become the current one. If the pointer stayed set,
        // removeNeighbours would detach the visible page at the next flick.
        incoming = nullptr;
        // The outgoing page is animated through a proxy image, which the animator adds to the
        // page's parent. The page must therefore still be a child here and can be removed right
        // after.
        animator->animateComponent (current, { forward ? -w : w, 0, w, h }, 1.0f, slideMs, true, 1.0, 0.2);
        removeChildComponent (current);
        if (other != nullptr && other != pages[index])
            removeChildComponent (other);
        other = nullptr;
    }
    else
    {
        // Also reached when index equals currentIndex, in which case the page is put back at the
        // origin and not removed.
        auto* page = pages[index];
        page->setTopLeftPosition (0, 0);
        addAndMakeVisible (page);
        page->toBack();
        if (current != nullptr && current != page)
            removeChildComponent (current);
        // Skipped for the first page shown, when currentIndex is still -1.
        if (currentIndex >= 0)
            page->refreshAllControls();
        repaint();
    }

    currentIndex = index;
    previousButton.setVisible (index > 0);
    nextButton.setVisible (index < pages.size() - 1);
}

void IphoneEditorFrameBase::buttonClicked (juce::Button* button)
{
    if (button == &previousButton)
        setPage (currentIndex - 1, true);
    else if (button == &nextButton)
        setPage (currentIndex + 1, true);
}

//==============================================================================
void IphoneEditorFrameBase::flickStarted()
{
    const int w = getWidth();
    // Leftovers of an earlier flick go first, and the current page's slide is stopped so that the
    // animator does not move it against the finger.
    removeNeighbours();
    if (auto* current = pages[currentIndex])
        animator->cancelAnimation (current, false);
    if (currentIndex > 0)
    {
        leftNeighbour = pages[currentIndex - 1];
        placeNeighbour (leftNeighbour, -w);
    }
    if (currentIndex >= 0 && currentIndex < pages.size() - 1)
    {
        rightNeighbour = pages[currentIndex + 1];
        placeNeighbour (rightNeighbour, w);
    }
}

void IphoneEditorFrameBase::flickMoved (int dx)
{
    // With w at 568 and dx at -100 the current page stands at -100 and the right one at 468. On
    // the last page the same dx is cut to -24.
    const int w = getWidth();
    // A single page is both: the first rule applies to a move right, the
    // last-page rule to a move left.
    if (currentIndex == 0 && dx > edgeTravel)
        dx = edgeTravel;
    else if (currentIndex == pages.size() - 1 && dx < -edgeTravel)
        dx = -edgeTravel;
    if (auto* current = pages[currentIndex])
        current->setTopLeftPosition (dx, 0);
    if (leftNeighbour != nullptr)
        leftNeighbour->setTopLeftPosition (dx - w, 0);
    if (rightNeighbour != nullptr)
        rightNeighbour->setTopLeftPosition (dx + w, 0);
}

void IphoneEditorFrameBase::flickEnded (int dx, float velocity)
{
    const int w = getWidth(), h = getHeight();
    // A move left leads to the next page, a move right to the previous one.
    const int target = dx <= 0 ? currentIndex + 1 : currentIndex - 1;
    // At a width of 568 the distance must exceed 189 pixels, unless the speed is above the limit.
    // The range test makes a long pull past the first or last page snap back.
    if ((std::abs (dx) > w / 3 || std::abs (velocity) > switchVelocity) && target >= 0 && target < pages.size())
    {
        setPage (target, true);
        return;
    }

    // Snap back.
    if (auto* current = pages[currentIndex])
        animator->animateComponent (current, { 0, 0, w, h }, 1.0f, slideMs, false, 1.0, 0.0);
    // Just the neighbour that was dragged into view needs an exit slide. It runs on a proxy, so
    // removeNeighbours can detach the real page straight away.
    if (dx > 0 && leftNeighbour != nullptr)
        animator->animateComponent (leftNeighbour, { -w, 0, w, h }, 1.0f, slideMs, true, 1.0, 0.0);
    else if (dx < 0 && rightNeighbour != nullptr)
        animator->animateComponent (rightNeighbour, { w, 0, w, h }, 1.0f, slideMs, true, 1.0, 0.0);
    removeNeighbours();
}

//==============================================================================
void IphoneEditorFrameBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void IphoneEditorFrameBase::resized()
{
    const int w = getWidth(), h = getHeight();
    // Centred vertically: a height of 143 gives y = 71 - 32 = 39.
    previousButton.setBounds (0, h / 2 - 32, 24, 64);
    nextButton.setBounds (w - 24, h / 2 - 32, 24, 64);
}
