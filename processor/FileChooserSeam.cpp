#include "processor/FileChooserSeam.h"

namespace zal::fileDialogs
{
namespace
{
Handler& handler()
{
    static Handler h;
    return h;
}

int browserFlags (const Request& request)
{
    return (request.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
         | juce::FileBrowserComponent::canSelectFiles;
}

// The desktop's own dialog (zenity or kdialog), where there is one.
class SystemDialog : public Dialog
{
public:
    SystemDialog (const Request& request, Result result)
        : chooser (request.title, request.initialFile, request.patterns, true)
    {
        chooser.launchAsync (browserFlags (request), [result = std::move (result)] (const juce::FileChooser& c) {
            if (result)
                result (c.getResult());
        });
    }

private:
    juce::FileChooser chooser;
};

// Reads the name box of JUCE's file browser as the player typed it. JUCE
// takes a name that starts with '~' for a home folder ("~Pad" for the home
// of a user "Pad"): the chosen file, the enabled state of the dialog's
// Save or Open button and Return in the name box follow fileTypedIn instead.
// Registered before the dialog box, so it hears each change after the box.
class TypedName : private juce::FileBrowserListener
{
public:
    TypedName (juce::FileBrowserComponent& b, const juce::String& savedExtension)
        : browser (b), extension (savedExtension)
    {
        browser.addListener (this);
    }
    ~TypedName() override { browser.removeListener (this); }

    // Once the dialog box around the browser exists.
    void attach (juce::Component& content)
    {
        for (auto* child : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                nameBox = editor;
        for (auto* child : content.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == browser.getActionVerb())
                    okButton = button;
        if (nameBox != nullptr)
            nameBox->onReturnKey = [this] { returnPressed(); };
        selectionChanged();
    }

    // The file the dialog answers with.
    juce::File chosen() const
    {
        const auto file = typedFile();
        return browser.isSaveMode() && extension.isNotEmpty() ? withExtension (file, extension) : file;
    }

private:
    // What the name box names as typed: a folder to enter, or the file.
    juce::File typedFile() const
    {
        if (nameBox == nullptr || nameBox->isReadOnly())
            return browser.getSelectedFile (0);
        return fileTypedIn (browser.getRoot(), nameBox->getText());
    }

    bool isChoosable (const juce::File& file) const
    {
        if (file == juce::File() || file.isDirectory())
            return false;
        return browser.isSaveMode() || file.existsAsFile();
    }

    void selectionChanged() override
    {
        if (okButton != nullptr && nameBox != nullptr)
            okButton->setEnabled (isChoosable (chosen()));
    }

    // A folder is entered; a path with a folder in it shows that folder with
    // the name; a plain name is chosen.
    void returnPressed()
    {
        const auto file = typedFile();
        if (file.isDirectory())
        {
            browser.setRoot (file);
            nameBox->setText ({});
        }
        else if (nameBox->getText().containsChar ('/'))
        {
            browser.setRoot (file.getParentDirectory());
            nameBox->setText (file.getFileName());
        }
        else if (okButton != nullptr && isChoosable (chosen()))
            okButton->triggerClick();
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override { selectionChanged(); }
    void browserRootChanged (const juce::File&) override { selectionChanged(); }

    juce::FileBrowserComponent& browser;
    const juce::String extension;
    juce::TextEditor* nameBox = nullptr;
    juce::TextButton* okButton = nullptr;
};

// JUCE's dialog box, which on its own ignores a window manager's close.
class BoxDialog : public Dialog
{
public:
    explicit BoxDialog (const Request& request)
        : filter (request.patterns.trim().isNotEmpty() ? request.patterns : juce::String ("*"), {}, {}),
          browser (browserFlags (request), request.initialFile, &filter, nullptr),
          typed (browser, request.extension),
          box (request.title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr, typed)
    {
        if (auto* content = box.getContentComponent())
            typed.attach (*content);
    }

    ~BoxDialog() override { box.exitModalState (0); }

    // The answer goes to `result` with the dialog gone from `holder`; nothing
    // when the dialog was deleted first.
    void launch (std::unique_ptr<Dialog>& holder, Result result)
    {
        box.centreWithDefaultSize (nullptr);
        juce::Component::SafePointer<Box> open (&box);
        box.enterModalState (true, juce::ModalCallbackFunction::create ([open, &holder, result] (int answer) {
            auto* shown = open.getComponent();
            if (shown == nullptr)
                return;
            const auto chosen = answer != 0 ? shown->typed.chosen() : juce::File();
            holder.reset();
            if (result)
                result (chosen);
        }));
    }

private:
    struct Box : juce::FileChooserDialogBox
    {
        Box (const juce::String& title, const juce::String& instructions, juce::FileBrowserComponent& b, bool warn,
             juce::Colour colour, juce::Component* parent, const TypedName& t)
            : juce::FileChooserDialogBox (title, instructions, b, warn, colour, parent), typed (t)
        {
        }
        // The window manager's close (a frame's close button, Alt+F4) is the Cancel button.
        void userTriedToCloseWindow() override { exitModalState (0); }
        const TypedName& typed;
    };

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    TypedName typed;
    Box box;
};
} // namespace

juce::File withExtension (const juce::File& chosen, const juce::String& extension)
{
    const auto name = chosen.getFileName();
    if (chosen == juce::File() || name.endsWithIgnoreCase (extension))
        return chosen;
    // Blanks of the common widths: a Japanese name may end in an ideographic space.
    const auto kept = name.trimCharactersAtEnd (juce::String::fromUTF8 (" .\t\n\r\xc2\xa0\xe3\x80\x80"));
    if (kept.isEmpty())
        return {};
    // Built as text: getSiblingFile would take a leading '~' for a home folder.
    auto path = chosen.getParentDirectory().getFullPathName();
    if (! path.endsWithChar ('/'))
        path << '/';
    return juce::File (path + kept + (kept.endsWithIgnoreCase (extension) ? juce::String() : extension));
}

juce::File fileTypedIn (const juce::File& folder, const juce::String& typed)
{
    if (typed.isEmpty())
        return {};
    if (typed.startsWithChar ('/'))
        return juce::File (typed);
    // Built as text: getChildFile would take a leading '~' for a home folder.
    auto path = folder.getFullPathName();
    if (! path.endsWithChar ('/'))
        path << '/';
    return juce::File (path + typed);
}

void setHandler (Handler h)
{
    handler() = std::move (h);
}

void launch (std::unique_ptr<Dialog>& holder, const Request& request, Result answer)
{
    Result result = std::move (answer);
    if (request.save && request.extension.isNotEmpty() && result)
        result = [extension = request.extension, saved = std::move (result)] (const juce::File& chosen) {
            saved (withExtension (chosen, extension));
        };
    if (handler())
    {
        handler() (request, std::move (result));
        return;
    }
    holder.reset();
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        holder = std::make_unique<SystemDialog> (request, std::move (result));
        return;
    }
    auto dialog = std::make_unique<BoxDialog> (request);
    auto* box = dialog.get();
    holder = std::move (dialog);
    box->launch (holder, std::move (result));
}
} // namespace zal::fileDialogs
