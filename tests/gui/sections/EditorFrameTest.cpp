// The paging frames: which page a flick or a button leads to, how far the
// end pages follow the finger, the arrows, a switched-to page showing current
// values (a frame deleted in the middle of a slide: tests/gui/teardown).
#include "SectionPages.h"

#include "gui/sections/IphoneAmpEditorFrame.h"
#include "gui/sections/IphoneEgLfoEditorFrame.h"
#include "gui/sections/IphoneFilterEditorFrame.h"
#include "gui/sections/IphoneFxEditorFrame.h"
#include "gui/sections/IphoneMasterEditorFrame.h"
#include "gui/sections/IphoneModEditorFrame.h"
#include "gui/sections/IphoneOscEditorFrame.h"
#include "gui/sections/IphoneOscEditor.h"
#include "gui/sections/IphonePitchGlideEditor.h"

using namespace sectiontest;

namespace
{
// Holds a frame in a window of the frame's own size, so that slides run and clicks land as they
// would on screen. Both are owned here; the window only refers to the frame as a child.
struct ShownFrame
{
    explicit ShownFrame (std::unique_ptr<IphoneEditorFrameBase> f) : frame (std::move (f))
    {
        window = std::make_unique<guitest::TestWindow> (568, 143);
        window->addAndMakeVisible (*frame);
        guitest::pumpPending();
    }
    // The frame leaves the window while both still exist. Members are destroyed in reverse order
    // of declaration, so the frame then goes before the window.
    ~ShownFrame()
    {
        if (frame != nullptr)
            window->removeChildComponent (frame.get());
    }

    // Waits for the slides to end.
    void settle() const
    {
        // A slide still running after 3 s fails the test but does not stop it, so the checks after
        // this call then see a page in mid-slide.
        EXPECT_TRUE (guitest::pumpUntil ([&] { return ! frame->isSliding(); }, 3000));
    }

    std::unique_ptr<guitest::TestWindow> window;
    std::unique_ptr<IphoneEditorFrameBase> frame;
};

// A page counts as shown when it is a child of the frame, wherever it lies: a neighbour wholly
// outside the frame's bounds counts too.
int pagesShown (IphoneEditorFrameBase& frame)
{
    int n = 0;
    for (int i = 0; i < frame.getNumPages(); ++i)
        n += frame.getPage (i)->getParentComponent() == &frame ? 1 : 0;
    return n;
}
} // namespace

// Guards against the wrong page count or order in a frame, a frame that
// shows no page, and arrows shown towards nothing.
TEST (EditorFrames, PagesAndArrows)
{
    auto processor = guitest::makeProcessor();
    struct Case
    {
        const char* name;
        // A factory rather than a frame, so that each frame is built in its own turn of the loop
        // and gone before the next one.
        std::function<std::unique_ptr<IphoneEditorFrameBase>()> make;
        int pages;
    };
    // The lambdas copy this plain pointer; the processor is declared before the frames and so
    // outlives them.
    auto* p = processor.get();
    const std::vector<Case> cases {
        { "osc", [p] { return std::make_unique<IphoneOscEditorFrame> (p); }, 5 },
        { "filter", [p] { return std::make_unique<IphoneFilterEditorFrame> (p); }, 4 },
        { "amp", [p] { return std::make_unique<IphoneAmpEditorFrame> (p); }, 1 },
        { "eg/lfo", [p] { return std::make_unique<IphoneEgLfoEditorFrame> (p); }, 5 },
        { "mod", [p] { return std::make_unique<IphoneModEditorFrame> (p); }, 4 },
        { "fx", [p] { return std::make_unique<IphoneFxEditorFrame> (p); }, 6 },
        { "master", [p] { return std::make_unique<IphoneMasterEditorFrame> (p); }, 1 },
    };
    for (const auto& c : cases)
    {
        auto frame = c.make();
        EXPECT_EQ (frame->getNumPages(), c.pages) << c.name;
        EXPECT_EQ (frame->getCurrentPageIndex(), 0) << c.name;
        EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (0, 0, 568, 143)) << c.name;
        EXPECT_EQ (pagesShown (*frame), 1) << c.name;
        EXPECT_EQ (frame->getCurrentPage()->getParentComponent(), frame.get()) << c.name;
        EXPECT_FALSE (frame->getPreviousButton().isVisible()) << c.name;
        // The amp and master frames have a single page, so there both arrows stay hidden.
        EXPECT_EQ (frame->getNextButton().isVisible(), c.pages > 1) << c.name;
        // The arrows are centred in height, rounded down: (143 - 64) / 2 gives 39. The right one
        // ends at the frame's edge: 568 - 24 = 544.
        EXPECT_EQ (frame->getPreviousButton().getBounds(), juce::Rectangle<int> (0, 39, 24, 64)) << c.name;
        EXPECT_EQ (frame->getNextButton().getBounds(), juce::Rectangle<int> (544, 39, 24, 64)) << c.name;
        // A page without bindings would show no parameter at all, which the page count alone would
        // not reveal.
        for (int i = 0; i < frame->getNumPages(); ++i)
            EXPECT_TRUE (frame->getPage (i)->getNumBindings() > 0) << c.name << " page " << i;
    }

    IphoneOscEditorFrame osc (p);
    // The count cannot tell two swapped pages apart, so the types of the last two are checked.
    EXPECT_NE (dynamic_cast<IphoneOscEditor*> (osc.getPage (3)), nullptr);
    EXPECT_NE (dynamic_cast<IphonePitchGlideEditor*> (osc.getPage (4)), nullptr);
}

