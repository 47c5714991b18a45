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
    explicit TypedName (juce::FileBrowserComponent& b) : browser (b) { browser.addListener (this); }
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

    juce::File chosen() const
    {
        if (nameBox == nullptr || nameBox->isReadOnly())
            return browser.getSelectedFile (0);
        return fileTypedIn (browser.getRoot(), nameBox->getText());
    }

private:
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
        const auto file = chosen();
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
        else if (okButton != nullptr && isChoosable (file))
            okButton->triggerClick();
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override { selectionChanged(); }
    void browserRootChanged (const juce::File&) override { selectionChanged(); }

    juce::FileBrowserComponent& browser;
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
          typed (browser),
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

void launch (std::unique_ptr<Dialog>& holder, const Request& request, Result result)
{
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
