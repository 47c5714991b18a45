// JUCE's X connection comes with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "standalone/DisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal::standalone
{
juce::String whyNoDisplay()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim();
    if (name.isEmpty())
        return "DISPLAY is not set";
    // Opens the connection every window of the program uses.
    if (auto* windowSystem = juce::XWindowSystem::getInstance(); windowSystem == nullptr || ! windowSystem->isX11Available())
        return "the display \"" + name + "\" cannot be opened";
    return {};
}
} // namespace zal::standalone
