#pragma once

#include "gui/sections/IphoneEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZalAudioProcessor;

// A pager of section pages: shows one page at a time; "<" and ">" or a flick
// on the page move to its neighbours, the next page following the finger.
// The frame owns its pages.
class IphoneEditorFrameBase : public juce::Component,
                              public IphoneEditorBase::FlickListener,
                              public juce::Button::Listener
{
public:
    explicit IphoneEditorFrameBase (ZalAudioProcessor* processor);
    ~IphoneEditorFrameBase() override;

    // Takes ownership; the page is not shown until setPage.
    void addPage (IphoneEditorBase* editor);
    // Shows the page at index (ignored outside the pages).
    void setPage (int index, bool animate);

    int getNumPages() const { return pages.size(); }
    int getCurrentPageIndex() const { return currentIndex; }
    IphoneEditorBase* getPage (int index) const { return pages[index]; }
    IphoneEditorBase* getCurrentPage() const { return pages[currentIndex]; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getNextButton() { return nextButton; }
    ZalAudioProcessor* getProcessor() const { return processor; }
    bool isSliding() const { return animator->isAnimating(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void flickStarted() override;
    void flickMoved (int totalDx) override;
    void flickEnded (int totalDx, float velocity) override;

    static constexpr int frameWidth = 568;
    static constexpr int frameHeight = 143;
    static constexpr int slideMs = 200;
    // A flick switches pages beyond a third of the width or this speed (px/ms).
    static constexpr float switchVelocity = 0.05f;
    // How far the first and last page follow a flick towards nothing.
    static constexpr int edgeTravel = 24;

private:
    void placeNeighbour (IphoneEditorBase* page, int x);
    void removeNeighbours();

    ZalAudioProcessor* const processor;
    juce::TextButton previousButton, nextButton;
    std::unique_ptr<juce::ComponentAnimator> animator;
    juce::OwnedArray<IphoneEditorBase> pages;
    int currentIndex = -1;
    IphoneEditorBase* leftNeighbour = nullptr;
    IphoneEditorBase* rightNeighbour = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneEditorFrameBase)
};
