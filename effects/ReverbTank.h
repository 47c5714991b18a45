#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The reverb's sound engine: eight parallel damped combs and four series
// all-passes per side, the network and settings of juce::Reverb with the same
// arithmetic in the same order (its output matches bit for bit), but with
// delay indices that wrap by comparison instead of by a division per delay
// line and sample. setSampleRate allocates; the rest does not.
// It runs in blocks: the smoothed settings first, then the sixteen combs four
// to a vector, then each all-pass over the block four samples at a time.
class ReverbTank
{
public:
    using Parameters = juce::Reverb::Parameters;

    ReverbTank();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters(const Parameters& newParameters);
    void setSampleRate(double sampleRate);
    void reset();
    // The settings' ramps stand at their targets.
    void reachSettings() noexcept;
    void processStereo(float* left, float* right, int numSamples) noexcept;

    // Whether the combs and all-passes run eight to a 256-bit vector (same
    // bits as four to a 128-bit one): where the processor has AVX. Tests
    // switch it to run both.
    static bool wideCombs;

private:
    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        void setSize(int newSize);
        void clear();
    };

    static constexpr int numCombs = 8, numAllPasses = 4;
    static constexpr int blockSize = 256;

    void updateDamping();
    void processBlock(float* left, float* right, int numSamples) noexcept;
    void runCombs(int numSamples) noexcept;
    void runCombsNarrow(int numSamples) noexcept;
    void runCombsWide(int numSamples) noexcept;
    void combsOneByOne(float* const* slots, int n, int k, int run, float* state) noexcept;

    // Where each of the sixteen comb lines (side by side, eight per side)
    // stands during a block, for the narrow and the wide comb steps alike.
    struct CombLines
    {
        static constexpr int count = 2 * numCombs;
        float* at[count];
        int sizes[count], indices[count];

        explicit CombLines(Line (&comb)[2][numCombs]) noexcept;
        // Samples from n up to the next wrap of any line (at most up to
        // numSamples), with each line's slot for sample n.
        int nextRun(int n, int numSamples, float** slots) const noexcept;
        // A step across the first wrap of any line (four samples left in the
        // block): the lines that wrap within the four are copied out to
        // wrapped[] and, after the step, back in place.
        void takeOut(int k, float** slots, float (*wrapped)[4]) const noexcept;
        void giveBack(int k, const float (*wrapped)[4]) const noexcept;
        void advance(int k) noexcept;

        // Where the four-sample step at k of a run reads and writes: in
        // place up to the first wrap of any line, then once across it
        // through copies. False when no such step is left in the run.
        struct Step
        {
            float* const* base = nullptr;
            int offset = 0;
            bool crossing = false;
            float* crossingSlots[count];
            alignas(16) float wrapped[count][4];
        };
        bool place(Step& step, float* const* slots, int n, int k, int run, int numSamples) const noexcept;
        void storeIndices(Line (&comb)[2][numCombs]) const noexcept;
    };
    void runAllPasses(int side, int numSamples) noexcept;
    static int allPassWide(float* slots, float* x, int run) noexcept;

    Parameters parameters;
    float gain = 0.015f;
    Line comb[2][numCombs];
    alignas(16) float combLast[2][numCombs] {};
    Line allPass[2][numAllPasses];
    // juce::SmoothedValue's linear ramp, same arithmetic. All five fill a block
    // of values at once, side by side, so their chains of adds overlap.
    class Ramp
    {
    public:
        void reset(double sampleRate, double seconds) noexcept;
        void setTargetValue(float newValue) noexcept;
        void reachTarget() noexcept { current = target; countdown = 0; }
        template <int N>
        static void fillTogether(Ramp* const (&ramps)[N], float* const (&values)[N], int numSamples) noexcept;

    private:
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;
    };

    Ramp damping, feedback, dryGain, wetGain1, wetGain2;

    // One block's per-sample values: the combs' input and settings, then each
    // side's sum through the combs and the all-passes.
    struct Block
    {
        alignas(16) float input[blockSize];
        alignas(16) float damp[blockSize];
        alignas(16) float keep[blockSize];
        alignas(16) float feedback[blockSize];
        alignas(16) float sum[2][blockSize];
        alignas(16) float dry[blockSize];
        alignas(16) float wet1[blockSize];
        alignas(16) float wet2[blockSize];
    };
    Block block;
};
