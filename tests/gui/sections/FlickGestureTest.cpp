// Flick sampling on a page, driven by mouse events through the window with
// chosen time stamps: travel, the 100 ms velocity window, the 32-sample ring,
// zero time and independence of successive gestures.
#include "SectionPages.h"

using namespace sectiontest;

namespace
{
struct FlickRecorder : IphoneEditorBase::FlickListener
{
    void flickStarted() override { ++starts; }
    void flickMoved (int dx) override
    {
        moves.push_back (dx);
        // Like the paging frame: the page follows the finger.
        if (follow != nullptr)
            follow->setTopLeftPosition (dx, 0);
    }
    void flickEnded (int dx, float v) override
    {
        endDx = dx;
        velocity = v;
        ++ends;
        if (follow != nullptr)
            follow->setTopLeftPosition (0, 0);
    }

    juce::Component* follow = nullptr;
    int starts = 0, ends = 0, endDx = 0;
    float velocity = -1.0f;
    std::vector<int> moves;
};

// One gesture on the page's caption-free area: press at x0, then one event
// per step (dx pixels after dt ms), the last step being the release.
struct Step
{
    int dx;
    int dt;
};

void gesture (ShownPage& shown, int x0, const std::vector<Step>& steps, juce::int64 start)
{
    auto& window = *shown.window;
    // Window coordinates: the page may move under the pointer.
    const float y = 4.0f;
    float x = (float) x0;
    juce::int64 t = start;
    sendMouse (window, window, { x, y }, true, t);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        x += (float) steps[i].dx;
        t += steps[i].dt;
        sendMouse (window, window, { x, y }, i + 1 < steps.size(), t);
    }
}

std::vector<Step> repeat (int count, Step step)
{
    return std::vector<Step> ((size_t) count, step);
}

std::vector<Step> operator+ (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Guards against velocities taken over the wrong samples: too few, too many,
// or past the ring; and against division by a zero time.
TEST (FlickGesture, VelocityTable)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int travel;
        float velocity;
    };
    const Case cases[] = {
        // One drag and the release, 40 ms in all: just those two samples.
        { "two samples", { { 10, 20 }, { 10, 20 } }, 20, 0.5f },
        // Slow drag, 10 ms apart: the newest ten reach 100 ms; older, faster ones stay out.
        { "100 ms window", repeat (10, { 20, 10 }) + repeat (10, { 5, 10 }), 250, 0.5f },
        // 40 samples 2 ms apart never reach 100 ms: the newest 32 only.
        { "ring of 32", repeat (8, { 30, 2 }) + repeat (32, { 1, 2 }), 272, 0.5f },
        // Movement without time: no velocity rather than infinity.
        { "zero time", { { 15, 0 }, { 15, 0 } }, 30, 0.0f },
        // Leftwards.
        { "leftwards", { { -12, 10 }, { -12, 10 }, { -12, 10 } }, -36, -1.2f },
    };

    auto processor = guitest::makeProcessor();
    FlickRecorder recorder;
    ShownPage shown (*processor, page ("master"), &recorder);
    shown.window->setSize (1200, 143);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        recorder = FlickRecorder();
        gesture (shown, 350, c.steps, freshEventTime());
        EXPECT_EQ (recorder.starts, 1);
        EXPECT_EQ (recorder.ends, 1);
        EXPECT_EQ (recorder.endDx, c.travel);
        EXPECT_NEAR (recorder.velocity, c.velocity, 1e-5f);
    }
}

// Guards against samples of an earlier gesture leaking into the next one's velocity.
TEST (FlickGesture, NoCarryOverBetweenGestures)
{
    auto processor = guitest::makeProcessor();
    FlickRecorder recorder;
    ShownPage shown (*processor, page ("amp"), &recorder);
    shown.window->setSize (1200, 143);

    gesture (shown, 300, repeat (20, { 10, 5 }), freshEventTime());
    EXPECT_NEAR (recorder.velocity, 2.0f, 1e-5f);
    // A press and release at one instant: nothing of the fast gesture may count.
    gesture (shown, 300, { { 0, 0 } }, freshEventTime());
    EXPECT_EQ (recorder.velocity, 0.0f);
    gesture (shown, 300, { { 3, 30 }, { 3, 30 } }, freshEventTime());
    EXPECT_NEAR (recorder.velocity, 0.1f, 1e-5f);
}

// Guards against sampling in the page's own coordinates while the frame moves
// the page with the finger: travel and velocity must be the finger's.
TEST (FlickGesture, PageFollowingTheFingerKeepsTheFingersVelocity)
{
    auto processor = guitest::makeProcessor();
    FlickRecorder recorder;
    ShownPage shown (*processor, page ("reverb"), &recorder);
    shown.window->setSize (1200, 143);
    recorder.follow = shown.page.get();

    gesture (shown, 300, repeat (10, { -20, 10 }), freshEventTime());
    ASSERT_EQ (recorder.moves.size(), 9u);
    for (size_t i = 0; i < recorder.moves.size(); ++i)
        EXPECT_EQ (recorder.moves[i], -20 * (int) (i + 1));
    EXPECT_EQ (recorder.endDx, -200);
    EXPECT_NEAR (recorder.velocity, -2.0f, 1e-5f);
}

// Guards against the desktop view (no flick listener) sampling or reacting to
// presses, and against pages losing the keyboard focus rule of their base.
TEST (FlickGesture, PageWithoutListenerIgnoresPresses)
{
    auto processor = guitest::makeProcessor();
    ShownPage shown (*processor, page ("chorus"));
    shown.window->setSize (1200, 143);
    gesture (shown, 300, repeat (5, { 10, 10 }), freshEventTime());
    EXPECT_FALSE (shown.page->hasKeyboardFocus (true));
    EXPECT_EQ (shown.page->getX(), 0);
}
