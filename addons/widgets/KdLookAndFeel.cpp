/*
 * Draws text field backgrounds and outlines and builds the text boxes that sliders ask their
 * look-and-feel for. A stored callback is copied into each new box, so set it before the sliders
 * create theirs: a later change does not reach existing boxes.
 */
#include "addons/widgets/KdLookAndFeel.h"

#include "addons/widgets/KdLabel.h"

namespace kdjuce
{
void KdLookAndFeel::setKeyboardParentCallback(KdTextEditor::KeyboardParentCallback callback)
{
    keyboardParentCallback = std::move(callback);
}

void KdLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void KdLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    const bool focused = editor.hasKeyboardFocus(true);
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, cornerSize, focused ? 2.0f : 1.0f);
}

juce::Label* KdLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The slider that asked for the box takes ownership of the returned pointer.
    auto* label = new KdLabel();
    label->setEditable(true, true);
    label->setJustificationType(juce::Justification::centred);
    // The colours are read from the slider once, here, so a slider colour changed later needs a
    // new box or its own update.
    label->setColour(juce::Label::textColourId, slider.findColour(juce::Slider::textBoxTextColourId));
    label->setColour(juce::Label::backgroundColourId, slider.findColour(juce::Slider::textBoxBackgroundColourId));
    label->setColour(juce::Label::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
    if (keyboardParentCallback)
        label->setKeyboardParentCallback(keyboardParentCallback);
    return label;
}
} // namespace kdjuce
