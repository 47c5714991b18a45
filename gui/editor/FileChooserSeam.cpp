/*
 * Sends a file request to the installed handler or, when none is set, to an asynchronous
 * juce::FileChooser; both are given the same Result callback.
 */
#include "gui/editor/FileChooserSeam.h"

namespace zal::fileDialogs
{
namespace
{
Handler& handler()
{
    static Handler h;
    return h;
}
} // namespace

void setHandler (Handler h)
{
    handler() = std::move (h);
}

void launch (std::unique_ptr<juce::FileChooser>& holder, const Request& request, Result result)
{
    if (handler())
    {
        handler() (request, std::move (result));
        return;
    }
    // The chooser must outlive this call, so the caller's holder keeps it; the assignment destroys
    // an earlier one.
    holder = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns, true);
    const int flags = (request.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    holder->launchAsync (flags, [result = std::move (result)] (const juce::FileChooser& chooser) {
        // A cancelled dialog calls back too, with an empty File.
        if (result)
            result (chooser.getResult());
    });
}
} // namespace zal::fileDialogs
