#pragma once

#include "tools/testhost/HostedScreen.h"
#include "tools/testhost/RawVst3Plugin.h"

// The desktop card's own size; the editor scales it to its view.
constexpr int editorCardWidth = 1752, editorCardHeight = 960;

// The plug-in's editor in a window of the host's own X connection, seen and
// clicked on the real screen as a player would. `Pump` turns the host's run
// loop, which is the plug-in's message loop.
class EmbeddedEditor
{
public:
    explicit EmbeddedEditor (guitest::RealScreen& s) : screen (s) {}
    ~EmbeddedEditor() { close(); }

    bool open (Steinberg::Vst::IEditController& controller, Steinberg::IPlugFrame& frame, juce::String& error);
    void close();

    // What the editor shows; an empty picture while it is closed.
    juce::Image picture();
    // The player's click (or double click) at a point of the card.
    void click (int x, int y, const Pump& pump, bool twice = false);
    // Until the editor shows the same picture for a second (the loading
    // screen has gone, or a browser has opened); false after a minute.
    bool settle (const Pump& pump);

private:
    guitest::RealScreen& screen;
    Steinberg::IPlugView* view = nullptr;
    struct _XDisplay* display = nullptr;
    unsigned long window = 0;
};
