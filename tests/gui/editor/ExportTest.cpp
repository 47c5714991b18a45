#include "../GuiFixture.h"

#include "addons/widgets/KdAlertComponent.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "gui/browsers/MacUserPresetListComponent.h"
#include "processor/FileChooserSeam.h"
#include "processor/OutsideXml.h"
#include "support/CodePointText.h"

#include <juce_cryptography/juce_cryptography.h>

#include <ctime>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace guitest;

namespace
{
// Answers the save dialog in the user's place and keeps what it was asked.
struct ScriptedDialog
{
    explicit ScriptedDialog (juce::File answerWith) : answer (answerWith)
    {
        zal::fileDialogs::setHandler ([this] (const zal::fileDialogs::Request& r, zal::fileDialogs::Result result) {
            asked = r;
            ++calls;
            result (takeSuggestion ? r.initialFile : answer);
        });
    }
    ~ScriptedDialog() { zal::fileDialogs::setHandler ({}); }

    juce::File answer;
    bool takeSuggestion = false; // answers with the file the dialog offers
    zal::fileDialogs::Request asked;
    int calls = 0;
};

juce::File exportFolder()
{
    auto f = testHome().getChildFile ("exports");
    f.createDirectory();
    return f;
}

// The folder with nothing another test (or an earlier run) left in it.
juce::File emptyExportFolder()
{
    exportFolder().deleteRecursively();
    return exportFolder();
}

bool hasAlert (juce::Component& view)
{
    return findChild<kdjuce::KdAlertComponent> (view) != nullptr;
}
} // namespace

