/*
 * Builds an alert over its parent and carries a click or a key press to the callback as a button
 * number. Both kinds of input meet in closeWithResult, which answers once and then has dismiss
 * detach and delete the object, so nothing may touch a member after that call. The alert listens
 * to its parent, so that it can go too when the parent is deleted first. Button numbers count from
 * 1 throughout, in the results as in the highlight.
 */
#include "addons/widgets/KdAlertComponent.h"

namespace kdjuce
{
const juce::Colour KdAlertComponent::dimColour(0xc0000000);
const juce::Colour KdAlertComponent::panelColour(0xff323e44);
const juce::Colour KdAlertComponent::highlightedButtonColour(0xff3c69aa);
const juce::Colour KdAlertComponent::buttonColour(0xff808080);

namespace
{
std::unique_ptr<juce::Label> makeLabel(float fontHeight, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label>(juce::String(), juce::String());
    label->setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), fontHeight, juce::Font::plain));
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    return label;
}

// Shift, Ctrl or Alt makes a key not plain, so Shift+Return does not answer the alert.
bool isPlain(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}
} // namespace

void KdAlertComponent::showMessage(juce::Component* parent, const juce::String& title, const juce::String& message,
                                   AlertCallback callback)
{
    new KdAlertComponent(parent, title, message, { juce::translate("OK") }, std::move(callback));
}

void KdAlertComponent::showYesNo(juce::Component* parent, const juce::String& title, const juce::String& message,
                                 AlertCallback callback)
{
    new KdAlertComponent(parent, title, message, { juce::translate("Yes"), juce::translate("No") },
                         std::move(callback));
}

void KdAlertComponent::showYesNoCancel(juce::Component* parent, const juce::String& title,
                                       const juce::String& message, AlertCallback callback)
{
    new KdAlertComponent(parent, title, message,
                         { juce::translate("Yes"), juce::translate("No"), juce::translate("Cancel") },
                         std::move(callback));
}

KdAlertComponent::KdAlertComponent(juce::Component* parent, const juce::String& title, const juce::String& message,
                                   const juce::StringArray& buttonTexts, AlertCallback answerCallback)
    : parentComponent(parent), callback(std::move(answerCallback))
{
    titleLabel = makeLabel(20.0f, juce::Justification::centredLeft);
    messageLabel = makeLabel(15.0f, juce::Justification::topLeft);
    addAndMakeVisible(*titleLabel);
    addAndMakeVisible(*messageLabel);

    // All three buttons are created whatever the number of texts, so later loops can dereference
    // them without a null check; resized hides the surplus.
    for (auto* button : { &button1, &button2, &button3 })
    {
        *button = std::make_unique<juce::TextButton>(juce::String(), juce::String());
        (*button)->setWantsKeyboardFocus(false); // keys stay with the alert
        addAndMakeVisible(**button);
        (*button)->addListener(this);
    }

    titleLabel->setText(title, juce::dontSendNotification);
    messageLabel->setText(message, juce::dontSendNotification);

    // Every caller passes one to three texts; anything else still gets a
    // working alert, with Escape answering a button that exists.
    auto texts = buttonTexts;
    if (texts.isEmpty())
        texts.add(juce::translate("OK"));
    // Texts after the third are ignored: five texts give three buttons, and Escape then answers 3.
    numButtons = juce::jmin(texts.size(), 3);
    juce::TextButton* buttons[] = { button1.get(), button2.get(), button3.get() };
    for (int i = 0; i < numButtons; ++i)
        buttons[i]->setButtonText(texts[i]);

    highlightedButton = 1;
    applyHighlight();

    if (parentComponent == nullptr)
    {
        // Nothing to cover (an alert asked for while no editor is open).
        juce::Logger::writeToLog("Alert: " + title + ": " + message);
        // The answer waits for the message loop so that the caller can finish first; the
        // SafePointer is null if the alert has been deleted by then.
        juce::MessageManager::callAsync([self = juce::Component::SafePointer<KdAlertComponent>(this)] {
            if (self != nullptr)
                self->closeWithResult(self->numButtons);
        });
        return;
    }

    setVisible(true);
    parentComponent->addChildComponent(this);
    parentComponent->addComponentListener(this);
    // A change of size calls resized, so the labels, the buttons and numButtons have to be ready
    // before this.
    setBounds(parentComponent->getLocalBounds());
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

KdAlertComponent::~KdAlertComponent()
{
    // After dismiss the pointer is already null. The check serves an alert that is deleted
    // directly while still attached.
    if (parentComponent != nullptr)
        parentComponent->removeComponentListener(this);
    for (auto* button : { button1.get(), button2.get(), button3.get() })
        button->removeListener(this);
}

void KdAlertComponent::closeWithResult(int result)
{
    if (answered)
        return;
    // Set before the callback runs, so a callback that calls closeWithResult again is turned away
    // by the check above.
    answered = true;

    // The callback may open another alert, or even delete the parent (and so this alert).
    juce::Component::SafePointer<KdAlertComponent> self(this);
    // The local copy keeps the function alive while it runs, even if the alert and its member are
    // deleted meanwhile. An empty callback skips the call, and the alert still closes.
    if (auto answer = callback)
        answer(result);
    if (self != nullptr)
        dismiss();
}

void KdAlertComponent::dismiss()
{
    if (parentComponent != nullptr)
    {
        parentComponent->removeComponentListener(this);
        parentComponent->removeChildComponent(this);
        // Nulled so that the destructor does not unregister from the parent a second time.
        parentComponent = nullptr;
    }
    delete this;
}

void KdAlertComponent::componentBeingDeleted(juce::Component& component)
{
    // The parent goes away first: nothing may call back into it or its owner.
    if (&component == parentComponent)
    {
        // When the callback itself deletes the parent, closeWithResult is still running: it goes
        // on with its own copy of the callback and then finds its SafePointer null.
        callback = nullptr;
        answered = true;
        dismiss();
    }
}

void KdAlertComponent::applyHighlight()
{
    int number = 1;
    for (auto* button : { button1.get(), button2.get(), button3.get() })
        button->setColour(juce::TextButton::buttonColourId,
                          number++ == highlightedButton ? highlightedButtonColour : buttonColour);
    repaint();
}

void KdAlertComponent::paint(juce::Graphics& g)
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    g.fillAll(dimColour);
    g.setColour(panelColour);
    // The panel is centred: in an 800 by 480 parent it spans x 140 to 660 and y 156 to 324.
    g.fillRect(cx - 260, cy - 84, 520, 168);
}

