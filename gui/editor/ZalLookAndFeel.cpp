/*
 * Supplies the fonts, sizes and drawing that JUCE asks for when it lays out and paints the
 * editor's controls. The constructor registers the embedded typeface, and font builds the plain
 * fonts that buttons, menus, knobs and tabs share. Button text is measured against
 * textButtonTextRoom and shrunk until it fits, while knobs take their text from the overridable
 * getSliderValueText.
 */
#include "gui/editor/ZalLookAndFeel.h"

#include "gui/editor/GuiArtwork.h"

ZalLookAndFeel::ZalLookAndFeel()
{
    // Fonts with the default sans-serif name then resolve to the embedded face.
    if (auto typeface = zal::art::defaultTypeface())
        setDefaultSansSerifTypeface (typeface);
}

juce::Font ZalLookAndFeel::font (float height)
{
    // The default sans-serif name resolves through the default look-and-feel
    // to the embedded face. (A font made from the typeface object itself
    // drops it again on the first size change.)
    return juce::Font (height, juce::Font::plain);
}

int ZalLookAndFeel::getDefaultScrollbarWidth()
{
    return 24;
}

juce::Font ZalLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A height of 40 or more gets 28; below that the font is 60% of the height, capped at 16, so
    // 20 gives 12 and 39 gives 16.
    auto f = font (buttonHeight >= 40 ? 28.0f : juce::jmin ((float) buttonHeight * 0.6f, 16.0f));

    // A tall, narrow button (a pager's arrows) has less room across than its
    // height's font needs: JUCE would squeeze the text and then cut it to
    // "..". Take the height at which it fits instead.
    const auto text = button.getButtonText().trim();
    // Text with line breaks keeps the first choice, since the width measured below is that of a
    // single line.
    if (text.isEmpty() || text.containsAnyOf ("\r\n"))
        return f;
    // The indents shrink with the font, so the room must be measured again after each change. A
    // button 30 wide and 60 high starts at 28 with room 12; text needing 24 there drops to 14,
    // where the room has grown to 14 and the text needs about 12. Four passes bound the work.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const float room = (float) textButtonTextRoom (button, f);
        const float needed = f.getStringWidthFloat (text);
        if (room <= 0.0f || needed <= room)
            break;
        const float height = f.getHeight() * room / needed;
        if (height < minimumButtonTextHeight)
            return font (minimumButtonTextHeight);
        // Rounding down to a quarter, such as 13.9 to 13.75, never exceeds the computed height,
        // and it cannot fall below the minimum of 9.
        f = font (std::floor (height * 4.0f) / 4.0f);
    }
    return f;
}

int ZalLookAndFeel::textButtonTextRoom (const juce::TextButton& button, const juce::Font& f)
{
    // The indents LookAndFeel_V2::drawButtonText leaves on either side.
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (f.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    return button.getWidth() - leftIndent - rightIndent;
}

juce::Font ZalLookAndFeel::getPopupMenuFont()
{
    return font (30.0f);
}

juce::Component* ZalLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

juce::String ZalLookAndFeel::getSliderValueText (juce::Slider& slider)
{
    // The slider's own conversion is used, so its decimals and suffix appear in the knob.
    return slider.getTextFromValue (slider.getValue());
}

void ZalLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const int r0 = juce::jmin (width / 2, height / 2);
    const float radius = (float) r0 - 2.0f;
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool highlighted = (slider.isMouseOverOrDragging()) && enabled;

    // The cast selects the byte overload of withAlpha, where 255 is opaque and 178 about 70%; the
    // float overload expects 0 to 1.
    const auto fill = enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha ((juce::uint8) (highlighted ? 255 : 178))
                              : juce::Colour (0x80808080);

    // As r0 is whole, the ring needs at least 3, that is a width and height of 6 or more.
    if (r0 > 2.1f)
    {
        const float inner = highlighted ? 0.8f : 0.85f;
        const juce::Rectangle<float> area (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f);

        juce::Path ring;
        // The inner value is the hole's share of the radius: 0.85 leaves a band of 15%, and 0.8
        // widens it to 20% under the mouse.
        ring.addPieSegment (area, rotaryStartAngle, angle, inner);
        g.setColour (fill);
        g.fillPath (ring);

        const auto text = getSliderValueText (slider);
        g.setColour (juce::Colour (0x40000000));
        g.fillEllipse ((float) x, (float) y, (float) width, (float) height);

        const int boxWidth = slider.getTextBoxWidth();
        const int boxHeight = slider.getTextBoxHeight();
        g.setFont (font ((float) boxHeight));
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId).withAlpha ((juce::uint8) (highlighted ? 255 : 178)));
        // The text is centred on the whole slider, not on the rectangle passed in, and takes its
        // font height from the text box, so resizing that box also resizes the printed value.
        g.drawText (text, (slider.getWidth() - boxWidth) / 2, (slider.getHeight() - boxHeight) / 2, boxWidth, boxHeight,
                    juce::Justification::centred, true);

        g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId) : juce::Colour (0x80808080));
        juce::Path outline;
        outline.addPieSegment (area, rotaryStartAngle, rotaryEndAngle, inner);
        outline.closeSubPath();
        g.strokePath (outline, juce::PathStrokeType (! enabled ? 0.3f : highlighted ? 2.0f : 1.2f));
    }
    else
    {
        const float diameter = radius * 2.0f;
        juce::Path p;
        p.addEllipse (-0.4f * diameter, -0.4f * diameter, 0.8f * diameter, 0.8f * diameter);
        juce::PathStrokeType (0.1f * diameter).createStrokedPath (p, p);
        p.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), 0.2f * diameter);
        g.setColour (fill);
        // The pointer is built around the origin facing up, which is angle 0 in JUCE. Rotating
        // before translating turns it about its own centre; the reverse order would swing it
        // around the component's corner.
        g.fillPath (p, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }
}

int ZalLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    // The tabs share the bar's width equally: 600 across 4 tabs gives 150 each. A button outside a
    // bar falls back to 120.
    for (auto* c = button.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* bar = dynamic_cast<juce::TabbedButtonBar*> (c))
            return bar->getNumTabs() > 0 ? bar->getWidth() / bar->getNumTabs() : 120;
    return 120;
}

float ZalLookAndFeel::tabTextHeight (int buttonHeight)
{
    // Leaves 3 pixels of the button's height free within the limits: 20 gives 17, while 12 gives
    // 10 and 40 gives 20.
    return (float) juce::jlimit (10, 20, buttonHeight - 3);
}

void ZalLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    g.setFont (font (tabTextHeight (button.getHeight())));
    g.setColour (button.findColour (juce::TabbedButtonBar::tabTextColourId));
    auto area = button.getTextArea();
    if (area.isEmpty())
        area = button.getLocalBounds();
    area = area.reduced (4);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.0f);
}
