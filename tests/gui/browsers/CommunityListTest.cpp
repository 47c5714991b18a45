#include "BrowserTestSupport.h"

#include "gui/browsers/IphoneCommunityListComponent.h"
#include "gui/browsers/IphoneProgramList.h"
#include "gui/browsers/MacCommunityListComponent.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "tools/FakeCommunityService.h"

using namespace browsertest;

namespace
{
const juce::String ownKey = "s3cret";

juce::String md5Of (const juce::String& text)
{
    return juce::MD5 (text.toUTF8()).toHexString();
}

// Ink rows of a field's text from its top: a cut shows as rows missing.
juce::Array<int> inkRows (juce::TextEditor& field, juce::Colour background)
{
    const auto image = render (field);
    juce::Array<int> rows;
    for (int y = 2; y < image.getHeight() - 2; ++y) // inside the focused outline
    {
        int ink = 0;
        for (int x = 8; x < 200; ++x)
            if (! near (image.getPixelAt (x, y), background, 48))
                ++ink;
        if (ink > 0 || ! rows.isEmpty())
            rows.add (ink);
    }
    while (! rows.isEmpty() && rows.getLast() == 0)
        rows.removeLast();
    return rows;
}

// The field draws `text` as fully as a field tall enough for it does.
void expectWholeGlyphs (juce::TextEditor& field, const juce::String& text)
{
    const auto background = field.findColour (juce::TextEditor::backgroundColourId);
    juce::TextEditor tall;
    tall.setColour (juce::TextEditor::backgroundColourId, background);
    tall.setFont (field.getFont());
    tall.setText (text, false);
    tall.setBounds (0, 0, 256, 80);

    const auto shown = inkRows (field, background), whole = inkRows (tall, background);
    ASSERT_GT (whole.size(), 12);
    EXPECT_EQ (shown.size(), whole.size()) << "rows of text drawn";
    for (int row = 0; row < juce::jmin (shown.size(), whole.size()); ++row)
        EXPECT_NEAR (shown[row], whole[row], 2 + whole[row] / 20) << "row " << row << " of the text";
}

class CommunityList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        service.reset();
        service.setStateful (true);
        setenv ("ZAL_COMMUNITY_URL", service.baseUrl().toRawUTF8(), 1);
        processor = makeProcessor();
        resetPrograms (*processor);
        processor->setTripKey (ownKey);
        processor->setCurrentProgram (2);
        before = soundOf (*processor);

        // Bodies: two bank programs under new names, so a preview is audible in the engine's name.
        auto body = [this] (int bankIndex, const juce::String& name)
        {
            auto state = std::make_unique<juce::XmlElement> (*processor->getProgramBank()->getChildElement (bankIndex));
            state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (name);
            return state->toString();
        };
        juce::Array<juce::var> records;
        records.add (record ("u-reed", "Reed Lead", "Ann", md5Of (ownKey), "warm reed for breath", "2026-03-05T10:20:00Z", body (7, "Reed Lead")));
        records.add (record ("u-brass", "brass pad", "Bob", md5Of ("other"), "", "2025-11-30T23:00:00Z", body (9, "brass pad")));
        records.add (record ("u-flute", "Airy Flute", "Cy", "", "Reed-like flute", "2026-01-15", body (11, "Airy Flute")));
        service.seedPatches (juce::var (records));

        editor = openEditor (*processor);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        unsetenv ("ZAL_COMMUNITY_URL");
    }

    static juce::var record (const juce::String& uuid, const juce::String& name, const juce::String& author,
                             const juce::String& digest, const juce::String& comment, const juce::String& date,
                             const juce::String& body)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("programName", name);
        object->setProperty ("authorName", author);
        object->setProperty ("tripKeyMD5", digest);
        object->setProperty ("comment", comment);
        object->setProperty ("uuid", uuid);
        object->setProperty ("uploadDate", date);
        object->setProperty ("patchMD5", md5Of (body));
        object->setProperty ("body", body);
        return juce::var (object);
    }

    MacCommunityListComponent* openDesktop()
    {
        editor->showProgramList (true, false);
        auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
        if (list == nullptr)
            return nullptr;
        list->getTabs().setCurrentTabIndex (2);
        auto* page = dynamic_cast<MacCommunityListComponent*> (list->getTabs().getTabContentComponent (2));
        if (page != nullptr)
        {
            EXPECT_TRUE (pumpUntil ([page] { return page->getTable().getNumRows() == 3; }, 10000));
        }
        return page;
    }

    juce::StringArray rowNames (CommunityListBase& page)
    {
        juce::StringArray names;
        for (int i = 0; i < page.getTable().getNumRows(); ++i)
            names.add (processor->getDisplayedPatch (i).programName);
        return names;
    }

    bool closed() { return pumpUntil ([this] { return editor->getProgramList() == nullptr; }); }

    FakeCommunityService service { true };
    std::unique_ptr<ZalAudioProcessor> processor;
    std::unique_ptr<ZalAudioProcessorEditor> editor;
    SoundState before;
};
} // namespace

