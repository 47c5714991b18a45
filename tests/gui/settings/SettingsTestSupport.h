// Shared helpers of the settings page tests.
#pragma once

#include "../GuiFixture.h"
#include "addons/widgets/KdAlertComponent.h"
#include "processor/FileChooserSeam.h"
#include "gui/settings/SettingsComponentBase.h"

namespace settingstest
{
// The alert open over `parent`, or null.
inline kdjuce::KdAlertComponent* openAlert (juce::Component* parent)
{
    return parent != nullptr ? guitest::findChild<kdjuce::KdAlertComponent> (*parent) : nullptr;
}

// Every control of the page that is a direct child, with its visibility.
inline juce::StringArray visibleTexts (juce::Component& page)
{
    juce::StringArray texts;
    for (auto* c : page.getChildren())
    {
        if (! c->isVisible())
            continue;
        if (auto* b = dynamic_cast<juce::Button*> (c))
            texts.add (b->getButtonText());
        else if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && ! l->isEditable())
            texts.add (l->getText());
    }
    return texts;
}

// Answers the editor's file dialogs in the test's place while it lives.
struct FakeFileDialogs
{
    FakeFileDialogs()
    {
        zal::fileDialogs::setHandler ([this] (const zal::fileDialogs::Request& r, zal::fileDialogs::Result result) {
            requests.push_back (r);
            pending = std::move (result);
        });
    }
    ~FakeFileDialogs() { zal::fileDialogs::setHandler ({}); }

    // Answers the last dialog (juce::File() = cancelled).
    void answer (const juce::File& chosen)
    {
        auto result = std::move (pending);
        pending = {};
        ASSERT_TRUE (result != nullptr) << "no dialog is open";
        result (chosen);
    }

    std::vector<zal::fileDialogs::Request> requests;
    zal::fileDialogs::Result pending;
};

// The backup names come from this moment while it lives.
struct FixedClock
{
    explicit FixedClock (juce::Time t) { SettingsComponentBase::backupClock() = [t] { return t; }; }
    ~FixedClock() { SettingsComponentBase::backupClock() = {}; }
};
} // namespace settingstest
