#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the whole editor: JUCE's dark scheme drawn with the embedded
// typeface, larger fonts for tall buttons and menus, wide scroll bars,
// equal-width tabs and rotary knobs that print their value in the middle.
class ZalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZalLookAndFeel();

    int getDefaultScrollbarWidth() override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    // The text a knob prints; the unit variants replace it.
    virtual juce::String getSliderValueText (juce::Slider& slider);

    // Fonts of the embedded typeface (plain).
    static juce::Font font (float height);

    // The font drawTabButtonText uses for a tab of that height.
    static float tabTextHeight (int buttonHeight);

    // The width a text button's text is fitted into in that font.
    static int textButtonTextRoom (const juce::TextButton& button, const juce::Font& font);
    // Below this a button's text is left to JUCE's squeezing.
    static constexpr float minimumButtonTextHeight = 9.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalLookAndFeel)
};
