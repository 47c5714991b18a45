#include "tools/testhost/HostedViewSize.h"

#include "tools/testhost/HostFrame.h"
#include "tools/testhost/HostedScreen.h"
#include "tools/testhost/HostedStateChunk.h"
#include "tools/testhost/RawVst3Plugin.h"

#include <X11/Xlib.h>

#include <iostream>
#include <iterator>
#include <utility>

using namespace Steinberg;

namespace
{
struct Step
{
    int index;
    const char* name;
    int width, height;
};
// The desktop layout's View Size steps, in the settings page's order.
constexpr Step steps[] { { 1, "Tiny", 876, 480 }, { 2, "Small", 1168, 640 }, { 3, "Medium", 1314, 720 },
                         { 4, "Large", 1401, 768 }, { 5, "Huge", 1460, 800 } };
constexpr int cardWidth = 1752, cardHeight = 960;

const Step& step (int index)
{
    return steps[index - 1];
}

juce::String text (juce::Point<int> size)
{
    return juce::String (size.x) + " x " + juce::String (size.y);
}

juce::String text (const Step& s)
{
    return text ({ s.width, s.height });
}

juce::Point<int> sizeOf (const Step& s)
{
    return { s.width, s.height };
}

StateStream streamOf (const juce::MemoryBlock& bytes)
{
    StateStream stream (new MemoryStream(), [] (MemoryStream* s) { s->release(); });
    int32 written = 0;
    stream->write (const_cast<void*> (bytes.getData()), (int32) bytes.getSize(), &written);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// How the host's window answers the plug-in's resizeView.
enum class Answer
{
    // The window takes the asked size, and the view is told at once.
    follows,
    // As Ardour 7.3: the view is told the asked size at once, but the window
    // only grows, and on the loop's next turn the view gets the window's size.
    neverShrinks
};

// What the plug-in's state stores of its window.
struct Stored
{
    int viewSize = -1;
    juce::Point<int> size;
};

class ViewSizeHost
{
public:
    ~ViewSizeHost() { close(); }

    bool open (const juce::File& bundle, juce::String& error)
    {
        if (! plugin.open (bundle, handler, error))
            return false;
        display = XOpenDisplay (nullptr);
        if (display == nullptr || ! screen.isOpen())
        {
            error = "no X display";
            return false;
        }
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 200, 200, 0, 0, 0);
        XStoreName (display, window, "ZAL3 view size host");
        XMapWindow (display, window);
        XSync (display, False);
        return true;
    }

    // A new editor view in the host's window, as a DAW opens the plug-in's window.
    bool openEditor (juce::String& error)
    {
        requests.clear();
        view = plugin.controller->createView (Vst::ViewType::kEditor);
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
        // The host's answer to the view's first request, if it has one.
        run (200);
        return true;
    }

    void closeEditor()
    {
        if (view == nullptr)
            return;
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        answerDue = false;
        run (100);
    }

    // The host's loop: the plug-in's events, then the host's own answer.
    void run (int milliseconds)
    {
        runUntil ([] { return false; }, milliseconds);
    }

    bool runUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return frame.runUntil (
            [&] {
                answerWithWindowSize();
                return condition();
            },
            timeoutMs);
    }

    juce::Point<int> viewSize() const
    {
        ViewRect r;
        if (view == nullptr || view->getSize (&r) != kResultOk)
            return {};
        return { r.getWidth(), r.getHeight() };
    }

