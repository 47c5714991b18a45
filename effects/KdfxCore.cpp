/*
 * Finds an effect's parameters by name and turns their values into text and back, on top of the
 * virtual getters and setters that each effect supplies. Names are looked up in the parameter
 * table from row 0 upwards, and every change goes out through setParameter. Neither direction of
 * the text conversion depends on the process locale.
 */
#include "effects/KdfxCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <strings.h>

KdfxCore::KdfxCore() = default;
KdfxCore::~KdfxCore() = default;

float KdfxCore::getParameterByName (const char* identifier) const
{
    if (identifier == nullptr)
        return 0.0f;

    for (int i = 0; i < getNumParameters(); ++i)
        if (std::strncmp (getParameterInfo (i)->identifier, identifier, 256) == 0)
            return getParameter (i);

    return 0.0f;
}

void KdfxCore::setParameterByName (const char* identifier, float value)
{
    if (identifier == nullptr)
        return;

    // The search runs on after a match, so rows sharing an identifier all take the value, while
    // getParameterByName reads only the first.
    for (int i = 0; i < getNumParameters(); ++i)
        if (std::strncmp (getParameterInfo (i)->identifier, identifier, 256) == 0)
            setParameter (i, value);
}

int KdfxCore::getParameterIndex (const char* identifier) const
{
    if (identifier == nullptr)
        return -1;

    for (int i = 0; i < getNumParameters(); ++i)
        if (std::strncmp (getParameterInfo (i)->identifier, identifier, 100) == 0)
            return i;

    return -1;
}

std::string KdfxCore::getParameterText (int index) const
{
    const auto* row = getParameterInfo (index);
    if (row == nullptr)
        return {};

    const float value = getParameter (index);

    if (row->type == 1)
        return value >= 0.5f ? "On" : "Off";

    if (row->type == 2)
    {
        int count = 0;
        const auto* choices = getParameterChoices (index, count);
        // The cast drops any fraction: 2.0 picks the third entry, and 3.0 in a list of three gives
        // an empty string.
        const int choice = (int) value;
        return choices != nullptr && choice >= 0 && choice < count ? choices[choice] : std::string();
    }

    // to_chars, not printf: a host may have switched the C locale to a decimal comma,
    // and program files must read the same everywhere.
    char text[64];
    const int decimals = (row->type == 3 || row->type == 4) ? 0 : 2;
    const auto result = std::to_chars (text, text + sizeof (text), (double) value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string (text, result.ptr) : std::string();
}

namespace
{
    // strtod in the C locale: a host may have switched the process locale to a
    // decimal comma, and program files must read the same everywhere.
    double leadingNumber (const std::string& text)
    {
        static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
        return strtod_l (text.c_str(), nullptr, cLocale);
    }
}

void KdfxCore::setParameterFromText (int index, std::string text)
{
    const auto* row = getParameterInfo (index);
    if (row == nullptr)
        return;

    // Text that matches no switch word or choice sets the row to its default; the present value is
    // not kept.
    float value = row->defaultValue;

    if (row->type == 1)
    {
        if (strcasecmp (text.c_str(), "off") == 0)
            value = 0.0f;
        else if (strcasecmp (text.c_str(), "on") == 0)
            value = 1.0f;
    }
    else if (row->type == 2)
    {
        int count = 0;
        if (const auto* choices = getParameterChoices (index, count))
            for (int i = 0; i < count; ++i)
                if (choices[i] == text)
                {
                    value = (float) i;
                    break;
                }
    }
    else
    {
        // Parsing stops where the number ends: "12.5 ms" gives 12.5, and text without a leading
        // number gives 0.
        value = (float) leadingNumber (text);
    }

    setParameter (index, value);
}

const std::string* KdfxCore::getParameterChoices (int, int&) const
{
    return nullptr;
}

float KdfxCore::smoothingCoefficient (float speed) const
{
    // One smooth() step keeps this share of the distance to the target, so 2^-23 of it is left
    // after sampleRate / (10000 * speed) steps. At 44100 Hz a speed of 0.01 gives about 0.9645 and
    // takes 441 steps; a speed of 0 gives 1, which never moves.
    return (float) std::pow (std::ldexp (1.0, -23), 10000.0 * (double) speed / sampleRate);
}

void KdfxCore::writeSilence (float* const* outputs, int numSamples) noexcept
{
    for (int c = 0; c < 2; ++c)
        std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
}
