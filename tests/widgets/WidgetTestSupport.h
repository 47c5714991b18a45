// Shared helpers for the widget tests: a window on the private X display,
// message pumping, key and mouse input through the window's peer, snapshots.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "support/ImageOutput.h"

#include <cstdlib>
#include <functional>

namespace widgettest
{
// Makes JUCE handle X events that Xlib has already queued (XEventNudge.cpp).
void nudgeXEvents(void* nativeWindow);

// Runs the message loop until the condition holds or the time-out passes.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Delivers every message already posted.
inline void pumpPending()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// A top-level window on the test display that hosts the component under test.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow(int width = 800, int height = 600)
    {
        setOpaque(true);
        setSize(width, height);
        addToDesktop(0);
        setVisible(true);
        pumpUntil([this] { return getPeer() != nullptr; });

        // Take the X input focus and wait for its focus-in event: handled
        // later, it would give the keyboard focus to a component of its
        // choice in the middle of a test. The window wants the focus only
        // for this, so the event's handling can be seen.
        setWantsKeyboardFocus(true);
        pumpUntil([this] {
            getPeer()->grabFocus();
            nudgeXEvents(getPeer()->getNativeHandle());
            return hasKeyboardFocus(false);
        });
        setWantsKeyboardFocus(false);
        giveAwayKeyboardFocus();
    }

    // Deletes the children the test added; a focused field first gives the
    // focus away, so what it shows elsewhere (a keyboard) is gone before.
    ~TestWindow() override
    {
        juce::Component::unfocusAllComponents();
        deleteAllChildren();
        removeFromDesktop();
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }

    // Gives the component the keyboard focus, waiting for the window to be mapped.
    bool focus(juce::Component& c)
    {
        return pumpUntil([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus(false);
        });
    }

    // Sends a key press the way the window system does: to the focused component.
    bool press(const juce::KeyPress& key) { return getPeer()->handleKeyPress(key); }

    void typeText(const juce::String& text)
    {
        for (auto c : text)
            press(juce::KeyPress((int) c, {}, c));
    }

    // Mouse input at a point of `c`, routed through the window like real input.
    void mouseDown(juce::Component& c, juce::Point<int> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send(toWindow(c, p), button);
    }
    void mouseUp(juce::Component& c, juce::Point<int> p) { send(toWindow(c, p), {}); }
    void mouseMove(juce::Component& c, juce::Point<int> p, juce::ModifierKeys buttons) { send(toWindow(c, p), buttons); }
    // The press may delete `c` (a key that ends editing): the release goes to the same place.
    void click(juce::Component& c, juce::Point<int> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto at = toWindow(c, p);
        send(at, button);
        send(at, {});
    }
    void click(juce::Component& c) { click(c, c.getLocalBounds().getCentre()); }

    // A mouse-wheel turn at a point of `c`, routed through the window like real input.
    void wheel(juce::Component& c, juce::Point<int> p, float deltaY)
    {
        eventTime += 50;
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, toWindow(c, p), eventTime, details);
    }

    // Moves the clock on so the next click is never taken as a double click.
    void waitOutDoubleClick() { eventTime += 2000; }

private:
    juce::Point<float> toWindow(juce::Component& c, juce::Point<int> p) { return getLocalPoint(&c, p).toFloat(); }

    void send(juce::Point<float> inWindow, juce::ModifierKeys mods)
    {
        eventTime += 50;
        getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, eventTime);
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

// Renders a component (and its children) into an ARGB image of its size.
inline juce::Image render(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// Writes a PNG into <build>/widget-images so a person can look at it.
inline juce::File savePng(const juce::Image& image, const juce::String& name)
{
    return zaltest::writeImageFile(image, "widget-images", name);
}

// True when two colours differ by at most `tolerance` in every channel.
inline bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
        && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace widgettest
