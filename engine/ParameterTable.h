#pragma once

#include "engine/ParameterInfo.h"

#include <string>

// The synthesizer's constant parameter table, its choice lists and the
// conversions between plain values and their text (the program XML stores
// every value as this text).
namespace ZalParameters
{
constexpr unsigned count = 200;

enum Type
{
    typeContinuous = 0,
    typeOnOff = 1,
    typeChoice = 2,
    typeCents = 3,
    typeInteger = 4
};

// Null for index >= count.
const ParameterInfo* info(unsigned index);
// The choice names of a choice row and their number; null and 0 otherwise.
const char* const* choices(unsigned index, int& choiceCount);
// Index of the row with this identifier (exact match), or -1.
int findIndex(const char* identifier);
// Limits a value to the row's range; a non-finite value gives the default.
float clamp(unsigned index, float value);
// Empty for index >= count.
std::string valueToText(unsigned index, float value);
// No clamping: the caller's setter clamps.
float textToValue(unsigned index, const char* text);
}
