#pragma once

// Keeps X errors raised on the editor's own X connection away from the host
// while an editor exists. Inside a host JUCE installs no X error handler, so
// such an error reaches the host's, and a GTK host ends the process on it;
// JUCE's focus checks can query a window that the host has just destroyed.
// Errors on every other connection go on to the handler that was in force
// before, so the host's own errors are handled as they always were. The
// handler stays until shortly after the last editor has gone (its window is
// torn down after the editor) and is then put back as it was, unless someone
// has installed a handler on top of it since. A standalone program keeps
// JUCE's own handler. Construct and destroy on the message thread.
class XErrorShield
{
public:
    XErrorShield();
    ~XErrorShield();

    XErrorShield (const XErrorShield&) = delete;
    XErrorShield& operator= (const XErrorShield&) = delete;

    // True while the handler is installed.
    static bool isActive();
};
