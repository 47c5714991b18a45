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
    // As Ardour 7.3: a window's first size (the view's first request) is its
    // minimum, and a new window takes the size the host recorded of the last
    // one. The view is told the asked size at once; on the loop's next turns
    // it gets the window's own size (a new window's first as 1 x 1 and again).
    keepsFirstSize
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
        opening = true;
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
        answers.clear();
        recorded = shown;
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

    // The player's pick, then the plug-in's request for the step's size.
    bool pickAndAwaitRequest (const Step& s)
    {
        const auto before = requests.size();
        return pickViewSize (s.index) && awaitRequest (before, sizeOf (s));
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
        // The window's sizes still to be told are those it had before this
        // request: a host tells the view the size its window has now.
        answers.clear();
        const auto atLeast = [] (juce::Point<int> a, juce::Point<int> b) {
            return juce::Point<int> (juce::jmax (a.x, b.x), juce::jmax (a.y, b.y));
        };
        if (answer == Answer::follows)
            shown = asked;
        else if (opening)
        {
            minimum = asked;
            shown = atLeast (recorded, asked);
            if (shown != asked)
                answers = { shown, { 1, 1 }, shown };
        }
        else
        {
            shown = atLeast (minimum, asked);
            if (shown != asked)
                answers = { shown };
        }
        opening = false;
        XResizeWindow (display, window, (unsigned) shown.x, (unsigned) shown.y);
        XSync (display, False);
        return v->onSize (size);
    }

    // One of the host's own sizes for the view a turn.
    void answerWithWindowSize()
    {
        if (answers.empty() || view == nullptr)
            return;
        const auto next = answers.front();
        answers.erase (answers.begin());
        if (viewSize() == next)
            return;
        ViewRect r (0, 0, next.x, next.y);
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
    juce::Point<int> shown, minimum, recorded;
    std::vector<juce::Point<int>> answers;
    bool opening = false;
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
        report.check (host.pickAndAwaitRequest (s),
                      juce::String ("picking ") + s.name + " asks the host's window for " + text (s)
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

    // A host that keeps its window's first size as the minimum, as Ardour
    // 7.3 does, its window first opened at Huge: the window keeps its size
    // and gives it to the view, which is the host's size, not the pick.
    const auto huge = sizeOf (step (5));
    host.closeEditor();
    host.answer = Answer::keepsFirstSize;
    if (! host.openEditor (error))
    {
        report.check (false, "reopening the editor: " + error);
        return false;
    }
    report.check (host.openSettings(), "the settings page opens in a window whose minimum is Huge");
    // Tiny then Huge: Huge is the size the view has already, so that pick
    // asks the host nothing, and must still be stored whole.
    for (const int index : { 2, 1, 5, 1 })
    {
        const auto& s = step (index);
        const bool asksHost = sizeOf (s) != huge;
        const bool asked = asksHost ? host.pickAndAwaitRequest (s)
                                    : host.pickViewSize (s.index)
                                          && host.runUntil ([&] { return host.stored().viewSize == s.index; }, 5000);
        const bool answered = host.runUntil ([&] { return host.viewSize() == huge && host.windowSize() == huge; }, 5000);
        host.settle();
        report.check (asked && answered,
                      juce::String ("picking ") + s.name + " in a window whose minimum is Huge "
                          + (asksHost ? "asks for " + text (s) : juce::String ("is taken"))
                          + " (asked: " + host.requested() + "), and the view takes the window's "
                          + text (host.windowSize()) + " (view " + text (host.viewSize()) + ")");
        const auto kept = host.stored();
        report.check (kept.viewSize == s.index && kept.size == sizeOf (s),
                      juce::String ("after picking ") + s.name + " there the state stores " + describe (kept)
                          + ", expected the pick's " + text (s));
        savePng (host.picture(), juce::String ("view-size-window-keeps-first-size-") + s.name);
    }

    // The window opened anew (a project reopened): the host sets it to the
    // size it recorded, and its minimum is now the editor's first request,
    // the stored pick, which the editor then shows.
    host.closeEditor();
    if (! host.openEditor (error))
    {
        report.check (false, "reopening the editor: " + error);
        return false;
    }
    const auto tiny = sizeOf (step (1));
    report.check (! host.requests.empty() && host.requests.front() == tiny,
                  "a new window's editor asks first for the stored " + text (tiny) + " (asked: " + host.requested() + ")");
    const bool shown = host.runUntil ([&] { return host.viewSize() == tiny && host.windowSize() == tiny; }, 5000);
    report.check (shown, "a new window that the host set to its recorded " + text (huge) + " comes to the pick: view "
                             + text (host.viewSize()) + ", window " + text (host.windowSize()) + " (asked: "
                             + host.requested() + ")");
    const auto reopened = host.stored();
    report.check (reopened.viewSize == 1 && reopened.size == tiny,
                  "after the new window opened the state stores " + describe (reopened));
    host.settle();
    savePng (host.picture(), "view-size-new-window-shows-Tiny");

    host.closeEditor();
    return report.failures == 0;
}
