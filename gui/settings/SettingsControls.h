#pragma once

#include "gui/settings/SettingsComponentBase.h"

// Builds one control of a settings page: made, styled, added visible,
// listened to and placed, in the order the page calls these.
namespace zal::settings
{
inline juce::Label& label (juce::Component& page, std::unique_ptr<juce::Label>& slot, const juce::String& text,
                           juce::Rectangle<int> bounds, float fontHeight = 15.0f)
{
    slot = std::make_unique<juce::Label> (text, text);
    SettingsComponentBase::styleLabel (*slot, fontHeight);
    page.addAndMakeVisible (*slot);
    slot->setBounds (bounds);
    return *slot;
}

inline juce::Label& editableLabel (juce::Component& page, std::unique_ptr<juce::Label>& slot,
                                   juce::Label::Listener* listener, juce::Rectangle<int> bounds)
{
    slot = std::make_unique<juce::Label>();
    SettingsComponentBase::styleEditableLabel (*slot);
    page.addAndMakeVisible (*slot);
    slot->addListener (listener);
    slot->setBounds (bounds);
    return *slot;
}

inline juce::TextButton& button (juce::Component& page, std::unique_ptr<juce::TextButton>& slot, const juce::String& text,
                                 juce::Button::Listener* listener, juce::Rectangle<int> bounds = {})
{
    slot = std::make_unique<juce::TextButton> (text);
    SettingsComponentBase::styleTextButton (*slot);
    page.addAndMakeVisible (*slot);
    if (listener != nullptr)
        slot->addListener (listener);
    slot->setBounds (bounds);
    return *slot;
}

inline juce::TextButton& closeButton (juce::Component& page, std::unique_ptr<juce::TextButton>& slot,
                                      juce::Button::Listener* listener, juce::Rectangle<int> bounds = {})
{
    auto& b = button (page, slot, "X", listener, bounds);
    SettingsComponentBase::styleCloseButton (b);
    return b;
}

inline juce::ToggleButton& toggle (juce::Component& page, std::unique_ptr<juce::ToggleButton>& slot,
                                   const juce::String& text, juce::Button::Listener* listener, juce::Rectangle<int> bounds)
{
    slot = std::make_unique<juce::ToggleButton> (text);
    page.addAndMakeVisible (*slot);
    if (listener != nullptr)
        slot->addListener (listener);
    slot->setBounds (bounds);
    return *slot;
}

inline juce::ComboBox& comboBox (juce::Component& page, std::unique_ptr<juce::ComboBox>& slot,
                                 juce::ComboBox::Listener* listener, juce::Rectangle<int> bounds = {})
{
    slot = std::make_unique<juce::ComboBox>();
    SettingsComponentBase::styleComboBox (*slot);
    page.addAndMakeVisible (*slot);
    if (listener != nullptr)
        slot->addListener (listener);
    slot->setBounds (bounds);
    return *slot;
}

inline juce::Slider& tuningSlider (juce::Component& page, std::unique_ptr<juce::Slider>& slot,
                                   juce::Slider::Listener* listener, juce::Rectangle<int> bounds)
{
    slot = std::make_unique<juce::Slider>();
    SettingsComponentBase::styleTuningSlider (*slot);
    page.addAndMakeVisible (*slot);
    slot->addListener (listener);
    slot->setBounds (bounds);
    return *slot;
}
} // namespace zal::settings
