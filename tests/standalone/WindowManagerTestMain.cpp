// The GUI tests' main, with a window manager on the private X display.
#define ZAL_GUI_TEST_WINDOW_MANAGER 1
#include "widgets/GuiTestMain.cpp"
