#pragma once

#include <array>
#include <memory>

class ZalCore;

// The engine keeps one running sum of each LFO's output and clears it on
// every read. Each LFO page reads through the one tap of its engine, which
// folds every read into running totals, so pages average over their own
// windows and never take samples from each other. Message thread only.
class LfoDisplayTap
{
public:
    static std::shared_ptr<LfoDisplayTap> forEngine (ZalCore& engine);

    // One reader's window: the totals at its last read and its last mean.
    struct Reader
    {
        double sumSeen = 0.0;
        long long countSeen = 0;
        float value = 0.0f;
    };

    // The mean output of the LFO since this reader's last read, or its last
    // mean when no sample was rendered since.
    float read (int lfo, Reader& reader);

    explicit LfoDisplayTap (ZalCore& engine);
    ~LfoDisplayTap();

private:
    ZalCore& engine;
    std::array<double, 2> totalSum {};
    std::array<long long, 2> totalCount {};
};