    juce::Point<int> windowSize() const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, window, &a);
        return { a.width, a.height };
    }

    juce::Rectangle<int> windowOnScreen() const
    {
        ::Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, windowSize().x, windowSize().y };
    }

    // A point of the desktop card (its own 1752 x 960 coordinates) on the screen.
    juce::Point<int> card (int x, int y) const
    {
        const auto v = viewSize();
        const auto scale = juce::jmin ((double) v.x / cardWidth, (double) v.y / cardHeight);
        return windowOnScreen().getPosition() + juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    }

    juce::Image picture() { return screen.capture (windowOnScreen()); }

    // Waits until the view shows the same picture for a second (the loading
    // screen's spinner has gone).
    bool settle()
    {
        juce::Image last;
        int same = 0;
        return runUntil (
            [&] {
                run (200);
                auto now = picture();
                same = last.isValid() && guitest::differingPixels (now, last, 0) == 0 ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            60000);
    }

    bool openSettings()
    {
        clickAt (screen, card (1148, 44), pump);
        // The page's own background, where it has no control.
        return runUntil (
            [&] {
                const auto spot = card (1400, 600);
                const auto shot = screen.capture ({ spot.x, spot.y, 4, 4 });
                juce::Image page (juce::Image::RGB, 4, 4, false);
                page.clear (page.getBounds(), juce::Colour (0xff323e44));
                return guitest::differingPixels (shot, page, 8) == 0;
            },
            10000);
    }

    // The player's pick from the View Size box of the open settings page.
    bool pickViewSize (int index)
    {
        // The page draws at twice its size; its box is at (680, 160, 160, 24).
        const auto menu = openComboMenu (screen, display, card (2 * 760, 2 * 172), pump);
        if (! menu.has_value())
            return false;
        clickAt (screen, menuItemCentre (*menu, index - 1, (int) std::size (steps)), pump);
        screen.park();
        return true;
    }

    juce::MemoryBlock state()
    {
        auto stream = plugin.saveState();
        return { stream->getData(), (size_t) stream->getSize() };
    }

    Stored stored()
    {
        auto xml = readComponentChunkXml (state());
        if (xml == nullptr)
            return {};
        const auto number = [&] (const char* tag) { return xml->getChildElementAllSubText (tag, "-2").getIntValue(); };
        return { number ("DesktopEditorSize"), { number ("EditorWidth"), number ("EditorHeight") } };
    }

    // A state as a host gives it back, with the View Size and window size it stores.
    bool restore (const juce::MemoryBlock& saved, int viewSizeIndex, juce::Point<int> size)
    {
        auto xml = readComponentChunkXml (saved);
        if (xml == nullptr)
            return false;
        for (auto [tag, value] : { std::pair { "DesktopEditorSize", viewSizeIndex }, { "EditorWidth", size.x },
                                   { "EditorHeight", size.y } })
            if (auto* e = xml->getChildByName (tag))
            {
                e->deleteAllChildElements();
                e->addTextElement (juce::String (value));
            }
        const auto edited = withComponentChunkXml (saved, *xml);
        auto toComponent = streamOf (edited);
        auto toController = streamOf (edited);
        return plugin.component->setState (toComponent.get()) == kResultOk
            && plugin.controller->setComponentState (toController.get()) == kResultOk;
    }

    // Every size the plug-in asked the host's window for since the view opened.
    juce::String requested() const
    {
        juce::StringArray all;
        for (auto r : requests)
            all.add (text (r));
        return all.isEmpty() ? "none" : all.joinIntoString (", ");
    }

    bool awaitRequest (size_t after, juce::Point<int> size)
    {
        return runUntil (
            [&] {
                for (auto i = after; i < requests.size(); ++i)
                    if (requests[i] == size)
                        return true;
                return false;
            },
            5000);
    }

    Answer answer = Answer::follows;
    std::vector<juce::Point<int>> requests;
    guitest::RealScreen screen;

private:
    tresult resize (IPlugView* v, ViewRect* size)
    {
        const juce::Point<int> asked (size->getWidth(), size->getHeight());
        requests.push_back (asked);
        shown = answer == Answer::follows ? asked : juce::Point<int> (juce::jmax (shown.x, asked.x), juce::jmax (shown.y, asked.y));
        XResizeWindow (display, window, (unsigned) shown.x, (unsigned) shown.y);
        XSync (display, False);
        answerDue = answer == Answer::neverShrinks;
        return v->onSize (size);
    }

    void answerWithWindowSize()
    {
        if (! answerDue || view == nullptr)
            return;
        answerDue = false;
        if (viewSize() == shown)
            return;
        ViewRect r (0, 0, shown.x, shown.y);
        view->onSize (&r);
    }

    void close()
    {
        closeEditor();
        plugin.close();
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
        display = nullptr;
    }

    RawVst3Plugin plugin { u"ZAL3 view size host" };
    QuietHandler handler;
    HostFrame frame { [this] (IPlugView* v, ViewRect* size) { return resize (v, size); } };
    const Pump pump = [this] (int ms) { run (ms); };
    IPlugView* view = nullptr;
    ::Display* display = nullptr;
    ::Window window = 0;
    juce::Point<int> shown;
    bool answerDue = false;
};

struct Report
{
    int failures = 0;
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
        failures += ok ? 0 : 1;
    }
};

juce::String describe (const Stored& s)
{
    return "View Size " + juce::String (s.viewSize) + ", " + text (s.size);
}
} // namespace