// Guards against wrong cell texts (author with 12 digest characters, the date
// in the local "%Y/%m/%d" form) and a delete button on other users' patches,
// including those without a digest when the user has no trip key.
TEST_F (CommunityList, CellsAndDeleteButtons)
{
    auto* page = openDesktop();
    ASSERT_NE (page, nullptr);
    auto& header = page->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 5);
    const char* titles[] = { "Name", "Author", "Comment", "Date", "" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (header.getColumnName (i + 1), titles[i]);

    const auto reed = processor->getDisplayedPatch (0);
    EXPECT_EQ (CommunityListBase::authorText (reed), "Ann (" + md5Of (ownKey).substring (0, 12) + ")");
    EXPECT_EQ (CommunityListBase::authorText (processor->getDisplayedPatch (2)), "Cy ()");
    EXPECT_EQ (CommunityListBase::dateText (reed), juce::Time::fromISO8601 ("2026-03-05T10:20:00Z").formatted ("%Y/%m/%d"));
    EXPECT_EQ (CommunityListBase::dateText (processor->getDisplayedPatch (2)).substring (0, 8), "2026/01/");

    // Cells without a component of their own hold JUCE's placeholders.
    auto deleteButtonOf = [page] (int row) { return dynamic_cast<juce::ImageButton*> (page->getTable().getCellComponent (5, row)); };
    EXPECT_NE (deleteButtonOf (0), nullptr);
    EXPECT_EQ (deleteButtonOf (1), nullptr);
    EXPECT_EQ (deleteButtonOf (2), nullptr);

    // No trip key: an empty digest matches nothing, not every empty one.
    processor->setTripKey ({});
    page->getTable().updateContent();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (deleteButtonOf (row), nullptr) << row;
    EXPECT_FALSE (CommunityListBase::isOwnPatch (processor->getDisplayedPatch (2), {}));
}

// Guards against the search ignoring case rules or blanks, "x" not showing
// everything again, and a sort that does not reorder (or reorders on column 5).
TEST_F (CommunityList, SearchAndSort)
{
    auto* page = openDesktop();
    ASSERT_NE (page, nullptr);
    page->getSearchField().setText ("  Reed ", true);
    pumpPending();
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Reed Lead", "Airy Flute" }));
    page->getSearchField().setText ("reed", true);
    pumpPending();
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Reed Lead" }));
    page->buttonClicked (&page->getClearButton());
    EXPECT_EQ (page->getSearchField().getText(), "");
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Reed Lead", "brass pad", "Airy Flute" }));

    page->sortOrderChanged (1, true);
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Airy Flute", "brass pad", "Reed Lead" }));
    page->sortOrderChanged (4, false);
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Reed Lead", "Airy Flute", "brass pad" }));
    page->sortOrderChanged (5, true);
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Reed Lead", "Airy Flute", "brass pad" }));
    pumpPending();
}

