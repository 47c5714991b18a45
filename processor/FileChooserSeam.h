#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every file dialog of the program goes through here: a desktop dialog, or,
// in tests, a handler that answers in its place.
namespace zal::fileDialogs
{
struct Request
{
    bool save = true; // false: choose a file to open
    juce::String title;
    juce::File initialFile;
    juce::String patterns;
    // What a saved file's name ends in (".zalprog"): added to a name that
    // does not end in it. Empty: the name is saved as given.
    juce::String extension;
};

// Receives the chosen file, or juce::File() when the user cancelled.
using Result = std::function<void (const juce::File&)>;
using Handler = std::function<void (const Request&, Result)>;

// Replaces the dialog (an empty handler restores the desktop's). Message thread.
void setHandler (Handler handler);

// An open dialog: deleting it closes the dialog with no answer.
class Dialog
{
public:
    virtual ~Dialog() = default;
};

// The file a player's typed text names in the folder a dialog shows: a
// name as typed ('~' is a character like any other, "a/b" a file in a
// subfolder), or a path of its own when it starts with '/'. Nothing for no text.
juce::File fileTypedIn (const juce::File& folder, const juce::String& typed);

// The file a save dialog's answer names: `chosen` when its name ends in
// `extension` (in any case), else the name with blanks and dots at its end
// dropped and `extension` added ("Lead." and "Lead " are "Lead.zalprog",
// "Lead.xml" is "Lead.xml.zalprog"). Nothing when no name is left: a
// name of blanks and dots names no file.
juce::File withExtension (const juce::File& chosen, const juce::String& extension);

// Opens the dialog without blocking; `holder` keeps it until it answers (and
// a later call replaces it). A window manager's close answers as Cancel.
// A save's answer comes with the request's extension (withExtension); one
// that names no file answers as Cancel.
void launch (std::unique_ptr<Dialog>& holder, const Request& request, Result result);
} // namespace zal::fileDialogs
