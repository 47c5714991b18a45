// A paging frame of the compact layout deleted in the middle of a gesture.
#include "../GuiFixture.h"

#include "gui/sections/IphoneOscEditorFrame.h"

using namespace guitest;

// Guards against a crash when the frame goes while a slide or a flick is
// under way (the editor closed mid-gesture): its animation must not touch
// the frame or its pages afterwards. A use after free shows under the
// address sanitizer.
TEST (FrameTeardown, DeletedMidSlideOrMidFlick)
{
    auto processor = makeProcessor();
    const std::function<void (IphoneEditorFrameBase&)> gestures[] = {
        [] (IphoneEditorFrameBase& frame) { frame.setPage (1, true); },
        [] (IphoneEditorFrameBase& frame) {
            frame.setPage (2, false);
            frame.flickStarted();
            frame.flickMoved (-50);
            frame.flickEnded (-50, 0.0f);
        },
    };
    for (const auto& gesture : gestures)
    {
        TestWindow window (568, 143);
        auto frame = std::make_unique<IphoneOscEditorFrame> (processor.get());
        window.addAndMakeVisible (*frame);
        pumpPending();
        gesture (*frame);
        EXPECT_TRUE (frame->isSliding());
        window.removeChildComponent (frame.get());
        frame.reset();
        // Every step the slide had left has come and gone.
        EXPECT_TRUE (pumpPastTimersDueWithin (2 * IphoneEditorFrameBase::slideMs));
    }
}