// Guards against names that break the file name: separators and wildcards,
// empty or dots-only names that would give ".zalprog", a hidden file, a
// leading '~' (a home folder to JUCE), and control or direction-override
// characters that make a name read as another.
TEST (Export, FileNames)
{
    const struct { const char* name; const char* file; } cases[] = {
        { "Lead/Bass?No*1\\x", "Lead_Bass_No_1_x.zalprog" },
        { "Warm Sax", "Warm Sax.zalprog" },
        { "", "Untitled.zalprog" },
        { "...", "Untitled.zalprog" },
        { " . ", "Untitled.zalprog" },
        { ".hidden", "hidden.zalprog" },
        { "v1.2", "v1.2.zalprog" },
        { "夕暮れのサックス", "夕暮れのサックス.zalprog" },
        { "~Pad", "Pad.zalprog" },
        { "~", "Untitled.zalprog" },
        { "~/x", "_x.zalprog" },
        { "..", "Untitled.zalprog" },
        { "a~b", "a~b.zalprog" },
        { "\xe2\x80\xaegorp.exe", "_gorp.exe.zalprog" },
        { "\xc2\x85tab\tend", "_tab_end.zalprog" },
        // Invisible and format characters go wherever they are; blanks of
        // any width go at either end, before a leading '~' too.
        { "Lead\xe2\x80\xa8" "Bass\xe2\x80\xa9", "LeadBass.zalprog" },          // line, paragraph separators
        { "\xef\xbb\xbf~Pad", "Pad.zalprog" },                                    // byte order mark
        { "\xc2\xa0~Pad\xc2\xa0", "Pad.zalprog" },                                 // no-break spaces
        { "\xe3\x80\x80~Pad\xe3\x80\x80", "Pad.zalprog" },                         // ideographic spaces
        { "\xe2\x80\xafSax\xe2\x80\x8b", "Sax.zalprog" },                          // narrow no-break, zero-width space
        { "A\xe2\x80\x8b" "B\xe2\x80\x8d" "C\xe2\x80\x8e" "D\xe2\x80\x8f", "ABCD.zalprog" }, // zero-width, direction marks
        { "Warm\xc2\xa0Sax", "Warm\xc2\xa0Sax.zalprog" },                           // inside, a space is a space
        { "\t..", "Untitled.zalprog" },
        { "\t~Pad\r\n", "Pad.zalprog" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponentBase::programFileName (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.file)) << c.name;

    // Blanks the 200-byte cut leaves at the end go too.
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    EXPECT_EQ (MainComponentBase::programFileName (x (199) + " ~"), x (199) + ".zalprog");
    EXPECT_EQ (MainComponentBase::programFileName (x (198) + juce::String::fromUTF8 ("\xc2\xa0y")), x (198) + ".zalprog");
}

// Guards against the file not being the current program's state, the old
// file being kept, and the dialog being offered another name.
TEST (Export, WritesAndReplacesTheChosenFile)
{
    auto processor = makeProcessor();
    processor->setCurrentProgramName ("Night/Sky");
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    const auto target = emptyExportFolder().getChildFile ("existing.zalprog");
    ASSERT_TRUE (target.replaceWithText ("old content that must go"));

    ScriptedDialog dialog (target);
    view->saveProgramToFile();
    EXPECT_EQ (dialog.calls, 1);
    EXPECT_TRUE (dialog.asked.save);
    EXPECT_EQ (dialog.asked.initialFile.getFileName(), "Night_Sky.zalprog");
    EXPECT_EQ (dialog.asked.patterns, "*.zalprog");

    const auto text = target.loadFileAsString();
    EXPECT_FALSE (text.contains ("old content"));
    EXPECT_TRUE (text.contains ("\r\n")) << "CR LF line ends";
    auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->hasTagName ("ZALState"));
    auto current = processor->createProgramStateXml();
    EXPECT_EQ (ZalAudioProcessor::readPatchMD5 (*parsed), ZalAudioProcessor::computePatchMD5 (*current));
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*parsed, "Name"), "Night/Sky");
    EXPECT_FALSE (hasAlert (*view));

    // Nothing but the target is left beside it.
    EXPECT_EQ (exportFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Guards against the exported program holding character references that
// XML 1.0 forbids (a name with control characters, a surrogate or a code
// point past U+10FFFF was written as &#1;, &#55296;, &#1114112;), which a
// strict reader refuses: they are left out, the rest reads back.
TEST (Export, WritesOnlyWhatXml10CanHold)
{
    auto processor = makeProcessor();
    processor->setCurrentProgramName (codePointText ({ 'L', 1, 27, 0xd800, 0x110000, 0xfffe, 'e', 0x97f3 }));
    auto editor = openEditor (*processor);
    const auto target = emptyExportFolder().getChildFile ("strict.zalprog");
    ScriptedDialog dialog (target);
    editor->getCurrentView()->saveProgramToFile();

    const auto text = target.loadFileAsString();
    for (auto* reference : { "&#1;", "&#27;", "&#55296;", "&#1114112;", "&#65534;" })
        EXPECT_FALSE (text.contains (reference)) << reference;
    const auto read = zal::parseOutsideXml (target);
    ASSERT_NE (read.element, nullptr) << read.error;
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*read.element, "Name"), codePointText ({ 'L', 'e', 0x97f3 }));
}