// Guards against a selected patch not being previewed after its download,
// Escape not returning to the sound from before, a commit not keeping the
// patch, and a preview arriving for a row that meanwhile holds another patch.
TEST_F (CommunityList, DownloadPreviewRevertAndCommit)
{
    // A commit of a row whose patch was never downloaded returns to the snapshot.
    auto* page = openDesktop();
    ASSERT_NE (page, nullptr);
    page->returnKeyPressed (1);
    ASSERT_TRUE (closed());
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_TRUE (soundOf (*processor) == before);

    page = openDesktop();
    page->getTable().selectRow (1);
    ASSERT_TRUE (pumpUntil ([this] { return playingName (*processor) == "brass pad"; }));
    page->keyPressed (escapeKey());
    ASSERT_TRUE (closed());
    EXPECT_TRUE (soundOf (*processor) == before);

    page = openDesktop();
    page->getTable().selectRow (0);
    ASSERT_TRUE (pumpUntil ([this] { return playingName (*processor) == "Reed Lead"; }));
    page->returnKeyPressed (0);
    ASSERT_TRUE (closed());
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_EQ (processor->getCurrentProgramName(), "Reed Lead");
    EXPECT_EQ (processor->getCurrentProgram(), 2);

    // The download is asked for row 2; before its notice arrives a sort puts
    // another patch there. The preview follows the patch, not the row.
    processor->setCurrentProgram (2);
    page = openDesktop();
    page->getTable().selectRow (2);
    page->sortOrderChanged (1, true); // Airy Flute, brass pad, Reed Lead
    ASSERT_TRUE (pumpUntil ([this] { return playingName (*processor) == "Airy Flute"; }));
    pumpPending();
    EXPECT_EQ (playingName (*processor), "Airy Flute");
    page->keyPressed (escapeKey());
    ASSERT_TRUE (closed());
}

// Guards against the delete question losing its patch when the list changes
// under it, the table not updating after a deletion, and failures not shown
// with the client's text.
TEST_F (CommunityList, DeleteOwnPatchAndErrorAlerts)
{
    auto* page = openDesktop();
    ASSERT_NE (page, nullptr);
    auto* view = editor->getMainComponent();
    auto* button = dynamic_cast<juce::Button*> (page->getTable().getCellComponent (5, 0));
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return findAlert (*view) != nullptr; }));
    EXPECT_TRUE (alertText (*view).contains ("Do you want to delete this item?"));

    // The list is re-sorted while the question is open: row 0 is another patch now.
    page->sortOrderChanged (1, true);
    ASSERT_TRUE (answerAlert (*view, 1));
    EXPECT_TRUE (alertText (*view).contains ("The patch has been successfully deleted."));
    answerAlert (*view, 1);
    EXPECT_EQ (rowNames (*page), juce::StringArray ({ "Airy Flute", "brass pad" }));
    EXPECT_EQ (service.storedPatches().size(), 2);

    // A failing delete shows the service's error and reason and keeps the list.
    service.scriptJson (R"({"match": {"method": "DELETE"}, "status": 403, "json": {"error": "Forbidden", "reason": "Not yours"}})");
    page->confirmDeletePatch (processor->getDisplayedPatch (0).uuid);
    ASSERT_TRUE (answerAlert (*view, 1));
    EXPECT_TRUE (alertText (*view).contains ("Failed to delete patch"));
    EXPECT_TRUE (alertText (*view).contains ("Forbidden: Not yours"));
    answerAlert (*view, 1);
    EXPECT_EQ (page->getTable().getNumRows(), 2);

    // A failing download shows the client's text and changes nothing.
    service.scriptJson (R"({"match": {"pathPrefix": "/files/"}, "status": 200, "body": ""})");
    const auto playing = playingName (*processor);
    page->getTable().selectRow (1);
    ASSERT_TRUE (pumpUntil ([&] { return findAlert (*view) != nullptr; }));
    EXPECT_TRUE (alertText (*view).contains ("Download Error"));
    EXPECT_TRUE (alertText (*view).contains ("Downloaded size was 0."));
    answerAlert (*view, 1);
    EXPECT_EQ (playingName (*processor), playing);
}