// Guards against the switch thresholds (a third of the width, 0.05 px/ms)
// being off by one, flicks past the ends, and snap-backs leaving the
// neighbours on screen.
TEST (EditorFrames, FlickTable)
{
    auto processor = guitest::makeProcessor();
    struct Case
    {
        const char* what;
        int startPage;
        // Negative travel is a finger moving left, towards the next page; the velocity has the
        // same sign convention.
        int dx;
        float velocity;
        int expectedPage;
    };
    // A third of 568 is 189.33, so 190 px switches and 189 px does not. The speed must exceed
    // 0.05: exactly 0.05 snaps back, 0.06 switches. With no travel the velocity's sign does not
    // choose the direction: +0.06 still leads from page 0 to page 1.
    const Case cases[] {
        { "a long flick left switches", 0, -190, 0.0f, 1 },
        { "a third of the width and a slow release snaps back", 0, -189, 0.05f, 0 },
        { "a short fast flick switches", 0, -10, -0.06f, 1 },
        { "no travel but speed goes to the next page", 0, 0, 0.06f, 1 },
        { "a long flick right on the first page snaps back", 0, 300, 1.0f, 0 },
        { "a long flick left on the last page snaps back", 4, -300, -1.0f, 4 },
        { "a long flick right goes back", 2, 200, 0.0f, 1 },
    };
    for (const auto& c : cases)
    {
        // A new frame for each row, so no row starts from the page or slide the previous one left.
        ShownFrame shown (std::make_unique<IphoneOscEditorFrame> (processor.get()));
        auto& frame = *shown.frame;
        frame.setPage (c.startPage, false);
        frame.flickStarted();
        // The start of a flick brings in the neighbours that exist: 2 pages at either end (0 or
        // 4), 3 from page 2.
        EXPECT_EQ (pagesShown (frame), (c.startPage > 0 ? 1 : 0) + (c.startPage < 4 ? 1 : 0) + 1) << c.what;
        frame.flickMoved (c.dx);
        frame.flickEnded (c.dx, c.velocity);
        // The neighbours may stay until the slide is over, so pages, bounds and arrows are read
        // only after it.
        shown.settle();
        EXPECT_EQ (frame.getCurrentPageIndex(), c.expectedPage) << c.what;
        EXPECT_EQ (pagesShown (frame), 1) << c.what;
        EXPECT_EQ (frame.getCurrentPage()->getBounds(), juce::Rectangle<int> (0, 0, 568, 143)) << c.what;
        EXPECT_EQ (frame.getPreviousButton().isVisible(), c.expectedPage > 0) << c.what;
        EXPECT_EQ (frame.getNextButton().isVisible(), c.expectedPage < 4) << c.what;
    }
}

