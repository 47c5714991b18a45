#include "gui/settings/IphonePresetsSettingsComponent.h"

#include "engine/ZalProgram.h"
#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

namespace
{
void makeField (juce::Component& page, std::unique_ptr<kdjuce::KdTextEditor>& slot, const juce::String& name,
                R bounds, ZalAudioProcessor* processor)
{
    slot = std::make_unique<kdjuce::KdTextEditor> (name);
    slot->setMultiLine (false);
    slot->setReturnKeyStartsNewLine (false);
    slot->setReadOnly (false);
    slot->setScrollbarsShown (true);
    slot->setCaretVisible (true);
    slot->setPopupMenuEnabled (true);
    slot->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff404040));
    slot->setScreenKeyboardEnabled (true);
    // The keyboard spans the whole compact view, not only this tab.
    slot->setKeyboardParentCallback ([processor] { return processor->getEditorMainComponent(); });
    page.addAndMakeVisible (*slot);
    slot->setBounds (bounds);
}
} // namespace

IphonePresetsSettingsComponent::IphonePresetsSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    toggle (*this, icloud, TRANS ("Save State on iCloud"), this, R (280, 8, 248, 24));
    button (*this, restoreFactory, TRANS ("Restore Factory Presets"), this);
    button (*this, loadBackup, TRANS ("Load Backup..."), this);
    button (*this, backup, TRANS ("Backup Presets..."), this);
    label (*this, userNameCaption, TRANS ("User Name:"), R (280, 40, 88, 24));
    label (*this, tripKeyCaption, TRANS ("Trip Key:"), R (280, 72, 72, 24));
    button (*this, tripHelp, "?", this, R (528, 72, 24, 24));
    makeField (*this, userNameField, "userName", R (360, 40, 192, 24), p);
    makeField (*this, tripKeyField, "tripKey", R (344, 72, 184, 24), p);

    icloudToggle = icloud.get();
    restoreFactoryButton = restoreFactory.get();
    loadBackupButton = loadBackup.get();
    backupButton = backup.get();
    tripHelpButton = tripHelp.get();
    setUpControls();
    setSize (568, 111);

    userNameField->setText (processor->userName, false);
    // The user name is the author of the programs the player writes.
    userNameField->setInputRestrictions (ZalProgram::maxAuthorLength);
    // Stored when the field is left, not while typing.
    userNameField->setFocusChangeCallback ([this] (bool gained) {
        if (! gained)
            processor->setUserName (userNameField->getText());
    });

    if (processor->tripKey.isNotEmpty())
        tripKeyField->setText (tripKeyMask, false);
    else
        tripKeyField->clear();
    tripKeyField->setFocusChangeCallback ([this] (bool gained) { tripKeyFocusChanged (gained); });
}

IphonePresetsSettingsComponent::~IphonePresetsSettingsComponent()
{
    // Leaving the field while the page goes must not call back into it.
    userNameField->setFocusChangeCallback ({});
    tripKeyField->setFocusChangeCallback ({});
}

void IphonePresetsSettingsComponent::tripKeyFocusChanged (bool gained)
{
    if (gained)
    {
        // The user edits the real key, never the mask.
        editingTripKey = true;
        tripKeyField->setText (processor->tripKey, false);
        return;
    }
    if (! editingTripKey)
        return;
    editingTripKey = false;
    const auto typed = tripKeyField->getText();
    processor->setTripKey (typed);
    if (typed.isNotEmpty())
        tripKeyField->setText (tripKeyMask, false);
}

void IphonePresetsSettingsComponent::resized()
{
    const int x = getWidth() / 2 - 268;
    restoreFactory->setBounds (x, 72, 248, 24);
    loadBackup->setBounds (x, 40, 248, 24);
    backup->setBounds (x, 8, 248, 24);
}