// Guards against the mobile list's OK and Cancel: OK keeps the previewed
// patch, Cancel returns to the sound from before.
TEST_F (CommunityList, MobileOkAndCancel)
{
    editor.reset();
    processor->setMobileEditor (true);
    editor = openEditor (*processor);
    for (bool ok : { false, true })
    {
        editor->showProgramList (true, false);
        auto* list = dynamic_cast<IphoneProgramList*> (editor->getProgramList());
        ASSERT_NE (list, nullptr);
        list->getTabs().setCurrentTabIndex (1);
        auto* page = dynamic_cast<IphoneCommunityListComponent*> (list->getTabs().getTabContentComponent (1));
        ASSERT_TRUE (pumpUntil ([page] { return page->getTable().getNumRows() == 3; }, 10000));
        page->getTable().selectRow (0);
        ASSERT_TRUE (pumpUntil ([this] { return playingName (*processor) == "Reed Lead"; }));
        page->buttonClicked (ok ? &page->getOkButton() : &page->getCancelButton());
        ASSERT_TRUE (closed());
        EXPECT_FALSE (processor->isCompareSnapshotHeld());
        EXPECT_EQ (processor->getCurrentProgramName(), ok ? juce::String ("Reed Lead") : processor->getProgramName (2));
    }
    processor->setMobileEditor (false);
}

// Guards against the mobile search field cutting off what hangs below the
// line ("g", "y", "p") or rises above it: its text must draw as fully as
// in a field tall enough for it.
TEST_F (CommunityList, MobileSearchFieldShowsWholeGlyphs)
{
    editor.reset();
    processor->setMobileEditor (true);
    editor = openEditor (*processor);
    editor->showProgramList (true, false);
    auto* list = dynamic_cast<IphoneProgramList*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    list->getTabs().setCurrentTabIndex (1);
    auto* page = dynamic_cast<IphoneCommunityListComponent*> (list->getTabs().getTabContentComponent (1));
    ASSERT_NE (page, nullptr);
    auto& field = page->getSearchField();
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (96, 8, 256, 24));
    const juce::String text ("gypsy Jq|");
    field.setText (text, false);

    expectWholeGlyphs (field, text);
    savePng (*page, "community-search-field-mobile");
    editor->showProgramList (false, false);
    processor->setMobileEditor (false);
}

// Guards against a patch being downloaded again each time its row is selected.
TEST_F (CommunityList, ASelectedPatchIsDownloadedOnce)
{
    auto* page = openDesktop();
    ASSERT_NE (page, nullptr);
    service.clearLog();
    for (int row : { 0, 1, 0 })
    {
        page->getTable().selectRow (row);
        const auto name = processor->getDisplayedPatch (row).programName;
        ASSERT_TRUE (pumpUntil ([&] { return playingName (*processor) == name; }));
    }
    int downloads = 0;
    const auto log = service.log();
    for (int i = 0; i < log.size(); ++i)
        if (log[i]["path"].toString().startsWith ("/files/"))
            ++downloads;
    EXPECT_EQ (downloads, 2);
    page->keyPressed (escapeKey());
    ASSERT_TRUE (closed());
}

// Guards against the same cut while the player types and after Return: a
// typed key scrolls the field to show the caret, which moved the text.
TEST_F (CommunityList, MobileSearchFieldKeepsWholeGlyphsWhileTyping)
{
    editor.reset();
    processor->setMobileEditor (true);
    processor->setMobileEditorSize (1);
    {
        ShownEditor shown (*processor);
        ASSERT_EQ (shown.editor->getWidth(), 568);
        shown.editor->showProgramList (true, false);
        auto* list = dynamic_cast<IphoneProgramList*> (shown.editor->getProgramList());
        ASSERT_NE (list, nullptr);
        list->getTabs().setCurrentTabIndex (1);
        auto* page = dynamic_cast<IphoneCommunityListComponent*> (list->getTabs().getTabContentComponent (1));
        ASSERT_NE (page, nullptr);
        auto& field = page->getSearchField();
        ASSERT_TRUE (shown.window->focus (field));
        const juce::String text ("gypsy Jq");
        shown.window->typeText (text);
        // The caret goes before the text, out of the columns measured.
        shown.window->press (juce::KeyPress (juce::KeyPress::homeKey));
        pumpPending();
        ASSERT_EQ (field.getText(), text);
        {
            SCOPED_TRACE ("while typing");
            expectWholeGlyphs (field, text);
        }
        savePng (render (*shown.window), "community-search-field-mobile-typing");
        shown.window->press (juce::KeyPress (juce::KeyPress::returnKey));
        pumpPending();
        {
            SCOPED_TRACE ("after Return");
            expectWholeGlyphs (field, text);
        }
        shown.editor->showProgramList (false, false);
    }
    processor->setMobileEditor (false);
}
