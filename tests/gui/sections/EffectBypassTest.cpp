// Effect pages and the processor's bypass flags: exactly the page's bound
// controls follow its own effect's flag, from any thread.
#include "SectionPages.h"

#include "gui/sections/FxEditorPageBase.h"

#include <thread>

using namespace sectiontest;

namespace
{
const char* const effectPages[] = { "phaser", "chorus", "delay1", "delay2", "reverb" };

// Which bound controls are enabled, page by page; other children must stay enabled.
std::map<juce::String, std::vector<bool>> enabledState (std::map<juce::String, std::unique_ptr<IphoneEditorBase>>& pages)
{
    std::map<juce::String, std::vector<bool>> state;
    for (auto& [name, p] : pages)
    {
        for (int b = 0; b < p->getNumBindings(); ++b)
            state[name].push_back (p->getBinding (b).control->isEnabled());
        for (auto* child : p->getChildren())
        {
            if (dynamic_cast<juce::Label*> (child) != nullptr)
            {
                EXPECT_TRUE (child->isEnabled()) << name << ": a caption was disabled";
            }
        }
    }
    return state;
}
} // namespace

// Guards against a page that finds the wrong effect or binds at wrong offsets.
TEST (EffectPages, FindTheirEffectByName)
{
    auto processor = guitest::makeProcessor();
    const int expectedBase[] = { 200, 206, 210, 216, 222 };
    for (int e = 0; e < 5; ++e)
    {
        auto p = page (effectPages[e]).make (processor.get(), nullptr);
        auto* fx = dynamic_cast<FxEditorPageBase*> (p.get());
        ASSERT_NE (fx, nullptr);
        EXPECT_EQ (fx->getFxParameterBase(), expectedBase[e]);
        EXPECT_EQ (fx->getEffectIndex(), e);
    }
}

// Guards against the second delay's flag disabling more or less than that
// page's own switch and knobs, or not enabling them again.
TEST (EffectPages, DelayTwoBypassDisablesExactlyItsControls)
{
    auto processor = guitest::makeProcessor();
    std::map<juce::String, std::unique_ptr<IphoneEditorBase>> pages;
    for (auto* name : effectPages)
        pages[name] = page (name).make (processor.get(), nullptr);
    pages["exciter"] = page ("exciter").make (processor.get(), nullptr);

    const auto before = enabledState (pages);
    for (auto& [name, flags] : before)
        for (bool enabled : flags)
            EXPECT_TRUE (enabled) << name;

    processor->setFxBypass (3, true);
    auto after = enabledState (pages);
    EXPECT_EQ (after["delay2"], std::vector<bool> (6, false));
    for (auto& [name, flags] : after)
    {
        if (name != "delay2")
        {
            EXPECT_EQ (flags, before.at (name)) << name;
        }
    }

    processor->setFxBypass (3, false);
    EXPECT_EQ (enabledState (pages), before);

    // Disabled controls still follow their parameters.
    processor->setFxBypass (3, true);
    auto& delay2 = *pages["delay2"];
    auto* mix = dynamic_cast<juce::Slider*> (delay2.getBinding (5).control);
    processor->getParameters()[221]->setValueNotifyingHost (0.9f);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return std::abs (mix->getValue() - 9.0) < 1e-6; }, 2000));
    processor->setFxBypass (3, false);
}

// Guards against a page built while its effect is bypassed starting enabled.
TEST (EffectPages, PageBuiltWhileBypassedStartsDisabled)
{
    auto processor = guitest::makeProcessor();
    processor->setFxBypass (4, true);
    auto reverb = page ("reverb").make (processor.get(), nullptr);
    for (int b = 0; b < reverb->getNumBindings(); ++b)
        EXPECT_FALSE (reverb->getBinding (b).control->isEnabled());
    auto chorus = page ("chorus").make (processor.get(), nullptr);
    for (int b = 0; b < chorus->getNumBindings(); ++b)
        EXPECT_TRUE (chorus->getBinding (b).control->isEnabled());
}

// Guards against a bypass change from a host thread (state restore) touching
// components off the message thread, or never reaching them.
TEST (EffectPages, BypassFromAnotherThreadIsAppliedOnTheMessageThread)
{
    auto processor = guitest::makeProcessor();
    ShownPage shown (*processor, page ("delay2"));
    auto& p = *shown.page;

    std::thread host ([&] { processor->setFxBypass (3, true); });
    host.join();
    // Nothing may have been touched on the host's thread.
    for (int b = 0; b < p.getNumBindings(); ++b)
        EXPECT_TRUE (p.getBinding (b).control->isEnabled());
    EXPECT_TRUE (guitest::pumpUntil ([&] {
        for (int b = 0; b < p.getNumBindings(); ++b)
            if (p.getBinding (b).control->isEnabled())
                return false;
        return true;
    }));

    std::thread restore ([&] { processor->setFxBypass (3, false); });
    restore.join();
    EXPECT_TRUE (guitest::pumpUntil ([&] { return p.getBinding (0).control->isEnabled(); }));
}

// Guards against the delay page's numbered title being translated or wrong.
TEST (EffectPages, DelayTitlesAreNumbered)
{
    auto processor = guitest::makeProcessor();
    for (auto* language : { "en", "ja" })
    {
        guitest::useLanguage (*processor, language);
        auto p = page ("delay2").make (processor.get(), nullptr);
        EXPECT_NE (findLabel (*p, "DELAY 2"), nullptr) << language;
    }
    guitest::useLanguage (*processor, "en");
}