// Guards against a cancelled dialog reporting an error, and a failed save
// being reported as success or damaging what was at the chosen place.
TEST (Export, CancelAndFailure)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();

    {
        ScriptedDialog cancelled ((juce::File()));
        view->saveProgramToFile();
        EXPECT_EQ (cancelled.calls, 1);
        EXPECT_FALSE (hasAlert (*view));
    }
    {
        // A folder where the file should go cannot be replaced by it.
        const auto folder = exportFolder().getChildFile ("taken.zalprog");
        ASSERT_TRUE (folder.getChildFile ("keep.txt").create().wasOk());
        ScriptedDialog failing (folder);
        view->saveProgramToFile();
        EXPECT_TRUE (hasAlert (*view));
        EXPECT_TRUE (folder.getChildFile ("keep.txt").existsAsFile());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// Guards against an export that does nothing, without a word, when its
// temporary folder cannot be made (here the temporary folder is a file).
TEST (Export, UnusableTemporaryFolderIsReported)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    EXPECT_TRUE (waitUntilViewShowsProgram (*editor));

    const auto notAFolder = testHome().getChildFile ("temporary-is-a-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto* before = std::getenv ("TMPDIR");
    const juce::String saved = before != nullptr ? before : "";
    ::setenv ("TMPDIR", notAFolder.getFullPathName().toRawUTF8(), 1);

    ScriptedDialog dialog (exportFolder().getChildFile ("never.zalprog"));
    view->saveProgramToFile();

    if (before != nullptr)
        ::setenv ("TMPDIR", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("TMPDIR");

    EXPECT_EQ (dialog.calls, 0) << "nothing to save: no dialog";
    auto* alert = findChild<kdjuce::KdAlertComponent> (*view);
    ASSERT_NE (alert, nullptr);
    EXPECT_FALSE (exportFolder().getChildFile ("never.zalprog").exists());
    savePng (*view, "export-temporary-folder-error");
}

// Guards against an export that fails when TMPDIR names a folder that is
// not there yet (a session's own temporary folder before anything made it):
// the folder is made, with its missing parents, for this user alone, and the
// export's own folder inside it goes once the file is saved.
TEST (Export, MakesAMissingTemporaryFolder)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    const auto* before = std::getenv ("TMPDIR");
    const juce::String saved = before != nullptr ? before : "";
    for (const char* missing : { "session-tmp", "not/yet/made" })
    {
        SCOPED_TRACE (missing);
        const auto base = testHome().getChildFile ("missing-temporary");
        base.deleteRecursively();
        const auto folder = base.getChildFile (missing);
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        const auto target = emptyExportFolder().getChildFile ("saved.zalprog");
        {
            ScriptedDialog dialog (target);
            view->saveProgramToFile();
            EXPECT_EQ (dialog.calls, 1);
        }
        EXPECT_FALSE (hasAlert (*view));
        EXPECT_TRUE (target.existsAsFile());
        ASSERT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the export's folder stays";
        for (auto f = folder; f != base; f = f.getParentDirectory())
        {
            struct stat info {};
            ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0777, 0700u) << f.getFullPathName();
        }
    }
    if (before != nullptr)
        ::setenv ("TMPDIR", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("TMPDIR");
}

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// TMPDIR pointed at a folder of the test's own while it lives.
struct OwnTemporaryFolder
{
    OwnTemporaryFolder() : folder (testHome().getChildFile ("own-temporary"))
    {
        folder.deleteRecursively();
        folder.createDirectory();
        if (const auto* before = std::getenv ("TMPDIR"))
            saved = before;
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~OwnTemporaryFolder()
    {
        if (saved.isNotEmpty())
            ::setenv ("TMPDIR", saved.toRawUTF8(), 1);
        else
            ::unsetenv ("TMPDIR");
        folder.deleteRecursively();
    }
    int entries() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
    juce::File folder;
    juce::String saved;
};
} // namespace

// Guards against a program saved under a name typed without the extension:
// "Plain Name" was written as is and so listed nowhere (Folder and the
// Export dialog list "*.zalprog"). The dialog's answer, as the player typed
// it, gets ".zalprog" unless it ends in it already (in any case); blanks and
// dots at its end go first; a name of blanks and dots is no name (nothing
// is written, as at Cancel); a name the extension makes too long for the
// file system fails with the message, as any such name.
TEST (Export, ATypedNameGetsTheExtension)
{
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const struct
    {
        juce::String typed;
        juce::String saved; // empty: nothing is written
        bool failureMessage;
    } cases[] = {
        { "Plain Name", "Plain Name.zalprog", false },
        { "Lead.zalprog", "Lead.zalprog", false },
        { "Lead.ZalProg", "Lead.ZalProg", false },
        { "x.xml", "x.xml.zalprog", false },
        { "v1.2", "v1.2.zalprog", false },
        { "Plain Name.", "Plain Name.zalprog", false },
        { "Plain Name . ", "Plain Name.zalprog", false },
        { "Lead.zalprog.", "Lead.zalprog", false },
        { juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c\xe3\x80\x80"), // ends in an ideographic space
          juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c.zalprog"), false },
        { "~Pad", "~Pad.zalprog", false },
        { "   ", {}, false },
        { " . ", {}, false },
        { x (247), x (247) + ".zalprog", false }, // 255 bytes
        { x (248), {}, true },
    };

    OwnTemporaryFolder temporary;
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("\"" + c.typed.substring (0, 16) + "\" (" + juce::String (c.typed.length()) + ")");
        const auto folder = emptyExportFolder();
        {
            ScriptedDialog dialog (zal::fileDialogs::fileTypedIn (folder, c.typed));
            view->saveProgramToFile();
            ASSERT_EQ (dialog.calls, 1);
        }
        const auto files = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        if (c.saved.isEmpty())
            EXPECT_EQ (files.size(), 0);
        else
        {
            ASSERT_EQ (files.size(), 1);
            EXPECT_EQ (files[0].getFileName(), c.saved);
            EXPECT_TRUE (files[0].loadFileAsString().contains ("<ZALState"));
        }
        auto* alert = findChild<kdjuce::KdAlertComponent> (*view);
        EXPECT_EQ (alert != nullptr, c.failureMessage);
        if (alert != nullptr)
            alert->dismiss();
        EXPECT_EQ (temporary.entries(), 0) << "the export's temporary folder stays";
    }
}

// Guards against file names whose cost grows faster than the name's length
// (a step per character that copies the whole name): a program name of
// 200,000 characters must not hold the message thread at Export. The bound
// (CPU time of this thread) is only against a hang; the name takes
// milliseconds.
TEST (Export, NamesOfAnyLengthMakeFileNamesInProportion)
{
    const juce::String ja = juce::String::fromUTF8 ("\xe5\xa4\x95");
    const struct
    {
        const char* what;
        juce::String name;
        juce::String file;
    } cases[] = {
        { "200,000 letters", juce::String::repeatedString ("a", 200000), juce::String::repeatedString ("a", 200) },
        { "200,000 three-byte characters, cut whole", juce::String::repeatedString (ja, 200000),
          juce::String::repeatedString (ja, 66) },
        { "200,000 leading dots and blanks", juce::String::repeatedString (". ", 100000) + "x", "x" },
        { "200,000 trailing blanks", "x" + juce::String::repeatedString (" ", 200000), "x" },
        { "200,000 separators", juce::String::repeatedString ("/", 200000), juce::String::repeatedString ("_", 200) },
    };
    for (const auto& c : cases)
    {
        const auto start = threadCpuSeconds();
        const auto file = MainComponentBase::programFileName (c.name);
        EXPECT_LT (threadCpuSeconds() - start, 1.0) << c.what;
        EXPECT_EQ (file, c.file + ".zalprog") << c.what;
    }

    // The whole Export of such a program, up to the dialog's answer.
    auto processor = makeProcessor();
    processor->setCurrentProgramName (juce::String::repeatedString ("a", 200000));
    auto editor = openEditor (*processor);
    ScriptedDialog dialog (emptyExportFolder().getChildFile ("long.zalprog"));
    const auto start = threadCpuSeconds();
    editor->getCurrentView()->saveProgramToFile();
    EXPECT_LT (threadCpuSeconds() - start, 1.0);
    EXPECT_EQ (dialog.asked.initialFile.getFileName(), juce::String::repeatedString ("a", 200) + ".zalprog");
    EXPECT_TRUE (exportFolder().getChildFile ("long.zalprog").existsAsFile());
}

// Guards against the export's temporary folder outliving its dialog: a view
// that closes (a host closing the plug-in's window, a quit) while the dialog
// is open, or a second Export over an open one, leaves nothing behind.
TEST (Export, NoTemporaryFolderOutlivesTheDialog)
{
    OwnTemporaryFolder temporary;
    std::vector<zal::fileDialogs::Result> unanswered;
    zal::fileDialogs::setHandler ([&] (const zal::fileDialogs::Request&, zal::fileDialogs::Result result) {
        unanswered.push_back (std::move (result));
    });
    {
        auto processor = makeProcessor();
        auto editor = openEditor (*processor);
        editor->getCurrentView()->saveProgramToFile();
        EXPECT_EQ (temporary.entries(), 1) << "the export wrote no temporary folder";
        editor->getCurrentView()->saveProgramToFile();
        EXPECT_EQ (temporary.entries(), 1) << "a second Export left the first one's folder";
        editor.reset();
        EXPECT_EQ (temporary.entries(), 0) << "the closed view left its export's folder";
    }
    // A dialog that answers after its view has gone touches nothing.
    for (auto& result : unanswered)
        result (juce::File());
    zal::fileDialogs::setHandler ({});
    EXPECT_EQ (temporary.entries(), 0);
}

namespace
{
// Every entry under `folder` by its relative path: a file by its content's
// digest, a link by its target (never followed), a folder as such.
std::map<juce::String, juce::String> everythingIn (const juce::File& folder)
{
    std::map<juce::String, juce::String> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        found[file.getRelativePathFrom (folder)] = file.isSymbolicLink() ? "link to " + file.getLinkedTarget().getFullPathName()
                                                 : entry.isDirectory()   ? juce::String ("folder")
                                                                         : juce::MD5 (file).toHexString();
    }
    return found;
}

// The process's working folder moved to `folder` while it lives.
struct WorkingFolder
{
    explicit WorkingFolder (const juce::File& folder) : before (juce::File::getCurrentWorkingDirectory())
    {
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }
    ~WorkingFolder() { before.setAsCurrentWorkingDirectory(); }
    juce::File before;
};
} // namespace

