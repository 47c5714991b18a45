/*
 * Gives the page tests a table of section pages, a counter of parameter notifications, a window to
 * show one page in, and simulated mouse input. A test looks up a table row by name with page() and
 * hands it to ShownPage, which calls the row's factory and puts the result on screen. Clicks then
 * go through the window's peer, as real ones would, while a ParameterWatch on the same processor
 * counts what reaches the parameters. The processor must outlive both the watch and the shown
 * page, since both keep using it.
 */
#include "SectionPages.h"

#include "gui/sections/IphoneAmpEditor.h"
#include "gui/sections/IphoneChorusEditor.h"
#include "gui/sections/IphoneDelayEditor.h"
#include "gui/sections/IphoneEgEditor.h"
#include "gui/sections/IphoneExciterEditor.h"
#include "gui/sections/IphoneFilter3Editor.h"
#include "gui/sections/IphoneFilterEditor.h"
#include "gui/sections/IphoneLfoEditor.h"
#include "gui/sections/IphoneMasterEditor.h"
#include "gui/sections/IphoneModEditor.h"
#include "gui/sections/IphoneOscEditor.h"
#include "gui/sections/IphonePhaserEditor.h"
#include "gui/sections/IphonePitchGlideEditor.h"
#include "gui/sections/IphoneReverbEditor.h"
#include "gui/sections/IphoneRoutingEditor.h"

namespace sectiontest
{
namespace
{
// Page is named by the caller and Extra is deduced: factory<IphoneEgEditor> (2) gives a callable
// that builds the page with 2 as its last constructor argument.
template <typename Page, typename... Extra>
PageFactory factory (Extra... extra)
{
    // The extra arguments are captured by value, as the callable outlives this call. Each use
    // builds a new page.
    return [=] (ZalAudioProcessor* p, IphoneEditorBase::FlickListener* f) -> std::unique_ptr<IphoneEditorBase> {
        return std::make_unique<Page> (p, f, extra...);
    };
}
} // namespace

const std::vector<PageCase>& allPages()
{
    // Built on first use and kept until the program ends, so references handed out by page() stay
    // valid. The oscillator rows step by 9 with one index apart at the end: osc2 has 9 to 17, then
    // 131. The mod pages take the first slot of their pair, so mod34 is built with 2. Routing
    // lists 46 twice because its choice box and its diagram both follow that parameter.
    static const std::vector<PageCase> pages {
        { "osc1", factory<IphoneOscEditor> (0), { 0, 1, 2, 3, 4, 5, 6, 7, 8, 130 } },
        { "osc2", factory<IphoneOscEditor> (1), { 9, 10, 11, 12, 13, 14, 15, 16, 17, 131 } },
        { "osc3", factory<IphoneOscEditor> (2), { 18, 19, 20, 21, 22, 23, 24, 25, 26, 132 } },
        { "osc4", factory<IphoneOscEditor> (3), { 27, 28, 29, 30, 31, 32, 33, 34, 35, 133 } },
        { "pitch", factory<IphonePitchGlideEditor>(), { 116, 117, 120, 118, 119, 150 } },
        { "filter1", factory<IphoneFilterEditor> (0), { 37, 38, 40, 39, 36, 146 } },
        { "filter2", factory<IphoneFilterEditor> (1), { 42, 43, 45, 44, 41, 147 } },
        { "filter3", factory<IphoneFilter3Editor>(), { 47, 48, 49, 50, 51 } },
        { "routing", factory<IphoneRoutingEditor>(), { 46, 46 } },
        { "amp", factory<IphoneAmpEditor>(), { 52, 53, 54, 55, 148, 149 } },
        { "eg1", factory<IphoneEgEditor> (0), { 60, 56, 57, 58, 59 } },
        { "eg2", factory<IphoneEgEditor> (1), { 65, 61, 62, 63, 64 } },
        { "eg3", factory<IphoneEgEditor> (2), { 70, 66, 67, 68, 69 } },
        { "eg4", factory<IphoneEgEditor> (3), { 75, 71, 72, 73, 74 } },
        { "lfo", factory<IphoneLfoEditor>(), { 79, 83, 76, 80, 77, 81, 78, 82, 138, 139 } },
        { "mod12", factory<IphoneModEditor> (0), { 84, 85, 86, 87, 88, 89, 90, 91 } },
        { "mod34", factory<IphoneModEditor> (2), { 92, 93, 94, 95, 96, 97, 98, 99 } },
        { "mod56", factory<IphoneModEditor> (4), { 100, 101, 102, 103, 104, 105, 106, 107 } },
        { "mod78", factory<IphoneModEditor> (6), { 108, 109, 110, 111, 112, 113, 114, 115 } },
        { "master", factory<IphoneMasterEditor>(), { 144, 121, 122, 128, 129 } },
        { "exciter", factory<IphoneExciterEditor>(), { 123, 124, 125, 126, 127 } },
        { "phaser", factory<IphonePhaserEditor>(), { 200, 201, 202, 203, 204, 205 } },
        { "chorus", factory<IphoneChorusEditor>(), { 206, 207, 208, 209 } },
        { "delay1", factory<IphoneDelayEditor> (0), { 210, 211, 212, 213, 214, 215 } },
        { "delay2", factory<IphoneDelayEditor> (1), { 216, 217, 218, 219, 220, 221 } },
        { "reverb", factory<IphoneReverbEditor>(), { 222, 223, 224, 225, 226 } },
    };
    return pages;
}

const PageCase& page (const juce::String& name)
{
    for (auto& p : allPages())
        if (p.name == name)
            return p;
    // A misspelled name stops the test here instead of returning a reference to nothing.
    throw std::runtime_error (("no page " + name).toStdString());
}

//==============================================================================
ParameterWatch::ParameterWatch (ZalAudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

// The parameters hold plain pointers to the watch, so it must unregister before it goes.
ParameterWatch::~ParameterWatch()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void ParameterWatch::reset()
{
    // One lock for all three maps, so no notification is counted between the clears.
    const juce::ScopedLock sl (lock);
    writeCounts.clear();
    beginCounts.clear();
    endCounts.clear();
}

int ParameterWatch::writes (int index) const
{
    const juce::ScopedLock sl (lock);
    // find() leaves the map as it is; an index never notified reads as 0.
    auto it = writeCounts.find (index);
    return it == writeCounts.end() ? 0 : it->second;
}

int ParameterWatch::totalWrites() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (auto& [index, count] : writeCounts)
        n += count;
    return n;
}

int ParameterWatch::begins (int index) const
{
    const juce::ScopedLock sl (lock);
    auto it = beginCounts.find (index);
    return it == beginCounts.end() ? 0 : it->second;
}

int ParameterWatch::ends (int index) const
{
    const juce::ScopedLock sl (lock);
    auto it = endCounts.find (index);
    return it == endCounts.end() ? 0 : it->second;
}

// Begins and ends are added together, so one complete drag counts as 2.
int ParameterWatch::totalGestures() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (auto& [index, count] : beginCounts)
        n += count;
    for (auto& [index, count] : endCounts)
        n += count;
    return n;
}