void KdAlertComponent::resized()
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    titleLabel->setBounds(cx - 244, cy - 80, 488, 32);
    messageLabel->setBounds(cx - 244, cy - 40, 488, 80);

    const int y = cy + 48;
    // Three buttons of 120 with gaps of 24: at cx = 400 they start at 196, 340 and 484.
    button1->setBounds(cx - 204, y, 120, 24);
    button2->setBounds(cx - 60, y, 120, 24);
    button3->setBounds(cx + 84, y, 120, 24);
    button2->setVisible(numButtons >= 2);
    button3->setVisible(numButtons >= 3);

    // Fewer buttons are centred afresh: one sits on the middle, two leave a gap of 40 around it.
    if (numButtons == 1)
        button1->setTopLeftPosition(cx - 60, y);
    else if (numButtons == 2)
    {
        button1->setTopLeftPosition(cx - 140, y);
        button2->setTopLeftPosition(cx + 20, y);
    }
}

bool KdAlertComponent::keyPressed(const juce::KeyPress& key)
{
    // Returning true, for unused keys as well, tells JUCE the key is consumed, so it is not
    // offered to the covered parent.
    if (! isPlain(key))
        return true;

    const int code = key.getKeyCode();
    // Escape answers with the last button, whatever is highlighted: 3 (Cancel) for Yes/No/Cancel,
    // 2 (No) for Yes/No, 1 for a lone OK.
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
        closeWithResult(highlightedButton); // deletes this
    else if (code == juce::KeyPress::escapeKey)
        closeWithResult(numButtons);
    else if (code == juce::KeyPress::leftKey)
    {
        // Wraps at the first button: with three, repeated presses go 1, 3, 2, 1.
        highlightedButton = highlightedButton <= 1 ? numButtons : highlightedButton - 1;
        applyHighlight();
    }
    else if (code == juce::KeyPress::rightKey)
    {
        highlightedButton = highlightedButton >= numButtons ? 1 : highlightedButton + 1;
        applyHighlight();
    }
    return true;
}

void KdAlertComponent::buttonClicked(juce::Button* button)
{
    if (button == button1.get())
        closeWithResult(1);
    else if (button == button2.get())
        closeWithResult(2);
    else if (button == button3.get())
        closeWithResult(3);
}
} // namespace kdjuce
