/*
 * Covers the parent with a dimmed panel, waits for a button or key, and reports the answer as a
 * button number from 1 with the check box state. Clicks and keys meet in finish, which detaches
 * and deletes the alert and only then calls back. The parent is held as a plain pointer, so the
 * alert also listens for its deletion. Both ways out clear that pointer, which tells the
 * destructor that nothing is left to unhook.
 */
#include "gui/editor/ZalAlertComponent.h"

#include "gui/editor/ZalLookAndFeel.h"

ZalAlertComponent* ZalAlertComponent::show (juce::Component* parent, const juce::String& title, const juce::String& message,
                                            const juce::String& toggleText, Callback callback)
{
    if (parent == nullptr)
    {
        // Nothing to cover: the question counts as declined.
        juce::Logger::writeToLog ("Alert without a window: " + title + ": " + message);
        // Posted rather than called, so on the message thread show returns before the callback
        // runs. 2 is the number of "No".
        if (callback)
            juce::MessageManager::callAsync ([callback] { callback (2, false); });
        return nullptr;
    }
    // The caller must not delete the alert after it is answered or keep the pointer: it dangles
    // once the alert has gone.
    return new ZalAlertComponent (parent, title, message, toggleText,
                                  juce::StringArray { TRANS ("Yes"), TRANS ("No") }, std::move (callback));
}

ZalAlertComponent::ZalAlertComponent (juce::Component* parent, const juce::String& title, const juce::String& message,
                                      const juce::String& toggleText, const juce::StringArray& buttonTexts, Callback cb)
    : parentComponent (parent), callback (std::move (cb))
{
    titleLabel = std::make_unique<juce::Label>();
    titleLabel->setFont (ZalLookAndFeel::font (20.0f));
    titleLabel->setJustificationType (juce::Justification::centredLeft);
    messageLabel = std::make_unique<juce::Label>();
    messageLabel->setFont (ZalLookAndFeel::font (15.0f));
    messageLabel->setJustificationType (juce::Justification::topLeft);
    for (auto* l : { titleLabel.get(), messageLabel.get() })
    {
        l->setEditable (false);
        addAndMakeVisible (*l);
    }

    button1 = std::make_unique<juce::TextButton>();
    button2 = std::make_unique<juce::TextButton>();
    button3 = std::make_unique<juce::TextButton>();
    // All three buttons exist whatever the count, so highlight and resized can use them without
    // null checks.
    for (auto* b : { button1.get(), button2.get(), button3.get() })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }
    toggleButton = std::make_unique<juce::ToggleButton>();
    addAndMakeVisible (*toggleButton);
    toggleButton->addListener (this);

    setVisible (true);
    parentComponent->addAndMakeVisible (this);
    toFront (false);
    parentComponent->addComponentListener (this);
    titleLabel->setText (title, juce::dontSendNotification);
    messageLabel->setText (message, juce::dontSendNotification);

    // Held between 1 and 3: an empty list still gives one blank button, and a fourth text is
    // dropped.
    numButtons = juce::jlimit (1, 3, buttonTexts.size());
    juce::TextButton* buttons[] = { button1.get(), button2.get(), button3.get() };
    for (int i = 0; i < 3; ++i)
    {
        buttons[i]->setButtonText (i < buttonTexts.size() ? buttonTexts[i] : juce::String());
        buttons[i]->setVisible (i < numButtons);
    }

    if (toggleText.isNotEmpty())
        toggleButton->setButtonText (toggleText);
    else
        toggleButton->setVisible (false);

    // Must follow the setting of numButtons: a change of size calls resized, which places the
    // buttons by that count, and a count of 0 would get the three-button layout.
    setBounds (0, 0, parentComponent->getWidth(), parentComponent->getHeight());
    setWantsKeyboardFocus (true);
    // JUCE expects a component to be on screen when it grabs the focus.
    if (isShowing())
        grabKeyboardFocus();

    highlightedButton = 1;
    highlight();
}

ZalAlertComponent::~ZalAlertComponent()
{
    if (parentComponent != nullptr)
        parentComponent->removeComponentListener (this);
}

