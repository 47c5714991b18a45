/*
 * Searches the hosted editor's component tree, depth first, for the XEmbedComponent, then asks the
 * X server for the first child of its host window, which is taken as the plug-in's window.
 */
#include "tools/testhost/HostedPluginWindow.h"

#include <X11/Xlib.h>

namespace
{
juce::XEmbedComponent* findEmbedding (juce::Component& c)
{
    if (auto* e = dynamic_cast<juce::XEmbedComponent*> (&c))
        return e;
    for (auto* child : c.getChildren())
        if (auto* e = findEmbedding (*child))
            return e;
    return nullptr;
}

::Window firstChildOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    // With no child the answer is 0, the same as for a failed query.
    const auto first = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree (children);
    return first;
}
} // namespace

unsigned long findPluginWindow (juce::Component& hostedEditor, void* display)
{
    auto* embedding = findEmbedding (hostedEditor);
    if (embedding == nullptr || display == nullptr)
        return 0;
    return firstChildOf (static_cast<::Display*> (display), (::Window) embedding->getHostWindowID());
}
