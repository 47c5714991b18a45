/*
 * Checks the 200-row parameter table and the text and clamp functions that work from it, all
 * called on the ZalCore class itself, so no engine is built and the tests can run in any order.
 * One group compares chosen rows with literal copies, then walks the whole table for rules that
 * hold between rows and their choice lists. The other feeds single values and texts through the
 * conversions in each direction and through the clamp. The expected values are literals, so an
 * intended change to a row or a list must be made here too.
 */
#include "engine/ZalCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{
// Member order matters, because the rows below are filled by position.
struct RowCase
{
    unsigned index;
    const char* identifier;
    const char* displayName;
    const char* unit;
    // The value decides how a parameter is written as text, as the cases further down show: 1
    // gives On or Off, 2 a name from a choice list, 4 a whole number, 0 and 3 two decimals.
    int type;
    // Integer literals such as 0 or -36 are accepted for these floats inside braces because they
    // are constants that a float holds exactly.
    float minimum, maximum, defaultValue, step;
};

// One row from every family and every irregular row of the table.
const RowCase rowCases[] = {
    { 0, "Osc1Sync", "OSC 1 Sync", "", 1, 0, 1, 0, 1 },
    { 11, "Osc2Tune", "OSC 2 Tune", "Cents", 3, -50, 50, 5, 1 },
    { 28, "Osc4Semi", "OSC 4 Semi", "Semitones", 4, -36, 36, 0, 1 },
    { 32, "Osc4NoiseLevel", "OSC 4 Noise Level", "", 0, 0, 10, 0, 0.1f },
    { 33, "Osc4NoiseLoFi", "OSC 4 Noise Lo-Fi", "%", 0, 0, 10, 0, 0.1f },
    { 24, "Osc3PwmWidth", "OSC 3 PWM Width", "%", 0, 0, 10, 5, 0.1f },
    { 16, "Osc2Output1", "OSC 2 Output 1", "", 1, 0, 1, 1, 1 },
    { 37, "Filter1Frequency", "Filter 1 Cutoff", "", 0, 0, 10, 1.7f, 0.1f },
    { 42, "Filter2Frequency", "Filter 2 Cutoff", "", 0, 0, 10, 10, 0.1f },
    { 45, "Filter2Breath", "Filter 2 Breath", "", 0, -10, 10, 0, 0.1f },
    { 46, "FilterConnection", "Filter Connection", "", 2, 0, 2, 0, 1 },
    { 48, "Filter3Stage", "Filter 3 Stage", "", 4, 2, 24, 22, 1 },
    { 55, "Amp2Breath", "AMP 2 Breath", "", 0, 0, 10, 10, 0.1f },
    { 56, "Eg1Attack", "EG 1 Attack", "", 0, 0, 10, 2.6f, 0.1f },
    { 70, "Eg3Retrigger", "EG 3 Retrigger", "", 1, 0, 1, 0, 0.1f },
    { 78, "Lfo1BPMSync", "LFO 1 BPM Sync", "", 1, 0, 1, 0, 1 },
    { 82, "Lfo2BpmSync", "LFO 2 BPM Sync", "", 1, 0, 1, 0, 1 },
    { 84, "Mod1Source1", "MOD 1 Source 1", "", 2, 0, 55, 12, 1 },
    { 86, "Mod1Destination", "MOD 1 Destination", "", 2, 0, 44, 3, 1 },
    { 87, "Mod1Depth", "MOD 1 Depth", "", 0, -10, 10, 1, 0.1f },
    { 115, "Mod8Depth", "MOD 8 Depth", "", 0, -10, 10, 0, 0.1f },
    { 116, "Transpose", "Transpose", "Seminotes", 4, -24, 24, 0, 1 },
    { 117, "PitchBendRange", "Pitch Bend Range", "Seminotes", 0, 0, 24, 2, 0.5f },
    { 126, "EnhancerDelayR", "Enhancer Delay R", "ms", 0, 0, 50, 20, 0.1f },
    { 129, "MasterLevel", "Master Level", "", 0, 0, 10, 10, 0.1f },
    { 133, "Osc4Waveform2", "OSC 4 Waveform 2", "", 2, 0, 61, 3, 1 },
    { 137, "Osc4Waveform3", "OSC 4 Waveform 3", "", 0, 0, 1, 0, 1 },
    { 139, "Lfo2Beat", "LFO 2 Beat", "", 2, 0, 22, 8, 1 },
    { 140, "Dummy140", "dummy 140", "", 0, 0, 10, 0, 0.1f },
    { 141, "GateOpenSmoothTime", "Gate Open Smooth Time", "", 0, 0.1f, 1000, 2, 1 },
    { 144, "BreathSmoothTime", "Breath Smooth Time", "", 0, 0, 25, 12, 1 },
    { 149, "Amp2BreathSubMod", "Amp 2 Breath Sub Mod", "", 2, 0, 4, 0, 1 },
    { 150, "GlideMinimumSpeed", "Glide Minimum Speed", "", 0, 0, 10, 0, 0.1f },
    { 151, "Dummy151", "dummy 151", "", 0, 0, 10, 0, 0.1f },
    { 199, "Dummy199", "dummy 199", "", 0, 0, 10, 0, 0.1f },
};
}

