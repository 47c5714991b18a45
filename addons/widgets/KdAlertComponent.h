#pragma once

#include "addons/widgets/OverlayFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kdjuce
{
// An in-window alert: covers its parent, darkens it and shows a panel with a
// title, a message and one to three buttons. It answers through a callback
// with the chosen button's number (1 to 3 in button order) and then removes
// and deletes itself. No modal loop: the caller returns at once.
//
// With no parent there is nothing to cover: the title and message are logged
// and the callback is answered later as Escape would answer. When the parent
// is deleted while the alert is open, the alert deletes itself unanswered.
// While it is open its keys are its own: the keyboard focus stays with it
// (OverlayFocus), whatever the window gives it to.
class KdAlertComponent : public juce::Component, public juce::Button::Listener, private juce::ComponentListener
{
public:
    using AlertCallback = std::function<void(int result)>;

    static void showMessage(juce::Component* parent, const juce::String& title, const juce::String& message,
                            AlertCallback callback = {});
    static void showYesNo(juce::Component* parent, const juce::String& title, const juce::String& message,
                          AlertCallback callback = {});
    static void showYesNoCancel(juce::Component* parent, const juce::String& title, const juce::String& message,
                                AlertCallback callback = {});

    // Created on the heap; owned by nobody (it deletes itself when answered).
    KdAlertComponent(juce::Component* parent, const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttonTexts, AlertCallback callback);
    ~KdAlertComponent() override;

    // Calls the callback (once), then removes and deletes the alert.
    void closeWithResult(int result);
    // Removes and deletes the alert without calling the callback.
    void dismiss();

    int getNumButtons() const { return numButtons; }
    int getHighlightedButton() const { return highlightedButton; }
    juce::TextButton& getButton(int number) { return number == 1 ? *button1 : number == 2 ? *button2 : *button3; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    // Swallowed like clicks: JUCE hands them on to the covered parent otherwise.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify(const juce::MouseEvent&, float) override {}
    void buttonClicked(juce::Button* button) override;

    static const juce::Colour dimColour, panelColour, highlightedButtonColour, buttonColour;

private:
    juce::Component* parentComponent;
    AlertCallback callback;
    int numButtons = 1;
    int highlightedButton = 1;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> messageLabel;
    std::unique_ptr<juce::TextButton> button1, button2, button3;
    bool answered = false;
    OverlayFocus focus { *this };

    void applyHighlight();
    void componentBeingDeleted(juce::Component& component) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdAlertComponent)
};
} // namespace kdjuce
