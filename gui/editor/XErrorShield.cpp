// JUCE declares its X window system and its Xlib entry points only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/editor/XErrorShield.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

 #include <atomic>
 #include <dlfcn.h>

namespace
{
// Read by the handler, which Xlib may call on any thread that makes a request.
std::atomic<::Display*> ownDisplay { nullptr };
std::atomic<XErrorHandler> previousHandler { nullptr };

// Message thread only.
int openEditors = 0;
bool installed = false;

int handleXError (::Display* display, XErrorEvent* event)
{
    // Our connection: the failed request was a query or a focus change on a
    // window that has gone, and JUCE copes with the failed result.
    if (display != nullptr && display == ownDisplay.load())
        return 0;
    if (auto previous = previousHandler.load())
        return previous (display, event);
    return 0;
}

XErrorHandler setHandler (XErrorHandler handler)
{
    return juce::X11Symbols::getInstance()->xSetErrorHandler (handler);
}

void install()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return;

    ownDisplay = windowSystem->getDisplay();
    if (installed)
        return;
    const auto previous = setHandler (&handleXError);
    if (previous != &handleXError)
        previousHandler = previous;
    installed = true;
}

void uninstallIfUnused()
{
    if (openEditors > 0 || ! installed)
        return;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return; // JUCE is shutting down; the library's unload takes the handler out.

    // Errors of requests already sent (focus changes, the window's own
    // destruction) are delivered now, while they still come to us.
    juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);

    const auto current = setHandler (previousHandler.load());
    if (current != &handleXError)
    {
        // Someone installed a handler after ours and may pass errors on to
        // ours: leave the chain as it is.
        setHandler (current);
        return;
    }
    installed = false;
    ownDisplay = nullptr;
}

// When the plug-in's library is unloaded while the handler is still in place
// (JUCE shut down before the deferred removal ran), take it out, or Xlib would
// call into unmapped code.
struct UnloadGuard
{
    ~UnloadGuard()
    {
        if (! installed)
            return;
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            return;
        if (auto* set = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (dlsym (library, "XSetErrorHandler")))
        {
            const auto current = set (previousHandler.load());
            if (current != &handleXError)
                set (current);
        }
        dlclose (library);
    }
} unloadGuard;
} // namespace

XErrorShield::XErrorShield()
{
    ++openEditors;
    install();
}

XErrorShield::~XErrorShield()
{
    --openEditors;
    // The editor goes before its window: JUCE destroys the window, and syncs,
    // after this. Take the handler out once that is done.
    juce::MessageManager::callAsync ([] { uninstallIfUnused(); });
}

bool XErrorShield::isActive()
{
    return installed;
}

#else

XErrorShield::XErrorShield() = default;
XErrorShield::~XErrorShield() = default;
bool XErrorShield::isActive()
{
    return false;
}

#endif
