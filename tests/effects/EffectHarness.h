/*
 * Builds stereo test signals, drives them through an effect in blocks and measures what comes out.
 * A test makes an effect, prepares and resets it, hands a generated signal to run() and checks the
 * returned copy, by sample or by level with rms(). run() neither prepares nor resets, so an
 * effect's state carries from one call to the next, which lets a test follow a burst with
 * silence() and look at the tail.
 */
#pragma once

#include "effects/KdfxCore.h"
#include "effects/ZalChorus.h"
#include "effects/ZalDelay.h"
#include "effects/ZalPhaser.h"
#include "effects/ZalReverb.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Two channels of test signal; run() processes them in place, block by block,
// the way the processor drives the chain.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n = 0) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    int size() const { return (int) left.size(); }

    static Stereo generate (int n, const std::function<float (int)>& sample)
    {
        Stereo s (n);
        for (int i = 0; i < n; ++i)
            s.left[(size_t) i] = s.right[(size_t) i] = sample (i);
        return s;
    }

    static Stereo impulse (int n, int at = 0, float height = 1.0f)
    {
        Stereo s (n);
        s.left[(size_t) at] = s.right[(size_t) at] = height;
        return s;
    }

    static Stereo noise (int n, unsigned seed = 1, float amplitude = 1.0f)
    {
        // Both channels draw in turn from one generator, so they differ from each other yet repeat
        // for the same seed. The scenario's input comes from here, so another draw order would
        // change the output digests.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        Stereo s (n);
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = dist (rng);
            s.right[(size_t) i] = dist (rng);
        }
        return s;
    }
};

inline Stereo slice (const Stereo& s, int from, int to)
{
    Stereo part (to - from);
    std::copy (s.left.begin() + from, s.left.begin() + to, part.left.begin());
    std::copy (s.right.begin() + from, s.right.begin() + to, part.right.begin());
    return part;
}

// The signal is taken by value, so the caller's input stays intact for comparison. The last block
// is what remains: 1300 samples at 512 run as 512, 512 and 276. blockSize must be above 0, or
// start never advances.
inline Stereo run (KdfxCore& effect, Stereo signal, int blockSize = 512)
{
    for (int start = 0; start < signal.size(); start += blockSize)
    {
        const int n = std::min (blockSize, signal.size() - start);
        float* channels[2] = { signal.left.data() + start, signal.right.data() + start };
        effect.process (channels, channels, n);
    }
    return signal;
}

inline Stereo silence (KdfxCore& effect, int n) { return run (effect, Stereo (n)); }

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    // An empty range gives 0, not a division by zero.
    return std::sqrt (sum / std::max (1, to - from));
}

inline std::unique_ptr<KdfxCore> makeEffect (const std::string& kind)
{
    if (kind == "phaser") return std::make_unique<ZalPhaser>();
    if (kind == "chorus") return std::make_unique<ZalChorus>();
    if (kind == "delay") return std::make_unique<ZalDelay>();
    // Any unmatched name ends up here, not only "reverb".
    return std::make_unique<ZalReverb>();
}

inline std::unique_ptr<KdfxCore> makePrepared (const std::string& kind, double rate = 44100.0)
{
    auto effect = makeEffect (kind);
    effect->prepare (rate);
    effect->reset();
    return effect;
}

inline int samplesFor (double seconds, double rate) { return (int) std::lround (seconds * rate); }