void ZalAlertComponent::componentBeingDeleted (juce::Component& component)
{
    if (&component != parentComponent)
        return;
    // The parent goes first: the alert goes with it, unanswered. It leaves
    // the parent's listeners and children before it is deleted, or the
    // parent's destructor calls into the half-destroyed alert.
    answered = true;
    // Dropped without a call, so whoever asked hears nothing.
    callback = nullptr;
    parentComponent->removeComponentListener (this);
    parentComponent->removeChildComponent (this);
    parentComponent = nullptr;
    delete this;
}

void ZalAlertComponent::highlight()
{
    juce::TextButton* buttons[] = { button1.get(), button2.get(), button3.get() };
    // Button numbers start at 1 and the array at 0: with highlightedButton 2, buttons[1] gets the
    // highlight colour and the others grey.
    for (int i = 0; i < 3; ++i)
        buttons[i]->setColour (juce::TextButton::buttonColourId,
                               juce::Colour (i + 1 == highlightedButton ? 0xff3c69aa : 0xff808080));
    repaint();
}

void ZalAlertComponent::finish (int result)
{
    if (answered)
        return;
    answered = true;
    // Both values are taken into locals because the members are gone by the time the callback
    // needs them.
    const auto cb = std::move (callback);
    const bool toggled = toggleButton->getToggleState();
    if (parentComponent != nullptr)
    {
        parentComponent->removeComponentListener (this);
        parentComponent->removeChildComponent (this);
        parentComponent = nullptr;
    }
    // From here on no member may be touched. Deleting before the call means the callback finds the
    // parent already free of this alert.
    delete this;
    if (cb)
        cb (result, toggled);
}

void ZalAlertComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xc0000000));
    g.setColour (juce::Colour (0xff323e44));
    g.fillRect (getWidth() / 2 - 260, getHeight() / 2 - 84, 520, 168);
}

void ZalAlertComponent::resized()
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    titleLabel->setBounds (cx - 244, cy - 80, 488, 32);
    messageLabel->setBounds (cx - 244, cy - 40, 488, 80);
    toggleButton->setBounds (cx - 244, cy + 8, 488, 24);
    // Each row is centred on cx: two buttons span -140 to -20 and 20 to 140, three span -204 to
    // -84, -60 to 60 and 84 to 204.
    if (numButtons == 1)
        button1->setBounds (cx - 60, cy + 48, 120, 24);
    else if (numButtons == 2)
    {
        button1->setBounds (cx - 140, cy + 48, 120, 24);
        button2->setBounds (cx + 20, cy + 48, 120, 24);
    }
    else
    {
        button1->setBounds (cx - 204, cy + 48, 120, 24);
        button2->setBounds (cx - 60, cy + 48, 120, 24);
        button3->setBounds (cx + 84, cy + 48, 120, 24);
    }
}

bool ZalAlertComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    // Space or Return with Shift, Ctrl or Alt held matches no branch and does nothing. Escape
    // answers with the last button, which is "No" (2) for a Yes/No alert.
    if ((key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey) && plain)
        finish (highlightedButton);
    else if (key.getKeyCode() == juce::KeyPress::escapeKey)
        finish (numButtons);
    else if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        // Wraps round: with two buttons, left from 1 goes to 2, and right from 2 goes back to 1.
        highlightedButton = highlightedButton > 1 ? highlightedButton - 1 : numButtons;
        highlight();
    }
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        highlightedButton = highlightedButton < numButtons ? highlightedButton + 1 : 1;
        highlight();
    }
    // finish may have deleted the alert by now, so no member may be used here. Unused keys count
    // as handled too, which keeps them from the view beneath.
    return true;
}

void ZalAlertComponent::buttonClicked (juce::Button* button)
{
    // The check box reports here as well but matches no branch, so ticking it does not answer. The
    // else chain also matters: after finish no further member may be compared.
    if (button == button1.get())
        finish (1);
    else if (button == button2.get())
        finish (2);
    else if (button == button3.get())
        finish (3);
}
