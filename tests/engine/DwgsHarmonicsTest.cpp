#include "engine/DwgsHarmonics.h"
#include "engine/WaveTableData.h"
#include "support/Sanitizers.h"
#include "support/SharedWaveTables.h"
#include "support/HarmonicAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
const DwgsHarmonic& record (int waveform, int h)
{
    return dwgsHarmonics()[size_t (waveform) * dwgsRecordsPerWaveform + size_t (h)];
}

double amplitude (int waveform, int h)
{
    return std::hypot (record (waveform, h).sineAmplitude, record (waveform, h).cosineAmplitude);
}

double energy (int waveform, int from, int to, int parity)
{
    double sum = 0.0;
    for (int h = from; h <= to; ++h)
        if (parity < 0 || h % 2 == parity)
            sum += amplitude (waveform, h) * amplitude (waveform, h);
    return sum;
}

// Guards against voicing data that drifts from its reference rows or from
// the record form: index = harmonic number, record 0 unused and empty.
TEST (DwgsHarmonics, ReferenceRowsAndRecordForm)
{
    struct Row
    {
        int waveform, h;
        float sine, cosine;
    };
    for (const Row r : { Row { 0, 1, 0.042132068f, 0.12024907f }, Row { 0, 4, 0.11445586f, 0.060637727f },
                         Row { 0, 5, 0.031403325f, -0.042729877f }, Row { 1, 1, 0.37630066f, -0.27379614f },
                         Row { 1, 2, 0.0068996339f, -0.0060359798f }, Row { 1, 5, 0.2068052f, 0.12902386f },
                         Row { 2, 1, 0.53793687f, 0.20265155f }, Row { 2, 3, 0.15392908f, -0.0012497407f },
                         Row { 2, 5, 0.086727984f, -0.014661081f } })
    {
        SCOPED_TRACE (std::to_string (r.waveform) + " h" + std::to_string (r.h));
        EXPECT_EQ (record (r.waveform, r.h).sineAmplitude, r.sine);
        EXPECT_EQ (record (r.waveform, r.h).cosineAmplitude, r.cosine);
    }

    std::set<std::string> names;
    for (int s = 0; s < dwgsNumWaveforms; ++s)
    {
        EXPECT_EQ (record (s, 0).sineAmplitude, 0.0f);
        EXPECT_EQ (record (s, 0).cosineAmplitude, 0.0f);
        for (int h = 0; h < dwgsRecordsPerWaveform; ++h)
        {
            ASSERT_EQ (record (s, h).harmonic, uint32_t (h));
            ASSERT_TRUE (std::isfinite (record (s, h).sineAmplitude) && std::isfinite (record (s, h).cosineAmplitude));
        }
        for (int h = WaveTableData::maxHarmonic + 1; h < dwgsRecordsPerWaveform; ++h)
            ASSERT_EQ (amplitude (s, h), 0.0) << s << " h" << h;
        names.insert (dwgsWaveformName (s));
    }
    EXPECT_EQ (names.size(), 57u);
    EXPECT_STREQ (dwgsWaveformName (0), "ASax");
    EXPECT_STREQ (dwgsWaveformName (4), "Oboe");
    EXPECT_STREQ (dwgsWaveformName (56), "LC_TC_MH_T8");
    EXPECT_EQ (dwgsWaveformName (57), nullptr);
}

// Guards against timbres that do not sound like their names: a clarinet's
// odd harmonics, an oboe's and the brass's strong upper partials, organ
// drawbars on their own harmonics, a sawtooth's 1/h series.
TEST (DwgsHarmonics, TimbresFollowTheirNames)
{
    constexpr int clarinet = 1, d50Saw = 2, oboe = 4, trombone = 5, trumpet = 6, organ = 7;
    EXPECT_GT (energy (clarinet, 1, 9, 1), 30.0 * energy (clarinet, 1, 9, 0));
    EXPECT_GT (std::max ({ amplitude (oboe, 3), amplitude (oboe, 4), amplitude (oboe, 5) }), 2.0 * amplitude (oboe, 1));
    for (int brass : { trombone, trumpet })
        EXPECT_GT (std::max (amplitude (brass, 3), amplitude (brass, 4)), amplitude (brass, 1)) << brass;
    for (int h = 6; h <= 40; ++h)
        EXPECT_NEAR (amplitude (d50Saw, h) * h, amplitude (d50Saw, 5) * 5, amplitude (d50Saw, 5)) << h;
    for (int h : { 1, 2, 3 }) // "888000000" with 16' as the fundamental: harmonics 1, 3, 2
        EXPECT_GT (amplitude (organ, h), 0.1);
    EXPECT_LT (energy (organ, 4, 64, -1), 0.001 * energy (organ, 1, 3, -1));

    // Every waveform is its own timbre: the low spectra of any two differ by
    // more than 0.75 dB a harmonic on average (levels below -60 dB count as -60).
    auto levels = [] (int s)
    {
        std::vector<double> db;
        double strongest = 0.0;
        for (int h = 1; h <= 24; ++h)
            strongest = std::max (strongest, amplitude (s, h));
        for (int h = 1; h <= 24; ++h)
            db.push_back (std::max (20.0 * std::log10 (std::max (amplitude (s, h), 1.0e-12) / strongest), -60.0));
        return db;
    };
    for (int a = 0; a < dwgsNumWaveforms; ++a)
        for (int b = a + 1; b < dwgsNumWaveforms; ++b)
        {
            const auto la = levels (a), lb = levels (b);
            double difference = 0.0;
            for (size_t i = 0; i < la.size(); ++i)
                difference += std::fabs (la[i] - lb[i]) / double (la.size());
            EXPECT_GT (difference, 0.75) << dwgsWaveformName (a) << " vs " << dwgsWaveformName (b);
        }
}

// Guards against stored waveforms much louder or quieter than the sawtooth
// (peak 1): their tables are summed without normalisation, so the data sets
// the level a player hears when switching waveform.
TEST (DwgsHarmonics, PeakLevelsComparableWithTheSawtooth)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    const WaveTableData& tables = zal::test::sharedWaveTables();
    for (int s = 0; s < dwgsNumWaveforms; ++s)
    {
        const float* fullest = tables.table (WaveTableData::firstStoredFamily + s, 0);
        float peak = 0.0f;
        for (int i = 0; i < WaveTableData::tableLength; ++i)
            peak = std::max (peak, std::fabs (fullest[i]));
        EXPECT_GT (peak, 0.7f) << dwgsWaveformName (s);
        EXPECT_LT (peak, 1.2f) << dwgsWaveformName (s);

        // The table holds exactly the data's harmonics.
        const auto spectrum = zal::test::harmonicAmplitudes (fullest, WaveTableData::tableLength);
        for (int h : { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89 })
            ASSERT_NEAR (spectrum[(size_t) h], amplitude (s, h), 1.0e-5) << dwgsWaveformName (s) << " h" << h;
    }
}
} // namespace