// Guards against a program's name becoming a path: a leading '~' made the
// temporary copy land in the working folder over the player's file of that
// name, and made the offered file a relative path whose parent is itself, so
// a save there failed and Cancel deleted that file. Whatever the name, the
// offered file lies in the working folder, answering with it writes the
// export there, Cancel writes nothing, and no other file of the working
// folder or HOME changes (the temporary folder lies in HOME here).
TEST (Export, AnyNameIsAPlainFileInTheWorkingFolder)
{
    const auto home = testHome();
    OwnTemporaryFolder temporary;
    const WorkingFolder working (home.getChildFile ("work"));
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The player's files that the names' old readings would hit.
    for (const char* mine : { "~Pad.zalprog", "~.zalprog", "~root.zalprog", "~_x.zalprog", "x.zalprog", "b.zalprog" })
        ASSERT_TRUE (juce::File (cwd.getFullPathName() + "/" + mine).replaceWithText (juce::String ("the player's own ") + mine));
    ASSERT_TRUE (home.getChildFile ("x.zalprog").replaceWithText ("the player's file in HOME"));

    const juce::String names[] = {
        "~Pad", "~", "~root", "~/x", "..", ".", "a/b", "../b", "/x",
        juce::String::repeatedString ("x", 300),
        juce::String::fromUTF8 ("bell\x07tab\tline\nend\x7f\xc2\x85"),
        juce::String::fromUTF8 ("\xd7\xa6\xd7\x9c\xd7\x99\xd7\x9c \xd7\x97\xd7\x9d"), // Hebrew, right to left
        juce::String::fromUTF8 ("\xe2\x80\xaemarg.exe"),                                 // right-to-left override
    };
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.substring (0, 40));
        processor->setCurrentProgramName (name);
        pumpPending();
        const auto before = everythingIn (home);
        {
            ScriptedDialog dialog ((juce::File()));
            dialog.takeSuggestion = true;
            view->saveProgramToFile();
            ASSERT_EQ (dialog.calls, 1);
            const auto offered = dialog.asked.initialFile;
            EXPECT_EQ (offered.getParentDirectory(), cwd) << offered.getFullPathName();
            EXPECT_LE (offered.getFileName().getNumBytesAsUTF8(), 255);
            auto expected = before;
            expected[offered.getRelativePathFrom (home)] = juce::MD5 (offered).toHexString();
            EXPECT_EQ (everythingIn (home), expected);
            EXPECT_FALSE (hasAlert (*view));
            auto written = juce::parseXML (offered);
            ASSERT_NE (written, nullptr);
            EXPECT_EQ (ZalAudioProcessor::readPatchMD5 (*written),
                       ZalAudioProcessor::computePatchMD5 (*processor->createProgramStateXml()));
            offered.deleteFile();
        }
        {
            ScriptedDialog cancelled ((juce::File()));
            view->saveProgramToFile();
            EXPECT_EQ (cancelled.calls, 1);
            EXPECT_EQ (everythingIn (home), before) << "Cancel";
        }
    }
}

