// What an idle editor does on the message thread, counted instead of timed:
// every repaint request and paint of the editor and its children, and the
// timers its components run. The CPU figures are in bench/editor.
#include "ViewTestSupport.h"

using namespace guitest;
using namespace viewtest;

namespace
{
// Sits where JUCE keeps a component's cached image: every repaint of the
// component or of any child reaches it, and so does every paint.
struct PaintCounter : juce::CachedComponentImage
{
    explicit PaintCounter (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics& g) override
    {
        ++paints;
        owner.paintEntireComponent (g, false);
    }
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    int repaints = 0, paints = 0;
};

// The host goes on rendering silence while the editor sits there.
void idleFor (ZalAudioProcessor& processor, int ms)
{
    for (int elapsed = 0; elapsed < ms; elapsed += 20)
    {
        renderBlocks (processor, 4);
        pumpUntil ([] { return false; }, 20);
    }
}

// Running timers of the component's tree, with their periods.
void collectTimers (juce::Component& c, juce::StringArray& fast, int& running)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&c); timer != nullptr && timer->isTimerRunning())
    {
        ++running;
        if (timer->getTimerInterval() < 20)
            fast.add (typeid (c).name() + juce::String (" every ") + juce::String (timer->getTimerInterval()) + " ms");
    }
    for (auto* child : c.getChildren())
        collectTimers (*child, fast, running);
}
} // namespace

// Guards against an idle editor that repaints or polls without end: once the
// views have drawn their first picture, nothing asks for a repaint while the
// host renders silence, and no timer runs faster than the meters' 20 ms.
// A note then shows the counter sees the repaints that should happen.
TEST (EditorCost, IdleEditorNeitherRepaintsNorPollsFast)
{
    for (bool mobile : { false, true })
    {
        auto processor = factoryProcessor();
        prepare (*processor);
        processor->setMobileEditor (mobile);
        processor->setDesktopEditorSize (5);
        ShownEditor shown (*processor);
        auto* editor = shown.editor;
        ASSERT_NE (editor, nullptr);
        auto* counter = new PaintCounter (*editor);
        editor->setCachedComponentImage (counter);
        idleFor (*processor, 600); // the first picture and the meters' first ticks

        counter->repaints = counter->paints = 0;
        idleFor (*processor, 1500);
        EXPECT_EQ (counter->repaints, 0) << (mobile ? "compact" : "desktop") << " view";
        EXPECT_EQ (counter->paints, 0) << (mobile ? "compact" : "desktop") << " view";

        juce::StringArray fast;
        int running = 0;
        collectTimers (*editor, fast, running);
        EXPECT_EQ (fast, juce::StringArray()) << (mobile ? "compact" : "desktop") << " view";
        EXPECT_GT (running, 0) << "the meters' timer runs while the editor is open";

        playNote (*processor);
        pumpUntil ([] { return false; }, 100);
        EXPECT_GT (counter->repaints, 0) << "a note moves the meters";
        releaseNote (*processor);

        editor->setCachedComponentImage (nullptr);
        processor->setMobileEditor (false);
    }
}