// Guards against a row drifting from the table: the index is the parameter's
// identity in hosts, programs and XML.
TEST(ParameterTable, RowsMatchTheTable)
{
    for (const RowCase& c : rowCases)
    {
        // Adds the identifier to any failure in this pass of the loop, since the checks below
        // carry no message of their own.
        SCOPED_TRACE(c.identifier);
        const ParameterInfo* row = ZalCore::getParameterInfo(c.index);
        // Must stop the test on null, because the lines below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->identifier, c.identifier);
        EXPECT_STREQ(row->displayName, c.displayName);
        EXPECT_STREQ(row->unit, c.unit);
        EXPECT_EQ(row->type, c.type);
        EXPECT_FLOAT_EQ(row->minimum, c.minimum);
        EXPECT_FLOAT_EQ(row->maximum, c.maximum);
        EXPECT_FLOAT_EQ(row->defaultValue, c.defaultValue);
        EXPECT_FLOAT_EQ(row->step, c.step);
    }
}

// Guards against duplicate identifiers (a program XML element would then set
// the wrong parameter) and defaults outside their own ranges.
TEST(ParameterTable, AllRowsAreUniqueAndConsistent)
{
    EXPECT_EQ(ZalCore::getNumParameters(), 200);
    // Valid indices run from 0 to 199, so 200 is the first one past the end.
    EXPECT_EQ(ZalCore::getParameterInfo(200), nullptr);
    std::set<std::string> identifiers;
    for (unsigned i = 0; i < 200; ++i)
    {
        const ParameterInfo* row = ZalCore::getParameterInfo(i);
        ASSERT_NE(row, nullptr) << i;
        // The set holds std::string, so two rows clash when their characters match, even if the
        // literals lie at different addresses; insert then returns false in second.
        EXPECT_TRUE(identifiers.insert(row->identifier).second) << row->identifier;
        EXPECT_LE(row->minimum, row->defaultValue) << row->identifier;
        EXPECT_GE(row->maximum, row->defaultValue) << row->identifier;
        int count = 0;
        const char* const* choices = ZalCore::getParameterChoices(i, count);
        if (row->type == 2)
        {
            ASSERT_NE(choices, nullptr) << row->identifier;
            // Choice values are positions counted from zero, so the maximum is the last position:
            // row 46 has maximum 2 and three entries.
            EXPECT_EQ(count, static_cast<int>(row->maximum) + 1) << row->identifier;
        }
        else
        {
            EXPECT_EQ(choices, nullptr) << row->identifier;
            EXPECT_EQ(count, 0) << row->identifier;
        }
    }
}

