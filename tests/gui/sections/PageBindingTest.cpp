// Every page against a real processor: what it binds, that building and
// refreshing writes nothing, that one user gesture writes one value inside
// one begin/end pair, and that a host's change shows without a write-back.
#include "SectionPages.h"

#include "addons/widgets/KdLed.h"

#include <thread>

using namespace sectiontest;

namespace
{
// A legal normalised value of the parameter that differs from its current one.
float otherNormalisedValue (juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const float now = range.convertFrom0to1 (parameter.getValue());
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return range.convertTo0to1 ((float) ((choice->getIndex() + 1) % choice->choices.size()));
    const float target = now > (range.start + range.end) * 0.5f ? range.start + (range.end - range.start) * 0.25f
                                                                 : range.start + (range.end - range.start) * 0.75f;
    return range.convertTo0to1 (range.snapToLegalValue (target));
}

// Whether the control shows the plain value as the base's refresh sets it.
::testing::AssertionResult shows (juce::Component& control, float v)
{
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&control))
        return toggle->getToggleState() == (v >= 0.5f) ? ::testing::AssertionSuccess()
                                                       : ::testing::AssertionFailure() << "toggle for " << v;
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        const auto expected = juce::NormalisableRange<double> (slider->getMinimum(), slider->getMaximum(),
                                                               slider->getInterval())
                                  .snapToLegalValue ((double) v);
        return std::abs (slider->getValue() - expected) < 1e-6
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "slider " << slider->getValue() << " for " << v;
    }
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return box->getSelectedItemIndex() == (int) v ? ::testing::AssertionSuccess()
                                                       : ::testing::AssertionFailure()
                                                             << "item " << box->getSelectedItemIndex() << " for " << v;
    if (auto* led = dynamic_cast<kdjuce::KdLed*> (&control))
        return std::abs (led->getValue() - v / (float) (led->getNumFrames() - 1)) < 1e-6f
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "led " << led->getValue() << " for " << v;
    return ::testing::AssertionFailure() << "unknown control";
}

bool allShown (IphoneEditorBase& page, ZalAudioProcessor& processor)
{
    for (int b = 0; b < page.getNumBindings(); ++b)
    {
        const auto& binding = page.getBinding (b);
        if (! shows (*binding.control, processor.getParameterPlainValue (binding.parameterIndex)))
            return false;
    }
    return true;
}

// Whether the page has applied every change it was told of.
bool upToDate (IphoneEditorBase& page, ZalAudioProcessor& processor)
{
    for (int b = 0; b < page.getNumBindings(); ++b)
        if (page.getBinding (b).dirty.load())
            return false;
    return allShown (page, processor);
}

// Only against a hang: a loaded machine may hold the message loop for seconds.
constexpr int hangMs = 60000;

// Loads the program as the host does, and waits until the processor has told
// the host all it tells.
::testing::AssertionResult loadProgramAndAnnounce (ZalAudioProcessor& processor, int index)
{
    processor.setCurrentProgram (index);
    const bool told = guitest::pumpUntil ([&] { return ! processor.isHostAnnouncementPending(); }, hangMs);
    return told ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "program " << index << " was never told";
}
} // namespace

// Guards against a page bound to the wrong parameters or in the wrong order
// (the desktop view and the tests find controls by binding order), in the
// plug-in and in the standalone program alike.
TEST (SectionPageBindings, EveryPageBindsItsParametersInOrder)
{
    for (bool standalone : { false, true })
    {
        auto processor = guitest::makeProcessor (standalone);
        for (auto& which : allPages())
        {
            SCOPED_TRACE (which.name.toStdString() + (standalone ? " standalone" : " plug-in"));
            auto page = which.make (processor.get(), nullptr);
            std::vector<int> bound;
            for (int b = 0; b < page->getNumBindings(); ++b)
            {
                bound.push_back (page->getBinding (b).parameterIndex);
                EXPECT_EQ (page->getBinding (b).control->getParentComponent(), page.get());
            }
            EXPECT_EQ (bound, which.boundIndices);
            EXPECT_EQ (page->getWidth(), 568);
            EXPECT_EQ (page->getHeight(), 143);

            // And writes through to the processor.
            for (int b = 0; b < page->getNumBindings(); ++b)
                if (auto* knob = dynamic_cast<juce::Slider*> (page->getBinding (b).control))
                {
                    knob->setValue (knob->getMaximum(), juce::sendNotificationSync);
                    EXPECT_NEAR (processor->getParameterPlainValue (page->getBinding (b).parameterIndex),
                                 (float) knob->getMaximum(), 1e-4f);
                    break;
                }
        }
    }
}

// Guards against a page that writes parameters while it is built, shown,
// refreshed or following a program change (a loaded program would come out
// modified, or clamped to the page's knob ranges).
TEST (SectionPageBindings, BuildingShowingAndRefreshingWriteNothing)
{
    auto processor = guitest::makeProcessor();
    ParameterWatch watch (*processor);

    // A program the host loads is set without a write through the
    // parameters' listeners, with no page open.
    ASSERT_TRUE (loadProgramAndAnnounce (*processor, 0));
    watch.reset();
    ASSERT_TRUE (loadProgramAndAnnounce (*processor, 3));
    const int programChangeWrites = watch.totalWrites();
    ASSERT_EQ (programChangeWrites, 0);

    for (auto& which : allPages())
    {
        SCOPED_TRACE (which.name.toStdString());
        ASSERT_TRUE (loadProgramAndAnnounce (*processor, 0));
        watch.reset();
        {
            ShownPage shown (*processor, which);
            EXPECT_TRUE (guitest::pumpUntil ([&] { return upToDate (*shown.page, *processor); }, hangMs));
            shown.page->refreshAllControls();
            EXPECT_TRUE (guitest::pumpUntil ([&] { return upToDate (*shown.page, *processor); }, hangMs));
            EXPECT_EQ (watch.totalWrites(), 0);

            ASSERT_TRUE (loadProgramAndAnnounce (*processor, 3));
            EXPECT_TRUE (guitest::pumpUntil ([&] { return upToDate (*shown.page, *processor); }, hangMs));
            EXPECT_EQ (watch.totalWrites(), programChangeWrites);
        }
        EXPECT_EQ (watch.totalGestures(), 0);
    }
}

