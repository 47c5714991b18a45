/*
 * Puts a red light on each tab button and switches it by tab index. The bar asks createTabButton
 * for the button of an added tab, and the light's state lives only in that button's extra
 * component, so reading and setting both reach it through indicator.
 */
#include "gui/editor/ZalFxTabbedComponent.h"

ZalFxTabbedComponent::ZalFxTabbedComponent() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtBottom)
{
}

juce::TabBarButton* ZalFxTabbedComponent::createTabButton (const juce::String& tabName, int)
{
    auto* button = new juce::TabBarButton (tabName, getTabbedButtonBar());
    auto* light = new CustomTabButton();
    light->setSize (10, 30);
    // The button owns the light from here on and deletes it with itself, so no pointer is kept
    // elsewhere.
    button->setExtraComponent (light, juce::TabBarButton::beforeText);
    return button;
}

ZalFxTabbedComponent::CustomTabButton* ZalFxTabbedComponent::indicator (int tabIndex)
{
    if (auto* button = getTabbedButtonBar().getTabButton (tabIndex))
        return dynamic_cast<CustomTabButton*> (button->getExtraComponent());
    return nullptr;
}

bool ZalFxTabbedComponent::getTabIndicator (int tabIndex)
{
    auto* light = indicator (tabIndex);
    return light != nullptr && light->on;
}

void ZalFxTabbedComponent::setTabIndicator (int tabIndex, bool on)
{
    auto* light = indicator (tabIndex);
    if (light == nullptr || light->on == on)
        return;
    light->on = on;
    light->repaint();
}

void ZalFxTabbedComponent::CustomTabButton::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (on ? 0xffff0000 : 0xff8b0000));
    g.fillRect (2, 3, getWidth() - 4, getHeight() - 6);
}