// Guards against choice lists in the wrong order or of the wrong length.
TEST(ParameterTable, ChoiceListsHaveTheirEntries)
{
    struct Case { unsigned index; int count; int position; const char* text; };
    // All cases but the last look at the final entry, where a missing or extra name earlier in the
    // list would show as a shift; index 131 looks inside its list instead.
    const Case cases[] = {
        { 36, 4, 3, "BPF12" }, { 46, 3, 2, "Parallel 2" }, { 80, 3, 2, "SQU" }, { 119, 2, 1, "Rate" },
        { 146, 5, 4, "BRxEG4" }, { 138, 23, 22, "1/128" }, { 85, 56, 55, "OSC 4 Noise (+-)" },
        { 114, 45, 44, "Enhancer Mix" }, { 130, 62, 61, "LC_TC_MH_T8" }, { 131, 62, 5, "ASax" },
    };
    for (const Case& c : cases)
    {
        int count = 0;
        const char* const* list = ZalCore::getParameterChoices(c.index, count);
        ASSERT_NE(list, nullptr) << c.index;
        EXPECT_EQ(count, c.count) << c.index;
        EXPECT_STREQ(list[c.position], c.text) << c.index;
    }
    // Starting from -1 proves that the call itself writes 0 when the index has no list.
    int count = -1;
    EXPECT_EQ(ZalCore::getParameterChoices(250, count), nullptr);
    EXPECT_EQ(count, 0);
}

// Guards against the value text that programs store changing form.
TEST(ParameterText, ValueToText)
{
    struct Case { unsigned index; float value; const char* text; };
    // A switch turns on at 0.5. Choices and whole numbers drop the fraction towards zero, so 2.9
    // picks entry 2 and -3.9 gives -3. A choice value outside its list, such as 62 for 62 entries,
    // falls back to two decimals. Nothing is clamped here: row 48 starts at 2, yet -12.7 gives
    // -12. An unknown index gives empty text.
    const Case cases[] = {
        { 0, 0.5f, "On" }, { 0, 0.4999f, "Off" },
        { 130, 61.0f, "LC_TC_MH_T8" }, { 130, 3.0f, "TRI" }, { 130, 62.0f, "62.00" },
        { 138, 22.0f, "1/128" }, { 138, 8.0f, "1/4" }, { 36, 2.9f, "HPF12" }, { 36, -1.0f, "-1.00" },
        { 116, -3.9f, "-3" }, { 48, -12.7f, "-12" }, { 11, 5.0f, "5.00" }, { 129, 10.0f, "10.00" },
        { 37, 1.7f, "1.70" }, { 128, -50.0f, "-50.00" }, { 200, 1.0f, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZalCore::parameterValueToText(c.index, c.value), c.text) << c.index << " " << c.value;
}

// Guards against stored texts reading back as the wrong value.
TEST(ParameterText, TextToValue)
{
    struct Case { unsigned index; const char* text; float value; };
    // Names match whatever their case and give their position, so lpf12 gives 1. For a choice,
    // digits are not taken as a position: 2 matches no name and gives 0, like any unknown name.
    // Numeric rows read the leading number, skip spaces before it and ignore what follows, so
    // 3.7abc gives 3.7, and text without a number gives 0.
    const Case cases[] = {
        { 0, "on", 1 }, { 0, "ON", 1 }, { 0, "On", 1 }, { 0, "off", 0 }, { 0, "1", 1 }, { 0, "true", 0 },
        { 36, "lpf12", 1 }, { 36, "2", 0 }, { 36, "nonsense", 0 }, { 130, "sin", 4 }, { 138, "1/2T", 7 },
        { 37, "3.7abc", 3.7f }, { 37, "abc", 0 }, { 37, "  -2.5", -2.5f }, { 37, "1e1", 10 },
        { 116, "-3", -3 }, { 2, "12.5", 12.5f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZalCore::parameterTextToValue(c.index, c.text), c.value) << c.index << " " << c.text;
}

// Guards against a non-finite value (host or file) reaching the voice: the
// clamp turns it into the row's default.
TEST(ParameterText, ClampIsNaNSafe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(ZalCore::clampParameter(37, nan), 1.7f);
    // Infinity goes to the default 1.7, not to the nearer limit, so the test for finite values has
    // to come before the range limits; otherwise this would give 10.
    EXPECT_FLOAT_EQ(ZalCore::clampParameter(37, inf), 1.7f);
    EXPECT_FLOAT_EQ(ZalCore::clampParameter(37, -inf), 1.7f);
    EXPECT_FLOAT_EQ(ZalCore::clampParameter(37, 11.0f), 10.0f);
    EXPECT_FLOAT_EQ(ZalCore::clampParameter(45, -11.0f), -10.0f);
    // Parsing lets NaN through, so a caller that reads text must still clamp the result. NaN never
    // compares equal, hence isnan instead of an equality check.
    EXPECT_TRUE(std::isnan(ZalCore::parameterTextToValue(37, "nan")));
}
