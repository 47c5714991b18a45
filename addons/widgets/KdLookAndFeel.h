#pragma once

#include "addons/widgets/KdTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kdjuce
{
// Makes every slider's value box an inline-editing KdLabel and draws text
// fields with rounded corners.
class KdLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KdLookAndFeel() = default;

    // Handed to every value box created from now on (host of the on-screen keyboard).
    void setKeyboardParentCallback(KdTextEditor::KeyboardParentCallback callback);

    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;

    static constexpr float cornerSize = 3.0f;

private:
    KdTextEditor::KeyboardParentCallback keyboardParentCallback;
};
} // namespace kdjuce
