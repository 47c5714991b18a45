// The section pages as the frames build them, one entry per page instance,
// with the host parameters each must bind in order; and what the page tests
// share: a parameter watch and a page shown in a window of its own.
#pragma once

#include "gui/GuiFixture.h"
#include "gui/sections/IphoneEditorBase.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sectiontest
{
using PageFactory = std::function<std::unique_ptr<IphoneEditorBase> (ZalAudioProcessor*, IphoneEditorBase::FlickListener*)>;

struct PageCase
{
    juce::String name;
    PageFactory make;
    std::vector<int> boundIndices;
};

const std::vector<PageCase>& allPages();
const PageCase& page (const juce::String& name);

// Counts every write and gesture on every host parameter of a processor.
class ParameterWatch : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWatch (ZalAudioProcessor& processor);
    ~ParameterWatch() override;

    void reset();
    int writes (int index) const;
    int totalWrites() const;
    int begins (int index) const;
    int ends (int index) const;
    int totalGestures() const;

private:
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int index, bool starting) override;

    ZalAudioProcessor& processor;
    juce::CriticalSection lock;
    std::map<int, int> writeCounts, beginCounts, endCounts;
};

// A page built on the processor and shown alone in a window of its size.
struct ShownPage
{
    ShownPage (ZalAudioProcessor& processor, const PageCase& which, IphoneEditorBase::FlickListener* flick = nullptr);
    ~ShownPage();

    std::unique_ptr<guitest::TestWindow> window;
    std::unique_ptr<IphoneEditorBase> page;
};

// Mouse input through the window's peer with the event time given, as the
// window system delivers it.
void sendMouse (guitest::TestWindow& window, juce::Component& target, juce::Point<float> at, bool buttonDown,
                juce::int64 timeMs);

// An event time well after every earlier one: no press is taken as the
// second of a double click.
juce::int64 freshEventTime();
// A press and release at the control's centre.
void clickAt (guitest::TestWindow& window, juce::Component& target);

// Every label of a page, by text.
juce::Label* findLabel (juce::Component& page, const juce::String& text);
} // namespace sectiontest
