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

// JUCE's dialog box, which on its own ignores a window manager's close.
class BoxDialog : public Dialog
{
public:
    explicit BoxDialog (const Request& request)
        : filter (request.patterns.trim().isNotEmpty() ? request.patterns : juce::String ("*"), {}, {}),
          browser (browserFlags (request), request.initialFile, &filter, nullptr),
          box (request.title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
    {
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
            const auto chosen = answer != 0 ? shown->browser.getSelectedFile (0) : juce::File();
            holder.reset();
            if (result)
                result (chosen);
        }));
    }

private:
    struct Box : juce::FileChooserDialogBox
    {
        Box (const juce::String& title, const juce::String& instructions, juce::FileBrowserComponent& b, bool warn,
             juce::Colour colour, juce::Component* parent)
            : juce::FileChooserDialogBox (title, instructions, b, warn, colour, parent), browser (b)
        {
        }
        // The window manager's close (a frame's close button, Alt+F4) is the Cancel button.
        void userTriedToCloseWindow() override { exitModalState (0); }
        juce::FileBrowserComponent& browser;
    };

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    Box box;
};
} // namespace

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