// Guards against export folders piling up in the temporary folder when an
// instance ends with its dialog open and cannot clean up (killed, its X
// connection lost), and against removing what is not such a leftover: a
// running instance's folder (this one's, another process's), a link, or a
// folder whose name only looks alike.
TEST (Export, RemovesOnlyWhatEndedInstancesLeft)
{
    OwnTemporaryFolder temporary;
    const auto ended = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit (0);
        ::waitpid (child, nullptr, 0);
        return juce::String ((int) child);
    }();
    const juce::String tag = "0123456789abcdef";
    const auto make = [&] (const juce::String& name) {
        const auto folder = temporary.folder.getChildFile (name);
        EXPECT_TRUE (folder.getChildFile ("Lead.zalprog").create().wasOk());
        return folder;
    };
    const auto leftover = make ("ZAL3-export-" + ended + "-" + tag);
    const juce::File kept[] = {
        make ("ZAL3-export-" + juce::String ((int) ::getpid()) + "-" + tag), // another view of this process
        make ("ZAL3-export-1-" + tag),                                      // a process that runs
        make ("ZAL3-export-" + ended + "-" + tag + "0"),                    // not a name of ours
        make ("ZAL3-export-" + ended + "-xyz"),
        make ("ZAL3-export-" + ended),
        make ("ZAL3-other-" + ended + "-" + tag),
    };
    const auto outside = make ("outside");
    const auto link = temporary.folder.getChildFile ("ZAL3-export-" + ended + "-fedcba9876543210");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    std::vector<zal::fileDialogs::Result> unanswered;
    zal::fileDialogs::setHandler ([&] (const zal::fileDialogs::Request&, zal::fileDialogs::Result result) {
        unanswered.push_back (std::move (result));
    });
    editor->getCurrentView()->saveProgramToFile();
    zal::fileDialogs::setHandler ({});

    EXPECT_FALSE (leftover.exists()) << "an ended instance's folder stays";
    for (const auto& folder : kept)
        EXPECT_TRUE (folder.getChildFile ("Lead.zalprog").existsAsFile()) << folder.getFileName();
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (outside.getChildFile ("Lead.zalprog").existsAsFile());
    // The kept ones, the link and its target, and this export's own folder.
    EXPECT_EQ (temporary.entries(), (int) std::size (kept) + 3);
    editor.reset();
    EXPECT_EQ (temporary.entries(), (int) std::size (kept) + 2);
}

