#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop view's pane of exciter and effect pages: tabs along the bottom,
// each with a small on/off indicator before its text.
class ZalFxTabbedComponent : public juce::TabbedComponent
{
public:
    ZalFxTabbedComponent();

    // The indicator of a tab (a valid tab index); false without one.
    bool getTabIndicator (int tabIndex);
    // Sets and repaints the indicator when its state changes.
    void setTabIndicator (int tabIndex, bool on);

    class CustomTabButton : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        bool on = false;
    };

protected:
    juce::TabBarButton* createTabButton (const juce::String& tabName, int tabIndex) override;

private:
    CustomTabButton* indicator (int tabIndex);
};
