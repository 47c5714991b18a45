/*
 * Shows a plain main view with the program number, the program name and a caption, all measured in
 * twentieths of the height. The constructor lends its two labels to the base class, which fills
 * and refreshes them, and the destructor takes them back.
 */
#include "gui/editor/PlaceholderMainView.h"

#include "gui/editor/LoadingComponent.h"
#include "gui/editor/ZalLookAndFeel.h"

PlaceholderMainView::PlaceholderMainView (ZalAudioProcessor* p, const juce::String& layoutName, int width, int height)
    : MainComponentBase (p)
{
    setName (layoutName);
    const float unit = (float) height / 20.0f;
    numberLabel.setFont (ZalLookAndFeel::font (unit * 1.6f));
    nameLabel.setFont (ZalLookAndFeel::font (unit * 1.6f));
    nameLabel.setEditable (false, true);
    addAndMakeVisible (numberLabel);
    addAndMakeVisible (nameLabel);
    programNumberLabel = &numberLabel;
    programNameLabel = &nameLabel;
    // The size comes before the loading screen, which copies the view's bounds, and setUpControls
    // comes last because it fills the labels through the pointers set above.
    setSize (width, height);
    showLoadingScreenWhileLoading();
    setUpControls();
}

PlaceholderMainView::~PlaceholderMainView()
{
    // The labels are destroyed before the base class's destructor runs, so the base must not keep
    // pointers to them.
    programNumberLabel = nullptr;
    programNameLabel = nullptr;
}

void PlaceholderMainView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e262b));
    const float unit = (float) getHeight() / 20.0f;
    g.setColour (juce::Colour (0xff5c71a4));
    g.fillRect (0.0f, 0.0f, (float) getWidth(), unit * 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (ZalLookAndFeel::font (unit));
    g.drawText ("ZAL3  " + getName(), getLocalBounds().removeFromBottom ((int) (unit * 3.0f)).reduced ((int) unit, 0),
                juce::Justification::centredRight, true);
}

void PlaceholderMainView::resized()
{
    // A height of 600 gives a unit of 30: the number sits at 15, 15 and is 120 by 60.
    const int unit = getHeight() / 20;
    numberLabel.setBounds (unit / 2, unit / 2, unit * 4, unit * 2);
    nameLabel.setBounds (unit * 5, unit / 2, getWidth() - unit * 6, unit * 2);
    MainComponentBase::resized();
}
