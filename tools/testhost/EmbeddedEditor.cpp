/*
 * Puts one plug-in view into a plain X window at the root's top left corner and works it through
 * the shared screen object. Pictures and clicks both use screen coordinates, so they rely on the
 * view sitting at 0, 0. open() has to succeed before click(), which uses the view unchecked.
 */
#include "tools/testhost/EmbeddedEditor.h"

#include <X11/Xlib.h>

using namespace Steinberg;

bool EmbeddedEditor::open (Vst::IEditController& controller, IPlugFrame& frame, juce::String& error)
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr || ! screen.isOpen())
    {
        error = "no X display";
        return false;
    }
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1000, 0, 0, 0);
    XMapWindow (display, window);
    // The view gets only the window's ID, so this round trip makes the server create the window
    // before another connection can use it.
    XSync (display, False);
    view = controller.createView (Vst::ViewType::kEditor);
    if (view == nullptr)
    {
        error = "no editor view";
        return false;
    }
    view->setFrame (&frame);
    if (view->attached ((void*) window, kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the editor did not attach";
        return false;
    }
    return true;
}

void EmbeddedEditor::close()
{
    if (view != nullptr)
    {
        // The view is removed while its window and frame still exist.
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }
    if (display != nullptr)
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
        display = nullptr;
    }
}

juce::Image EmbeddedEditor::picture()
{
    ViewRect r;
    if (view == nullptr || view->getSize (&r) != kResultOk)
        return {};
    return screen.capture ({ 0, 0, r.getWidth(), r.getHeight() });
}

void EmbeddedEditor::click (int x, int y, const Pump& pump, bool twice)
{
    ViewRect r;
    view->getSize (&r);
    // The smaller ratio wins: a view of 876 x 480 gives 0.5, so card point (100, 40) is clicked at
    // (50, 20).
    const auto scale = juce::jmin ((double) r.getWidth() / editorCardWidth, (double) r.getHeight() / editorCardHeight);
    const juce::Point<int> at (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    clickAt (screen, at, pump);
    if (twice)
    {
        pump (60);
        clickAt (screen, at, pump);
    }
    pump (100);
    screen.park();
}

bool EmbeddedEditor::settle (const Pump& pump)
{
    juce::Image last;
    int same = 0;
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        pump (200);
        auto now = picture();
        // The first picture has nothing to match, so five matches in a row take six pictures,
        // about 1.2 s at the least.
        same = last.isValid() && guitest::differingPixels (now, last, 0) == 0 ? same + 1 : 0;
        last = now;
        if (same >= 5)
            return true;
    }
    return false;
}