namespace
{
juce::FileChooserDialogBox* openSaveDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
            return box;
    return nullptr;
}

// The name box of the dialog's file browser (its only text field of its own).
juce::TextEditor* nameBoxOf (juce::FileChooserDialogBox& box)
{
    if (auto* browser = findChild<juce::FileBrowserComponent> (box))
        for (auto* child : browser->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
    return nullptr;
}

juce::TextButton* buttonOf (juce::FileChooserDialogBox& box, const juce::String& text)
{
    if (auto* content = box.getContentComponent())
        for (auto* child : content->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;
    return nullptr;
}
} // namespace

// Guards against a name the player types in the save dialog being taken for
// something else: JUCE reads a leading '~' as a home folder ("~Pad" as the
// home of a user "Pad", "~root" as /root, where Save was even disabled), and
// the temporary name written beside the target was 22 bytes longer than the
// name, so names of 234 to 255 bytes failed. Each name is typed into JUCE's
// own dialog key by key and saved as typed, with ".zalprog" after it, in the
// folder shown; a name that passes the file system's 255 bytes so fails with
// the message, and the export's temporary folder goes at once either way. A
// name of blanks names no file: Save stays off and Return does nothing.
TEST (Export, TypedNamesAreSavedAsTypedInTheFolderShown)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this desktop has a native file chooser";
    OwnTemporaryFolder temporary;
    const WorkingFolder working (testHome().getChildFile ("typed"));
    const auto shown = juce::File::getCurrentWorkingDirectory();
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95");
    const struct
    {
        juce::String name;
        bool saves;
    } cases[] = {
        { "~Pad", true },
        { "~Pad.zalprog", true },
        { "~root", true },
        { "~", true },
        { juce::String::repeatedString ("x", 225), true },
        { juce::String::repeatedString ("x", 226), true },
        { juce::String::repeatedString ("x", 247), true },          // 255 bytes with ".zalprog"
        { juce::String::repeatedString (ja, 82) + "x", true },      // 255 bytes with ".zalprog"
        { juce::String::repeatedString ("x", 248), false },
        { juce::String::repeatedString (ja, 86), false },           // 258 bytes
    };

    auto processor = makeProcessor();
    ShownEditor editor (*processor);
    auto* view = editor.editor->getCurrentView();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.substring (0, 12) + " (" + juce::String (c.name.getNumBytesAsUTF8()) + " bytes)");
        for (const auto& entry : juce::RangedDirectoryIterator (shown, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively();

        view->saveProgramToFile();
        juce::FileChooserDialogBox* box = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (box = openSaveDialog()) != nullptr; }));
        auto* nameBox = nameBoxOf (*box);
        auto* save = buttonOf (*box, TRANS ("Save"));
        ASSERT_NE (nameBox, nullptr);
        ASSERT_NE (save, nullptr);
        ASSERT_TRUE (pumpUntil ([&] {
            nameBox->grabKeyboardFocus();
            return nameBox->hasKeyboardFocus (false);
        }));
        nameBox->selectAll(); // the suggestion goes with the first key, as a player's typing replaces it
        auto* peer = box->getPeer();
        for (auto ch : c.name)
            peer->handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
        EXPECT_EQ (nameBox->getText(), c.name);
        EXPECT_TRUE (save->isEnabled());
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([] { return openSaveDialog() == nullptr; }));
        pumpPending();

        const auto files = shown.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        if (c.saves)
        {
            ASSERT_EQ (files.size(), 1);
            EXPECT_EQ (files[0].getFileName(), c.name.endsWith (".zalprog") ? c.name : c.name + ".zalprog");
            EXPECT_TRUE (files[0].loadFileAsString().contains ("<ZALState")) << "what was saved is the program";
            EXPECT_FALSE (hasAlert (*view));
        }
        else
        {
            EXPECT_EQ (files.size(), 0);
            EXPECT_TRUE (hasAlert (*view)) << "a failed save says so";
            if (auto* alert = findChild<kdjuce::KdAlertComponent> (*view))
                alert->buttonClicked (&alert->getButton (1));
        }
        EXPECT_EQ (temporary.entries(), 0) << "the export's temporary folder stays";
    }

    view->saveProgramToFile();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (box = openSaveDialog()) != nullptr; }));
    auto* nameBox = nameBoxOf (*box);
    ASSERT_NE (nameBox, nullptr);
    ASSERT_TRUE (pumpUntil ([&] {
        nameBox->grabKeyboardFocus();
        return nameBox->hasKeyboardFocus (false);
    }));
    nameBox->selectAll();
    for (int i = 0; i < 3; ++i)
        box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    pumpPending();
    EXPECT_EQ (nameBox->getText(), "   ");
    EXPECT_FALSE (buttonOf (*box, TRANS ("Save"))->isEnabled());
    box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPending();
    EXPECT_EQ (openSaveDialog(), box) << "Return took a name of blanks";
    buttonOf (*box, TRANS ("Cancel"))->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openSaveDialog() == nullptr; }));
    EXPECT_EQ (shown.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// Guards against the player's own case: a program exported under a plain
// name typed into the dialog ("Plain Name", in the Sounds folder) was
// listed nowhere, neither in the browser's Folder tab nor in the list of the
// next Export dialog. It and a name typed with the extension in capitals
// (kept as typed) are typed into JUCE's dialog and saved with Return; then
// the Folder tab shows both programs and the next Export dialog lists both
// files.
TEST (Export, TypedNamesAreListedInFolderAndInExport)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this desktop has a native file chooser";
    OwnTemporaryFolder temporary;
    const auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    sounds.deleteRecursively();
    const WorkingFolder working (sounds);

    auto processor = makeProcessor();
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    auto* view = editor->getCurrentView();
    for (const juce::String typed : { "Plain Name", "Lead.ZalProg" })
    {
        view->saveProgramToFile();
        juce::FileChooserDialogBox* box = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (box = openSaveDialog()) != nullptr; }));
        auto* nameBox = nameBoxOf (*box);
        ASSERT_NE (nameBox, nullptr);
        ASSERT_TRUE (pumpUntil ([&] {
            nameBox->grabKeyboardFocus();
            return nameBox->hasKeyboardFocus (false);
        }));
        nameBox->selectAll();
        for (auto ch : typed)
            box->getPeer()->handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
        box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([] { return openSaveDialog() == nullptr; }));
        pumpPending();
        EXPECT_FALSE (hasAlert (*view));
    }
    const juce::StringArray saved ("Lead.ZalProg", "Plain Name.zalprog");
    juce::StringArray onDisk;
    for (const auto& file : sounds.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        onDisk.add (file.getFileName());
    onDisk.sort (false);
    EXPECT_EQ (onDisk, saved);

    // The Folder tab.
    editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    shown.window->click (*list->getTabs().getTabbedButtonBar().getTabButton (1));
    pumpPending();
    auto* folder = dynamic_cast<MacUserPresetListComponent*> (list->getTabs().getCurrentContentComponent());
    ASSERT_NE (folder, nullptr);
    auto& table = folder->getTable();
    EXPECT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 2; })) << "the Folder tab lists the saved programs";
    editor->showProgramList (false, false);

    // The next Export dialog's list.
    view->saveProgramToFile();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (box = openSaveDialog()) != nullptr; }));
    auto* files = findChild<juce::FileListComponent> (*box);
    ASSERT_NE (files, nullptr);
    auto& contents = files->directoryContentsList;
    ASSERT_TRUE (pumpUntil ([&] { return ! contents.isStillLoading(); }));
    juce::StringArray listed;
    for (int i = 0; i < contents.getNumFiles(); ++i)
        listed.add (contents.getFile (i).getFileName());
    listed.sort (false);
    EXPECT_EQ (listed, saved);
    buttonOf (*box, TRANS ("Cancel"))->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openSaveDialog() == nullptr; }));
}
