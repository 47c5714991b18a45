#pragma once

#include "effects/KdfxCore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

// What every effect keeps the same way: its parameter table and the plain
// value last set for each row. Values are written by the setting thread and
// may be read from any thread, so each is one atomic 32-bit float.
template <int NumParameters>
class KdfxEffect : public KdfxCore
{
public:
    static constexpr int numParameters = NumParameters;

    int getNumParameters() const override { return NumParameters; }

    const ParameterInfo* getParameterInfo (int index) const override
    {
        return contains (index) ? &table[index] : nullptr;
    }

    float getParameter (int index) const override
    {
        return contains (index) ? parameterValues[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    void storeParameterValue (int index, float value) override { storeValue (index, value); }

protected:
    explicit KdfxEffect (const ParameterInfo* rows) : table (rows) {}

    static bool contains (int index) { return index >= 0 && index < NumParameters; }

    // Stores the value a setter was given, made safe first: non-finite input
    // becomes the row's default and anything else is clamped to the row's
    // range, since program files, patches and hosts all reach the setters.
    // False, storing nothing, for an index outside the table.
    bool storeValue (int index, float& value)
    {
        if (! contains (index))
            return false;

        const auto& row = table[index];
        value = std::isfinite (value) ? std::clamp (value, row.minimum, row.maximum) : row.defaultValue;
        if (! isRequeueing())
            parameterValues[(size_t) index].store (value, std::memory_order_relaxed);
        return true;
    }

    // Every row's default through the effect's own setter, in index order.
    void applyDefaults()
    {
        for (int i = 0; i < NumParameters; ++i)
            setParameter (i, table[i].defaultValue, 0);
    }

    // Reset only (audio stopped): every stored value through the setter again.
    // What is still queued goes first, so a full queue cannot drop the fresh
    // targets and leave the audio state out of line with the stored values.
    void reapplyStoredValues()
    {
        applyChangesAtBlockEnd();
        for (int i = 0; i < NumParameters; ++i)
            setParameter (i, getParameter (i), 0);
    }

private:
    const ParameterInfo* table;
    std::array<std::atomic<float>, NumParameters> parameterValues {};
};
