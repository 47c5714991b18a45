#include "processor/ZalAudioProcessor.h"

#include <gtest/gtest.h>

// Guards against a shifted or misspelt name table, and against reading past
// it for numbers a settings page or a state chunk may hand in.
TEST (MidiControllerName, TableEntriesAndOutsideNumbers)
{
    const std::pair<int, const char*> cases[] {
        { 0, "00:BANK" },     { 2, "02:BREATH" },     { 3, "03" },          { 19, "19:GENERAL 4" },
        { 37, "37:PORTA T LSB" }, { 51, "51:GEN 4 LSB" }, { 74, "74:FC" },  { 83, "83:GEN 8" },
        { 95, "95:PHASER" },  { 96, "AFT TOUCH" },    { 97, "" },           { 127, "" },
        { -1, "" },           { 1 << 30, "" },
    };
    for (const auto& [number, name] : cases)
        EXPECT_STREQ (ZalAudioProcessor::getMidiControllerName (number), name) << number;
}