// Guards against the end pages following the finger without limit.
TEST (EditorFrames, EndPagesFollowAtMost24Pixels)
{
    auto processor = guitest::makeProcessor();
    ShownFrame shown (std::make_unique<IphoneOscEditorFrame> (processor.get()));
    auto& frame = *shown.frame;
    frame.flickStarted();
    // There is no page before the first, so 100 px to the right moves it by only 24.
    frame.flickMoved (100);
    EXPECT_EQ (frame.getCurrentPage()->getX(), 24);
    // The travel counts from the start of the flick, not from the last move: after +100, -100 puts
    // the page at -100, not at 0. Page 1 lies one width further on, at 568 - 100 = 468.
    frame.flickMoved (-100);
    EXPECT_EQ (frame.getCurrentPage()->getX(), -100);
    EXPECT_EQ (frame.getPage (1)->getX(), 468) << "the next page follows beside it";
    // 100 px is less than a third of the width and the speed is zero, so the frame goes back to
    // page 0.
    frame.flickEnded (-100, 0.0f);
    shown.settle();

    frame.setPage (4, false);
    frame.flickStarted();
    frame.flickMoved (-100);
    EXPECT_EQ (frame.getCurrentPage()->getX(), -24);
    frame.flickEnded (-100, -1.0f);
    shown.settle();
    EXPECT_EQ (frame.getCurrentPageIndex(), 4);

    // One page: both limits apply.
    ShownFrame single (std::make_unique<IphoneAmpEditorFrame> (processor.get()));
    single.frame->flickStarted();
    single.frame->flickMoved (-100);
    EXPECT_EQ (single.frame->getCurrentPage()->getX(), -24);
    single.frame->flickMoved (100);
    EXPECT_EQ (single.frame->getCurrentPage()->getX(), 24);
    single.frame->flickEnded (100, 1.0f);
}

// Guards against a page that shows stale values after it was off screen
// while its parameter changed, and arrows that step more than one page.
TEST (EditorFrames, ArrowsAndCurrentValuesAfterASwitch)
{
    auto processor = guitest::makeProcessor();
    ShownFrame shown (std::make_unique<IphoneOscEditorFrame> (processor.get()));
    auto& frame = *shown.frame;
    auto* page1 = frame.getPage (1);
    int binding = 0;
    // Finds the first binding on page 1 whose control is a slider; if there is none, the index
    // ends at the number of bindings, and the assertion stops the test before it is used.
    while (binding < page1->getNumBindings() && dynamic_cast<juce::Slider*> (page1->getBinding (binding).control) == nullptr)
        ++binding;
    ASSERT_LT (binding, page1->getNumBindings());
    const int index = page1->getBinding (binding).parameterIndex;
    auto* knob = dynamic_cast<juce::Slider*> (page1->getBinding (binding).control);
    ASSERT_NE (knob, nullptr);
    // One above the middle of the knob's range: a range of 0 to 127 would give 64.5.
    const float target = (float) (knob->getMinimum() + knob->getMaximum()) * 0.5f + 1.0f;
    // Page 1 is off screen here, since the frame still shows page 0; the change must reach the
    // knob by the time the page is switched to.
    processor->setParameterPlainValue (index, target);
    guitest::pumpPending();

    clickAt (*shown.window, frame.getNextButton());
    shown.settle();
    EXPECT_EQ (frame.getCurrentPageIndex(), 1);
    // Compared with what the processor holds, not with the target, so a value the processor rounds
    // does not fail the test.
    EXPECT_NEAR (knob->getValue(), processor->getParameterPlainValue (index), 1.0e-4);
    EXPECT_TRUE (frame.getPreviousButton().isVisible());

    clickAt (*shown.window, frame.getPreviousButton());
    shown.settle();
    EXPECT_EQ (frame.getCurrentPageIndex(), 0);
    // The pages run from 0 to 4, so these are the nearest indices outside them on each side.
    frame.setPage (-1, true);
    frame.setPage (5, true);
    EXPECT_EQ (frame.getCurrentPageIndex(), 0) << "indices outside the pages are ignored";
}
