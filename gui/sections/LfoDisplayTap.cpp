#include "gui/sections/LfoDisplayTap.h"

#include "engine/ZalCore.h"

#include <map>

namespace
{
std::map<ZalCore*, std::weak_ptr<LfoDisplayTap>>& taps()
{
    static std::map<ZalCore*, std::weak_ptr<LfoDisplayTap>> all;
    return all;
}
} // namespace

std::shared_ptr<LfoDisplayTap> LfoDisplayTap::forEngine (ZalCore& engine)
{
    auto& entry = taps()[&engine];
    if (auto existing = entry.lock())
        return existing;
    auto tap = std::make_shared<LfoDisplayTap> (engine);
    entry = tap;
    return tap;
}

LfoDisplayTap::LfoDisplayTap (ZalCore& e) : engine (e) {}

LfoDisplayTap::~LfoDisplayTap()
{
    auto& all = taps();
    auto it = all.find (&engine);
    if (it != all.end() && it->second.expired())
        all.erase (it);
}

float LfoDisplayTap::read (int lfo, Reader& reader)
{
    if (lfo < 0 || lfo > 1)
        return 0.0f;
    double sum = 0.0;
    int64_t count = 0;
    engine.takeLfoDisplaySum (lfo, sum, count);
    const auto l = (size_t) lfo;
    totalSum[l] += sum;
    totalCount[l] += count;

    const long long samples = totalCount[l] - reader.countSeen;
    if (samples > 0)
        reader.value = (float) ((totalSum[l] - reader.sumSeen) / (double) samples);
    reader.sumSeen = totalSum[l];
    reader.countSeen = totalCount[l];
    return reader.value;
}
