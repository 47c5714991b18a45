#pragma once

#include <array>

// The settings each effect gets when a program carries none, in chain order:
// phaser, chorus, delay 1, delay 2, reverb.
namespace zal
{
extern const std::array<const char*, 5> defaultFxProgramTexts;
}
