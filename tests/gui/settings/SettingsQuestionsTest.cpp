#include "SettingsTestSupport.h"

#include "gui/settings/MacSettingsComponent.h"

using namespace guitest;
using namespace settingstest;

namespace
{
juce::String alertText (kdjuce::KdAlertComponent& alert)
{
    juce::StringArray texts;
    for (auto* c : alert.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            texts.add (l->getText());
    return texts.joinIntoString (" / ");
}
} // namespace

// Guards against the iCloud answers storing the wrong setting or touching
// the bank the wrong way; the toggle itself stays hidden on this platform,
// so its handler is driven directly.
TEST (SettingsQuestions, IcloudAnswers)
{
    auto processor = makeProcessor (true);
    ShownEditor shown (*processor);
    shown.editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    auto* view = shown.editor->getCurrentView();
    EXPECT_FALSE (page->icloudToggle->isVisible());

    page->icloudToggle->setToggleState (false, juce::dontSendNotification);
    page->handleButtonClick (page->icloudToggle);
    EXPECT_FALSE (processor->getSaveStatusOnIcloud());
    EXPECT_EQ (openAlert (view), nullptr) << "turning it off asks nothing";

    struct Case { int answer; bool stored; };
    for (auto c : { Case { 3, false }, Case { 1, true }, Case { 2, true } })
    {
        processor->setSaveStatusOnIcloud (false);
        const auto bankFile = processor->getProgramBankFile().getLocalFile();
        bankFile.deleteFile();
        processor->getProgramBank()->getChildElement (0)->setAttribute ("mark", "in memory");
        page->icloudToggle->setToggleState (true, juce::dontSendNotification);
        page->handleButtonClick (page->icloudToggle);
        auto* alert = openAlert (view);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getNumButtons(), 3);
        EXPECT_FALSE (processor->getSaveStatusOnIcloud()) << "nothing changes before the answer";
        alert->closeWithResult (c.answer);
        EXPECT_EQ (processor->getSaveStatusOnIcloud(), c.stored) << "answer " << c.answer;
        // "Yes" writes the bank as it is; "No" reads it back from the file (here
        // gone, so the factory bank); "Cancel" touches neither.
        EXPECT_EQ (bankFile.existsAsFile(), c.answer != 3) << "answer " << c.answer;
        EXPECT_EQ (processor->getProgramBank()->getChildElement (0)->hasAttribute ("mark"), c.answer != 2)
            << "answer " << c.answer;
    }
    processor->restoreFactoryPrograms();
}

// Guards against the download button opening another page than the maker's
// downloads page, and the "?" button not explaining the trip key.
TEST (SettingsQuestions, DownloadPageAndTripHelp)
{
    auto processor = makeProcessor (true);
    ShownEditor shown (*processor);
    shown.editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);

    juce::StringArray opened;
    auto saved = ZalAudioProcessorEditor::downloadsPageLauncher();
    ZalAudioProcessorEditor::downloadsPageLauncher() = [&opened] (const juce::URL& url) { opened.add (url.toString (true)); };
    ASSERT_TRUE (page->downloadButton->isShowing());
    shown.window->click (*page->downloadButton);
    ZalAudioProcessorEditor::downloadsPageLauncher() = saved;
    EXPECT_EQ (opened, juce::StringArray (ZalAudioProcessorEditor::downloadsPage));

    shown.window->click (*page->tripHelpButton);
    auto* alert = openAlert (shown.editor->getCurrentView());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_TRUE (alertText (*alert).startsWith ("What is Trip? / It is a unique identifier")) << alertText (*alert);
    alert->closeWithResult (1);
}
