/*
 * Steps real editors through their program browsers and saves a picture at each stop. One
 * processor serves the whole test, fed by a fake community service with three records and a user
 * folder with two programs; the row counts waited for below come from those numbers. Each language
 * pass opens a desktop editor, then a mobile one, and takes both through browsing, writing and the
 * overwrite question. Lists fill while the message loop runs, so a picture follows a wait where
 * rows arrive late.
 */
#include "BrowserTestSupport.h"

#include "gui/browsers/IphoneMiniProgramList.h"
#include "gui/browsers/IphoneProgramList.h"
#include "gui/browsers/IphoneProgramListForWrite.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "tools/FakeCommunityService.h"

using namespace browsertest;

// Pictures of every browser with the factory programs, in English and in
// Japanese, written to <build>/gui-images for a person to look at. Each also
// checks that the picture is not blank where the rows are.
namespace
{
juce::var patch (const juce::String& uuid, const juce::String& name, const juce::String& author, const juce::String& comment,
                 const juce::String& date, const juce::String& digest)
{
    // The returned var holds a counted reference to the object, so nothing has to delete it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("programName", name);
    object->setProperty ("authorName", author);
    object->setProperty ("tripKeyMD5", digest);
    object->setProperty ("comment", comment);
    object->setProperty ("uuid", uuid);
    object->setProperty ("uploadDate", date);
    object->setProperty ("body", "<ZALState/>");
    return juce::var (object);
}
} // namespace