// Guards against a control that writes the wrong parameter or value, writes
// more than its own parameter, or leaves a host gesture open.
TEST (SectionPageBindings, OneUserGestureWritesOneValueInOneGesture)
{
    auto processor = guitest::makeProcessor();
    ParameterWatch watch (*processor);
    for (auto& which : allPages())
    {
        ShownPage shown (*processor, which);
        auto& page = *shown.page;
        for (int b = 0; b < page.getNumBindings(); ++b)
        {
            auto* control = page.getBinding (b).control;
            const int index = page.getBinding (b).parameterIndex;
            if (! control->isVisible() || dynamic_cast<kdjuce::KdLed*> (control) != nullptr)
                continue;
            SCOPED_TRACE (which.name.toStdString() + " binding " + std::to_string (b));
            guitest::pumpPending();
            watch.reset();
            float expected = 0.0f;

            if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                // Up raises a knob in either knob mode's vertical drag.
                const bool high = slider->valueToProportionOfLength (slider->getValue()) > 0.5;
                const auto centre = slider->getLocalBounds().getCentre().toFloat();
                const auto t = freshEventTime();
                sendMouse (*shown.window, *slider, centre, true, t);
                sendMouse (*shown.window, *slider, centre + juce::Point<float> (0, high ? 15.0f : -15.0f), true, t + 20);
                sendMouse (*shown.window, *slider, centre + juce::Point<float> (0, high ? 30.0f : -30.0f), true, t + 40);
                sendMouse (*shown.window, *slider, centre + juce::Point<float> (0, high ? 30.0f : -30.0f), false, t + 60);
                expected = (float) slider->getValue();
                EXPECT_GE (watch.writes (index), 1);
            }
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
            {
                const bool before = toggle->getToggleState();
                clickAt (*shown.window, *toggle);
                ASSERT_NE (toggle->getToggleState(), before);
                expected = toggle->getToggleState() ? 1.0f : 0.0f;
                EXPECT_EQ (watch.writes (index), 1);
            }
            else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            {
                const int item = (box->getSelectedItemIndex() + 1) % box->getNumItems();
                box->setSelectedItemIndex (item, juce::sendNotificationSync);
                expected = (float) item;
                EXPECT_EQ (watch.writes (index), 1);
            }
            else
            {
                ADD_FAILURE() << "unexpected control";
                continue;
            }

            EXPECT_NEAR (processor->getParameterPlainValue (index), expected, 1e-4f);
            EXPECT_EQ (watch.begins (index), 1);
            EXPECT_EQ (watch.ends (index), 1);
            EXPECT_EQ (watch.totalWrites(), watch.writes (index)) << "another parameter was written";
            EXPECT_EQ (watch.totalGestures(), 2);
        }
    }
}

// Guards against automation or a program change that does not reach the
// controls, or reaches them with a write back to the host.
TEST (SectionPageBindings, HostChangesMoveTheControlsWithoutWriteBack)
{
    auto processor = guitest::makeProcessor();
    ParameterWatch watch (*processor);
    for (auto& which : allPages())
    {
        ShownPage shown (*processor, which);
        auto& page = *shown.page;
        for (int b = 0; b < page.getNumBindings(); ++b)
        {
            SCOPED_TRACE (which.name.toStdString() + " binding " + std::to_string (b));
            const int index = page.getBinding (b).parameterIndex;
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
            ASSERT_NE (parameter, nullptr);
            guitest::pumpPending();
            watch.reset();
            parameter->setValueNotifyingHost (otherNormalisedValue (*parameter));
            const float v = processor->getParameterPlainValue (index);
            EXPECT_TRUE (guitest::pumpUntil ([&] { return (bool) shows (*page.getBinding (b).control, v); }, hangMs));
            guitest::pumpPending();
            EXPECT_EQ (watch.totalWrites(), 1);
            EXPECT_EQ (watch.totalGestures(), 0);
        }
    }
}

// Guards against automation from the host's audio thread: the page may only
// mark itself there, and must still show the value once the message thread runs.
TEST (SectionPageBindings, AutomationFromAnotherThreadReachesTheControls)
{
    auto processor = guitest::makeProcessor();
    ParameterWatch watch (*processor);
    for (auto* name : { "osc2", "filter1", "lfo", "mod34", "delay2", "routing" })
    {
        ShownPage shown (*processor, page (name));
        auto& p = *shown.page;
        guitest::pumpPending();
        watch.reset();
        std::vector<float> targets;
        for (int b = 0; b < p.getNumBindings(); ++b)
            targets.push_back (otherNormalisedValue (
                *dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[p.getBinding (b).parameterIndex])));
        std::thread host ([&] {
            for (int b = 0; b < p.getNumBindings(); ++b)
                processor->getParameters()[p.getBinding (b).parameterIndex]->setValueNotifyingHost (targets[(size_t) b]);
        });
        host.join();
        EXPECT_TRUE (guitest::pumpUntil ([&] { return allShown (p, *processor); }, hangMs)) << name;
        guitest::pumpPending();
        EXPECT_EQ (watch.totalWrites(), p.getNumBindings()) << name << ": a refresh wrote back";
    }
}
