#pragma once

#include "addons/widgets/KdTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kdjuce
{
// A label edited in place with a KdTextEditor instead of JUCE's own label
// editor. Focus loss or Return commits the typed text; Escape discards it.
class KdLabel : public juce::Label
{
public:
    KdLabel(const juce::String& componentName = {}, const juce::String& labelText = {});
    ~KdLabel() override;

    // JUCE's own label editing stays off either way.
    void setEditable(bool editOnSingleClick, bool editOnDoubleClick);
    void setKeyboardParentCallback(KdTextEditor::KeyboardParentCallback callback);

    void showInlineEditor();
    void hideInlineEditor(bool commit);
    bool isInlineEditorOpen() const { return editing; }
    KdTextEditor* getInlineEditor() const { return inlineEditor.get(); }

    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    juce::TextEditor* createEditorComponent() override { return nullptr; }
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    // The inline editor's focus callback ends the edit; JUCE's label would
    // commit here even after Escape.
    void textEditorFocusLost(juce::TextEditor&) override {}

private:
    KdTextEditor::KeyboardParentCallback keyboardParentCallback;
    std::unique_ptr<KdTextEditor> inlineEditor;
    bool editing = false;
    bool editOnSingleClick = false;
    bool editOnDoubleClick = false;

    bool canOpenEditor(const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdLabel)
};
} // namespace kdjuce