// Counts notifications, not differing values. The call can come from whichever thread sets the
// parameter, hence the lock here and in the readers.
void ParameterWatch::parameterValueChanged (int index, float)
{
    const juce::ScopedLock sl (lock);
    ++writeCounts[index];
}

void ParameterWatch::parameterGestureChanged (int index, bool starting)
{
    const juce::ScopedLock sl (lock);
    ++(starting ? beginCounts : endCounts)[index];
}

//==============================================================================
ShownPage::ShownPage (ZalAudioProcessor& processor, const PageCase& which, IphoneEditorBase::FlickListener* flick)
{
    window = std::make_unique<guitest::TestWindow> (IphoneEditorBase::pageWidth, IphoneEditorBase::pageHeight);
    page = which.make (&processor, flick);
    window->addAndMakeVisible (*page);
    // Lets updates queued while the page was built and shown finish before the test looks at it.
    guitest::pumpPending();
}

ShownPage::~ShownPage()
{
    // The window doesn't own the page, so the page is detached and deleted first. A test may have
    // taken it out of the window already; removing it again does nothing.
    if (page != nullptr && window != nullptr)
        window->removeChildComponent (page.get());
    page.reset();
    window.reset();
}

void sendMouse (guitest::TestWindow& window, juce::Component& target, juce::Point<float> at, bool buttonDown,
                juce::int64 timeMs)
{
    // The point is given in the target's own coordinates, but the peer expects the window's.
    const auto inWindow = window.getLocalPoint (&target, at);
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow,
                                        buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, timeMs);
}

juce::int64 freshEventTime()
{
    static juce::int64 clock = juce::Time::currentTimeMillis();
    // Steps 10 seconds per call whatever the real time, so the release that clickAt sends 50 ms
    // after its press still comes before the next press.
    clock += 10000;
    return clock;
}

void clickAt (guitest::TestWindow& window, juce::Component& target)
{
    const auto t = freshEventTime();
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    sendMouse (window, target, centre, true, t);
    sendMouse (window, target, centre, false, t + 50);
}

juce::Label* findLabel (juce::Component& page, const juce::String& text)
{
    // Looks at direct children only and needs the exact text shown, so a translated page must be
    // searched with the translated caption. The first match wins; null if there is none.
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText() == text)
                return label;
    return nullptr;
}
} // namespace sectiontest
