#pragma once

#include "addons/widgets/OverlayFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's own in-window alert: the add-on alert with an optional check
// box under the message, whose state comes back with the answer. It covers
// its parent, answers once and then removes and deletes itself; it also goes
// away unanswered when its parent is deleted. The keyboard focus stays with
// it while it is open (OverlayFocus).
class ZalAlertComponent : public juce::Component, public juce::Button::Listener, private juce::ComponentListener
{
public:
    using Callback = std::function<void (int result, bool toggleState)>;

    // "Yes" (1) and "No" (2), translated; the other texts are shown as given.
    static ZalAlertComponent* show (juce::Component* parent, const juce::String& title, const juce::String& message,
                                    const juce::String& toggleText, Callback callback);

    // Created on the heap; it deletes itself.
    ZalAlertComponent (juce::Component* parent, const juce::String& title, const juce::String& message,
                       const juce::String& toggleText, const juce::StringArray& buttonTexts, Callback callback);
    ~ZalAlertComponent() override;

    // Answers (callback with the check box state), removes and deletes the alert.
    void finish (int result);

    int getNumButtons() const { return numButtons; }
    int getHighlightedButton() const { return highlightedButton; }
    juce::TextButton& getButton (int number) { return number == 1 ? *button1 : number == 2 ? *button2 : *button3; }
    juce::ToggleButton& getToggleButton() { return *toggleButton; }
    juce::Label& getTitleLabel() { return *titleLabel; }
    juce::Label& getMessageLabel() { return *messageLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;

private:
    void highlight();
    void componentBeingDeleted (juce::Component&) override;

    juce::Component* parentComponent;
    Callback callback;
    int numButtons = 0;
    int highlightedButton = 1;
    std::unique_ptr<juce::Label> titleLabel, messageLabel;
    std::unique_ptr<juce::TextButton> button1, button2, button3;
    std::unique_ptr<juce::ToggleButton> toggleButton;
    bool answered = false;
    kdjuce::OverlayFocus focus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalAlertComponent)
};