TEST (BrowserScreenshots, EveryBrowserInBothLanguages)
{
    // Declared before the processor, so it is destroyed after it and outlives its users.
    FakeCommunityService service (true);
    ASSERT_TRUE (service.isRunning());
    juce::Array<juce::var> records;
    // The digest of the same key that is given to the processor further down, so the first record
    // matches this user and the other two do not. Change both strings together.
    const auto own = juce::MD5 (juce::String ("s3cret").toUTF8()).toHexString();
    records.add (patch ("a", "Breathy Reed", "Ann", "warm reed for slow tunes", "2026-03-05T10:20:00Z", own));
    records.add (patch ("b", "Brass Section", "Bob", "bright, needs a strong breath", "2025-11-30T23:00:00Z", "0123456789abcdef0123456789abcdef"));
    // Text outside ASCII must go through fromUTF8, as JUCE's plain char constructor expects ASCII.
    // This record puts Japanese text into the community pictures in both languages.
    records.add (patch ("c", juce::String::fromUTF8 ("尺八の風"), juce::String::fromUTF8 ("竹内"), juce::String::fromUTF8 ("息の強さで音色が変わります"), "2026-01-15T08:00:00Z", "fedcba9876543210fedcba9876543210"));
    service.seedPatches (juce::var (records));
    // Set before the processor and the browsers exist, so a lookup made while they are constructed
    // already finds the fake service.
    setenv ("ZAL_COMMUNITY_URL", service.baseUrl().toRawUTF8(), 1);

    auto processor = makeProcessor();
    resetPrograms (*processor);
    // Two programs in the user folder, named as users name them.
    auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    sounds.createDirectory();
    // Each pair is a bank index and the new name; the index also names the file, so these become
    // user3.xml and user12.xml.
    for (auto [index, name] : { std::pair { 3, "My Bamboo" }, std::pair { 12, "\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84\xe9\x87\x91\xe7\xae\xa1" } })
    {
        // A deep copy, so renaming it leaves the processor's bank as it was.
        juce::XmlElement state (*processor->getProgramBank()->getChildElement (index));
        // Needs this exact nesting, with a text node as the first child of Name: setText changes
        // text elements only.
        state.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (juce::String::fromUTF8 (name));
        state.writeTo (sounds.getChildFile ("user" + juce::String (index) + ".xml"));
    }
    processor->setTripKey ("s3cret");
    processor->setCurrentProgram (5);

    for (auto* language : { "en", "ja" })
    {
        SCOPED_TRACE (language);
        useLanguage (*processor, language);
        // Keeps the second pass from overwriting the first: browser-desktop-bank-en and
        // browser-desktop-bank-ja are separate pictures.
        const juce::String suffix = juce::String ("-") + language;

        {
            // Chosen before the editor is opened, since the editor is built during that call.
            processor->setMobileEditor (false);
            auto editor = openEditor (*processor);
            editor->showProgramList (true, false);
            auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
            ASSERT_NE (list, nullptr);
            auto image = render (*editor->getMainComponent());
            savePng (image, "browser-desktop-bank" + suffix);
            // The rectangle is x, y, width and height, so this looks for text between y 150 and
            // 450, where the rows are.
            EXPECT_TRUE (hasRowText (image, { 0, 150, 600, 300 }));

            list->getTabs().setCurrentTabIndex (1);
            // Two rows, one for each file written to the user folder above.
            ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<juce::TableListBoxModel*> (list->getTabs().getTabContentComponent (1))->getNumRows() == 2; }));
            image = render (*editor->getMainComponent());
            savePng (image, "browser-desktop-folder" + suffix);
            EXPECT_TRUE (hasRowText (image, { 0, 150, 600, 100 }));

            list->getTabs().setCurrentTabIndex (2);
            auto* community = list->getTabs().getTabContentComponent (2);
            // The three seeded records come from the service, so this wait gets an explicit limit
            // of ten seconds.
            ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<juce::TableListBoxModel*> (community)->getNumRows() == 3; }, 10000));
            // The row count can be right while messages are still queued; they are handled before
            // the picture is taken.
            pumpPending();
            image = render (*editor->getMainComponent());
            savePng (image, "browser-desktop-community" + suffix);
            EXPECT_TRUE (hasRowText (image, { 0, 200, 600, 100 }));

            // The browsing list is closed first, then shown again in its writing form.
            editor->showProgramList (false, false);
            editor->showProgramList (true, true);
            pumpPending();
            savePng (*editor->getMainComponent(), "browser-desktop-write" + suffix);
            auto* writeList = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
            // Calls the handler directly instead of sending a mouse click, so the question does
            // not depend on where the button lies.
            writeList->buttonClicked (&writeList->getOverwriteButton());
            pumpPending();
            savePng (*editor->getMainComponent(), "browser-desktop-write-question" + suffix);
            // The question has to be answered before the list is closed, or it would still be open
            // in the next step.
            EXPECT_TRUE (answerAlert (*editor->getMainComponent(), 2));
            editor->showProgramList (false, false);
        }
        {
            // The desktop editor was destroyed at the end of its block. Were it still alive, JUCE
            // would hand back that one instead of building a mobile editor.
            processor->setMobileEditor (true);
            auto editor = openEditor (*processor);
            auto* view = editor->getCurrentView();
            ASSERT_NE (view, nullptr);
            {
                // The compact view's "LIST" page, on its own.
                IphoneMiniProgramList mini (processor.get());
                savePng (mini, "browser-mobile-mini" + suffix);
            }

            editor->showProgramList (true, false);
            auto* list = dynamic_cast<IphoneProgramList*> (editor->getProgramList());
            ASSERT_NE (list, nullptr);
            pumpUntil ([] { return false; }, 300); // the layout animation
            auto image = render (*view);
            savePng (image, "browser-mobile-presets" + suffix);
            EXPECT_TRUE (hasRowText (image, { 0, 70, 300, 100 }));

            list->getTabs().setCurrentTabIndex (1);
            // The community list is the second tab here, while the desktop browser has it third,
            // after the user folder.
            ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<juce::TableListBoxModel*> (list->getTabs().getTabContentComponent (1))->getNumRows() == 3; }, 10000));
            // The condition is never true, so the loop runs for the full 200 ms and the result is
            // ignored.
            pumpUntil ([] { return false; }, 200);
            savePng (*view, "browser-mobile-community" + suffix);
            editor->showProgramList (false, false);

            // In the mobile editor the list for writing belongs to the view, so it is opened,
            // fetched and closed there and not through the editor.
            view->showProgramListForWrite (true);
            pumpPending();
            savePng (*view, "browser-mobile-write" + suffix);
            auto* write = dynamic_cast<IphoneProgramListForWrite*> (view->getProgramListForWrite());
            ASSERT_NE (write, nullptr);
            write->buttonClicked (&write->getOverwriteButton());
            pumpPending();
            savePng (*view, "browser-mobile-write-question" + suffix);
            EXPECT_TRUE (answerAlert (*view, 2));
            view->showProgramListForWrite (false);
            processor->setMobileEditor (false);
        }
    }
    // The language and the environment variable belong to the whole process, so both are put back
    // for later tests; the service's address stops being useful when this test ends.
    useLanguage (*processor, "en");
    unsetenv ("ZAL_COMMUNITY_URL");
}
