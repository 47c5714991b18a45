/*
 * Lets a label's text be edited in place, through an editor laid over it in the label's parent. A
 * permitted click opens the editor and hides the label; Return, Escape or a loss of focus ends in
 * hideInlineEditor, which stores or drops the text and shows the label again. The editing flag
 * marks the time between the two.
 */
#include "addons/widgets/KdLabel.h"

namespace kdjuce
{
KdLabel::KdLabel(const juce::String& componentName, const juce::String& labelText)
    : juce::Label(componentName, labelText)
{
    juce::Label::setEditable(false, false, false);
    setWantsKeyboardFocus(false);
}

KdLabel::~KdLabel()
{
    // Unhooked first, so that the editor's destruction cannot call back into a label that is
    // itself being destroyed.
    if (inlineEditor != nullptr)
    {
        inlineEditor->removeListener(this);
        inlineEditor->setFocusChangeCallback({});
    }
}

void KdLabel::setEditable(bool singleClick, bool doubleClick)
{
    editOnSingleClick = singleClick;
    editOnDoubleClick = doubleClick;
    // The base class stays non-editable, or its own editor would open on the same clicks; the two
    // flags above take over that choice.
    juce::Label::setEditable(false, false, false);
    setWantsKeyboardFocus(false);
}

void KdLabel::setKeyboardParentCallback(KdTextEditor::KeyboardParentCallback callback)
{
    keyboardParentCallback = std::move(callback);
}

bool KdLabel::canOpenEditor(const juce::MouseEvent& e) const
{
    if (! isEnabled() || e.mods.isPopupMenu() || editing)
        return false;
    // A slider whose value box is read-only keeps it read-only.
    if (auto* slider = findParentComponentOfClass<juce::Slider>())
        return slider->isTextBoxEditable();
    return true;
}

void KdLabel::mouseUp(const juce::MouseEvent& e)
{
    // The release must land inside the label and end no drag, so dragging across the label does
    // not start an edit.
    if (editOnSingleClick && contains(e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown() && canOpenEditor(e))
        showInlineEditor();
}

void KdLabel::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (editOnDoubleClick && canOpenEditor(e))
        showInlineEditor();
}

void KdLabel::paint(juce::Graphics& g)
{
    if (! editing)
        juce::Label::paint(g);
}

void KdLabel::showInlineEditor()
{
    if (editing)
        return;

    if (inlineEditor != nullptr)
        inlineEditor->removeListener(this);
    inlineEditor = std::make_unique<KdTextEditor>(juce::String());
    auto& editor = *inlineEditor;
    editor.setText(getText(), false);
    editor.setBorder(juce::BorderSize<int>(1));
    editor.addListener(this);
    editor.setFont(getFont());
    // setFont applies to text entered from now on; the text set above needs this call as well.
    editor.applyFontToAllText(getFont());
    editor.setJustification(getJustificationType());

    if (auto* slider = findParentComponentOfClass<juce::Slider>())
    {
        editor.setColour(juce::TextEditor::textColourId, slider->findColour(juce::Slider::textBoxTextColourId));
        editor.setColour(juce::TextEditor::backgroundColourId, slider->findColour(juce::Slider::textBoxBackgroundColourId));
        editor.setColour(juce::TextEditor::highlightColourId, slider->findColour(juce::Slider::textBoxHighlightColourId));
        editor.setColour(juce::TextEditor::outlineColourId, slider->findColour(juce::Slider::textBoxOutlineColourId));
        editor.setColour(juce::TextEditor::focusedOutlineColourId, slider->findColour(juce::Slider::textBoxOutlineColourId));
    }
    else
    {
        editor.setColour(juce::TextEditor::textColourId, findColour(juce::Label::textColourId));
        editor.setColour(juce::TextEditor::backgroundColourId, findColour(juce::Label::backgroundColourId));
        editor.setColour(juce::TextEditor::outlineColourId, findColour(juce::Label::outlineColourId));
        editor.setColour(juce::TextEditor::focusedOutlineColourId, findColour(juce::Label::outlineColourId));
    }

    if (keyboardParentCallback)
        editor.setKeyboardParentCallback(keyboardParentCallback);

    // Without a parent, editing stays false and the next attempt replaces this editor.
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return; // nothing to show it in

    parent->addAndMakeVisible(editor);
    // The editor is a sibling of the label, so the label's bounds are already in the right
    // coordinates.
    editor.setBounds(getBounds());
    editor.setFocusChangeCallback([this](bool gained) {
        if (! gained && inlineEditor != nullptr)
            hideInlineEditor(! inlineEditor->wasEscapePressed());
    });
    editor.grabKeyboardFocus();
    editor.selectAll();
    setVisible(false);
    // Until this is set hideInlineEditor returns at once, so focus changes during the setup cannot
    // close the editor.
    editing = true;
}

void KdLabel::hideInlineEditor(bool commit)
{
    if (! editing)
        return;

    // Read before the editor is released below; listeners hear of a changed text before this call
    // returns.
    if (commit && inlineEditor != nullptr)
        setText(inlineEditor->getText(), juce::sendNotificationSync);

    if (inlineEditor != nullptr)
    {
        // Both hooks go before the removal, because removing a focused editor takes its focus away
        // and would lead back into this method.
        inlineEditor->removeListener(this);
        inlineEditor->setFocusChangeCallback({});
        if (auto* parent = inlineEditor->getParentComponent())
            parent->removeChildComponent(inlineEditor.get());

        // This may run inside the editor's own key or focus handling:
        // delete it once that has returned.
        std::shared_ptr<KdTextEditor> closed(inlineEditor.release());
        // The queued lambda shares ownership, so the editor lives on until the message loop has
        // handled it.
        juce::MessageManager::callAsync([closed] {});
    }

    setVisible(true);
    editing = false;
}

void KdLabel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    hideInlineEditor(true);
}

void KdLabel::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // Without a commit setText is not called, and the label keeps its former text.
    hideInlineEditor(false);
}
} // namespace kdjuce