bool runHostedViewSizeChecks (const juce::File& bundle)
{
    Report report;
    ViewSizeHost host;
    juce::String error;
    if (! host.open (bundle, error) || ! host.openEditor (error))
    {
        report.check (false, "loading the plug-in: " + error);
        return false;
    }
    report.check (host.settle(), "the editor settles on the card");
    report.check (host.openSettings(), "the settings page opens");

    // Every step picked in a window that follows, each reached both from a
    // bigger and from a smaller one.
    for (const int index : { 1, 3, 2, 5, 4, 1, 5 })
    {
        const auto& s = step (index);
        const auto before = host.requests.size();
        if (! host.pickViewSize (index))
        {
            report.check (false, juce::String ("the View Size box opens its menu for ") + s.name);
            continue;
        }
        const bool asked = host.awaitRequest (before, sizeOf (s));
        report.check (asked, juce::String ("picking ") + s.name + " asks the host's window for " + text (s)
                                 + " (asked since the view opened: " + host.requested() + ")");
        host.run (200);
        report.check (host.viewSize() == sizeOf (s) && host.windowSize() == sizeOf (s),
                      juce::String ("after picking ") + s.name + " the view is " + text (host.viewSize())
                          + " and the window " + text (host.windowSize()) + ", expected " + text (s));
        const auto kept = host.stored();
        report.check (kept.viewSize == s.index && kept.size == sizeOf (s),
                      juce::String ("after picking ") + s.name + " the state stores " + describe (kept));
        host.settle();
        savePng (host.picture(), juce::String ("view-size-window-follows-") + s.name);
    }

    // A project reopened: the editor opens at the stored View Size, whatever
    // window size the state also holds (a host's bigger window before now).
    const auto saved = host.state();
    for (const auto& s : steps)
    {
        host.closeEditor();
        host.restore (saved, s.index, { 1460, 800 });
        if (! host.openEditor (error))
        {
            report.check (false, "reopening the editor: " + error);
            return false;
        }
        const bool asked = ! host.requests.empty() && host.requests.front() == sizeOf (s);
        report.check (asked && host.viewSize() == sizeOf (s) && host.windowSize() == sizeOf (s),
                      juce::String ("an editor opened after a state with ") + s.name + " asks for " + text (s)
                          + " (asked: " + host.requested() + ") and opens at it (view "
                          + text (host.viewSize()) + ", window " + text (host.windowSize()) + ")");
    }

    // A window that never shrinks: the host's bigger size is the host's, not
    // the player's pick.
    host.answer = Answer::neverShrinks;
    report.check (host.openSettings(), "the settings page opens again");
    for (const int index : { 2, 1 })
    {
        const auto& s = step (index);
        const auto before = host.requests.size();
        if (! host.pickViewSize (index))
        {
            report.check (false, juce::String ("the View Size box opens its menu for ") + s.name);
            continue;
        }
        const bool asked = host.awaitRequest (before, sizeOf (s));
        const bool answered = host.runUntil ([&] { return host.viewSize() == host.windowSize(); }, 5000);
        report.check (asked && answered && host.windowSize() == sizeOf (step (5)),
                      juce::String ("picking ") + s.name + " in a window that never shrinks asks for " + text (s)
                          + " (asked: " + host.requested() + "), and the view takes the window's "
                          + text (host.windowSize()) + " (view " + text (host.viewSize()) + ")");
        const auto kept = host.stored();
        report.check (kept.viewSize == s.index && kept.size == sizeOf (s),
                      juce::String ("after picking ") + s.name + " in a window that never shrinks the state stores "
                          + describe (kept) + ", expected the pick's " + text (s));
        host.settle();
        savePng (host.picture(), juce::String ("view-size-window-never-shrinks-") + s.name);
    }

    // The window reopened, then the state given back with the window open
    // (a project reloaded): both times the editor asks for the pick again.
    host.closeEditor();
    if (! host.openEditor (error))
    {
        report.check (false, "reopening the editor: " + error);
        return false;
    }
    report.check (! host.requests.empty() && host.requests.front() == sizeOf (step (1)),
                  "an editor reopened in a window that never shrinks asks for " + text (step (1)) + " (asked: "
                      + host.requested() + ")");
    host.runUntil ([&] { return host.viewSize() == host.windowSize(); }, 5000);
    const auto afterReopen = host.stored();
    report.check (afterReopen.viewSize == 1 && afterReopen.size == sizeOf (step (1)),
                  "after the reopened editor took the window's size the state stores " + describe (afterReopen));

    const auto before = host.requests.size();
    const auto kept = host.state();
    host.restore (kept, afterReopen.viewSize, afterReopen.size);
    const bool asked = host.awaitRequest (before, sizeOf (step (1)));
    // The window size a state brings waits for the editor's next timer tick.
    host.run (500);
    report.check (asked && host.requests.back() == sizeOf (step (1)),
                  "a state given back with the editor open asks last for the stored " + text (step (1))
                      + " (asked: " + host.requested() + ")");

    host.closeEditor();
    return report.failures == 0;
}
