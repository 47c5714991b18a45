#include "engine/WaveCacheFile.h"
#include "engine/WaveTableGenerator.h"
#include "engine/WaveTableSet.h"
#include "support/Sanitizers.h"
#include "support/SharedWaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sanitizer runs take the whole path for a sample of the cases.
constexpr size_t regenerateEvery = zalSanitizedBuild ? 6 : 1;

// The cheapest build rate the layout allows: 39 distinct counts, a 75 MB
// file, a generation in a fraction of a second.
constexpr double cheapRate = 1000.0;

// Damage is done in place on a copy of a good file: copying and rewriting
// 75 MB per case through user memory would cost more than the generation.
void copyFile (const juce::File& from, const juce::File& to)
{
    to.getParentDirectory().createDirectory();
    std::filesystem::copy_file (from.getFullPathName().toStdString(), to.getFullPathName().toStdString(),
                                std::filesystem::copy_options::overwrite_existing);
}

void patch (const juce::File& file, size_t at, const void* bytes, size_t size)
{
    std::FILE* f = std::fopen (file.getFullPathName().toRawUTF8(), "r+b");
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (std::fseek (f, long (at), SEEK_SET), 0);
    ASSERT_EQ (std::fwrite (bytes, 1, size, f), size);
    ASSERT_EQ (std::fclose (f), 0);
}

void patchU32 (const juce::File& file, size_t at, uint32_t v) { patch (file, at, &v, 4); }

void patchSample (const juce::File& file, size_t sample, float v)
{
    patch (file, WaveCacheFile::headerBytes + WaveCacheFile::offsetBytes + sample * 4, &v, 4);
}

void resize (const juce::File& file, uintmax_t size)
{
    std::filesystem::resize_file (file.getFullPathName().toStdString(), size);
}

uint32_t u32At (const juce::File& file, size_t at)
{
    juce::FileInputStream in (file);
    in.setPosition (int64_t (at));
    return uint32_t (in.readInt());
}

size_t offsetAt (int family, int note)
{
    return WaveCacheFile::headerBytes + 4 * (size_t (family) * WaveTableData::numNotes + size_t (note));
}

std::unique_ptr<WaveTableData> generated (double rate)
{
    auto tables = std::make_unique<WaveTableData> (rate);
    EXPECT_TRUE (tables->allocate());
    WaveTableGenerator::generateBasicWaves (*tables);
    WaveTableGenerator::generateDwgsWaves (*tables);
    return tables;
}

class WaveCacheFileTest : public ::testing::Test
{
protected:
    // One generation serves every case of the suite.
    static void SetUpTestSuite()
    {
        reference = generated (cheapRate).release();
        suiteFolder = new juce::File (juce::File::createTempFile ("zal-wave-cache-reference"));
        suiteFolder->createDirectory();
        std::string error;
        ASSERT_TRUE (WaveCacheFile::save (*reference, goodFile(), error)) << error;
    }

    static void TearDownTestSuite()
    {
        suiteFolder->deleteRecursively();
        delete suiteFolder;
        delete reference;
    }

    static juce::File goodFile() { return suiteFolder->getChildFile ("wavecache.dat"); }

    void SetUp() override
    {
        folder = juce::File::createTempFile ("zal-wave-cache-test");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File cacheFile() const { return folder.getChildFile ("ZAL").getChildFile ("wavecache.dat"); }

    static bool sameSamples (const WaveTableData& a, const WaveTableData& b)
    {
        return a.numSamples() == b.numSamples() && std::memcmp (a.data(), b.data(), a.numSamples() * sizeof (float)) == 0;
    }

    static bool samePointers (const WaveTableData& a, const WaveTableData& b)
    {
        for (int f = 0; f < WaveTableData::numFamilies; ++f)
            for (int n = 0; n < WaveTableData::numNotes; ++n)
                if (a.tableOffset (f, n) != b.tableOffset (f, n))
                    return false;
        return true;
    }

    // A file holds exactly the reference when it loads and matches it.
    static bool holdsReference (const juce::File& file)
    {
        WaveTableData loaded (cheapRate);
        std::string error;
        return loaded.allocate() && WaveCacheFile::load (loaded, file, error) && sameSamples (loaded, *reference)
               && samePointers (loaded, *reference) && file.getSize() == int64_t (WaveCacheFile::fileLength (loaded));
    }

    static inline WaveTableData* reference = nullptr;
    static inline juce::File* suiteFolder = nullptr;
    juce::File folder;
};

// Guards against a cache that does not read back exactly what was written,
// or whose header drifts from the file layout other builds rely on.
TEST_F (WaveCacheFileTest, SavedCacheReloadsBitIdentical)
{
    const juce::File file = goodFile();
    ASSERT_EQ (file.getSize(), int64_t (WaveCacheFile::fileLength (*reference)));
    juce::FileInputStream in (file);
    char magic[4];
    ASSERT_EQ (in.read (magic, 4), 4);
    EXPECT_EQ (std::string (magic, 4), "wvca");
    EXPECT_EQ (uint32_t (in.readInt()), WaveCacheFile::sizeField (*reference));
    EXPECT_EQ (uint32_t (in.readInt()), 0u);
    EXPECT_EQ (uint32_t (in.readInt()), 60u);
    EXPECT_EQ (uint32_t (in.readInt()), 192u);
    EXPECT_EQ (uint32_t (in.readInt()), reference->numSamples() * 4);
    EXPECT_EQ (u32At (file, offsetAt (0, 0)), reference->tableOffset (0, 0));
    EXPECT_EQ (u32At (file, offsetAt (59, 191)), reference->tableOffset (59, 191));

    WaveTableData loaded (cheapRate);
    ASSERT_TRUE (loaded.allocate());
    std::string error;
    ASSERT_TRUE (WaveCacheFile::load (loaded, file, error)) << error;
    EXPECT_TRUE (sameSamples (loaded, *reference));
    EXPECT_TRUE (samePointers (loaded, *reference));
}

// Guards against a cache at the engine's default rate that other builds
// could not read: 201,143,320 bytes whose bytes 4 to 7 hold 201,143,312.
TEST_F (WaveCacheFileTest, SharedCacheHasTheDefaultRateLayout)
{
    zal::test::sharedWaveTables();
    const juce::File shared = WaveCacheFile::defaultLocation();
    ASSERT_TRUE (shared.existsAsFile()) << shared.getFullPathName();
    EXPECT_EQ (shared.getSize(), 201143320);
    juce::FileInputStream in (shared);
    char magic[4];
    ASSERT_EQ (in.read (magic, 4), 4);
    EXPECT_EQ (std::string (magic, 4), "wvca");
    EXPECT_EQ (uint32_t (in.readInt()), 201143312u);
}

// Guards against a damaged or foreign cache reaching the tables (the audio
// thread would read outside them, or play NaN): each case must end in a
// regeneration and a valid file, and leave the tables exactly as generated.
TEST_F (WaveCacheFileTest, DamagedCachesAreRegenerated)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    const size_t samples = reference->numSamples();
    const uintmax_t length = WaveCacheFile::fileLength (*reference);
    const juce::File otherRate = folder.getChildFile ("other-rate.dat");
    {
        // 1010 Hz has as many distinct counts as 1000 Hz and the same layout.
        const auto other = generated (1010.0);
        ASSERT_EQ (WaveCacheFile::fileLength (*other), length);
        std::string error;
        ASSERT_TRUE (WaveCacheFile::save (*other, otherRate, error)) << error;
    }

    using Damage = std::function<void (const juce::File&)>;
    struct Case
    {
        const char* what;
        Damage damage; // null: no file at all
        const char* message;
    };
    const std::vector<Case> cases {
        { "missing", nullptr, "Failed to open file." },
        { "empty", [] (auto& f) { resize (f, 0); }, "Failed to read header." },
        { "cut in the header", [] (auto& f) { resize (f, 10); }, "Failed to read version." },
        { "truncated data", [length] (auto& f) { resize (f, length - 100); }, "file length mismatch." },
        { "padded", [length] (auto& f) { resize (f, length + 4); }, "file length mismatch." },
        { "magic byte-reversed", [] (auto& f) { patch (f, 0, "acvw", 4); }, "The file is not wave cache." },
        { "wrong size", [] (auto& f) { patchU32 (f, 4, u32At (f, 4) + 32768); }, "size is not valid" },
        { "44.1 kHz size", [] (auto& f) { patchU32 (f, 4, 201143312u); }, "size is not valid" },
        { "family count", [] (auto& f) { patchU32 (f, 12, 59); }, "# of waveform mismatch." },
        { "note count", [] (auto& f) { patchU32 (f, 16, 191); }, "# of notes mismatch." },
        { "data size", [] (auto& f) { patchU32 (f, 20, u32At (f, 20) - 4); }, "wave buffer size mismatch." },
        { "offset past the data", [samples] (auto& f) { patchU32 (f, offsetAt (5, 10), uint32_t (samples)); }, "offset out of range." },
        { "offset overrunning the data", [samples] (auto& f) { patchU32 (f, offsetAt (59, 0), uint32_t (samples - 4096)); }, "offset out of range." },
        { "offset huge", [] (auto& f) { patchU32 (f, offsetAt (0, 191), 0xffffffffu); }, "offset out of range." },
        { "offset inside a slot", [] (auto& f) { patchU32 (f, offsetAt (0, 0), 1); }, "offset out of range." },
        { "offset on another slot", [] (auto& f) { patchU32 (f, offsetAt (0, 0), 8192); }, "offsets do not match the table layout." },
        { "NaN sample", [samples] (auto& f) { patchSample (f, samples / 2, std::numeric_limits<float>::quiet_NaN()); }, "wave data is not finite." },
        { "infinite last sample", [samples] (auto& f) { patchSample (f, samples - 1, -std::numeric_limits<float>::infinity()); }, "wave data is not finite." },
        { "another rate, same size", [&otherRate] (auto& f) { copyFile (otherRate, f); }, "wave data does not match the sample rate." },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE (c.what);
        cacheFile().deleteFile();
        if (c.damage)
        {
            copyFile (goodFile(), cacheFile());
            c.damage (cacheFile());
        }

        WaveTableData tables (cheapRate);
        if (i % regenerateEvery != 0)
        {
            // The reader's verdict alone: what follows a rejection is the same for every case.
            ASSERT_TRUE (tables.allocate());
            std::string error;
            EXPECT_FALSE (WaveCacheFile::load (tables, cacheFile(), error));
            EXPECT_EQ (error, c.message);
            continue;
        }

        testing::internal::CaptureStdout();
        const auto outcome = WaveTableSet::loadOrGenerate (tables, cacheFile());
        const std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ (outcome, WaveTableSet::Outcome::generatedAndSaved);
        EXPECT_EQ (printed, std::string ("ZalCore::loadWave()- Unabled to load wave cache: ") + c.message + "\n");
        EXPECT_TRUE (sameSamples (tables, *reference));
        EXPECT_TRUE (samePointers (tables, *reference));
        EXPECT_TRUE (holdsReference (cacheFile()));
    }
}

// Guards against rejecting caches that differ only where nothing depends on
// it: any version number is accepted.
TEST_F (WaveCacheFileTest, AnyVersionIsAccepted)
{
    copyFile (goodFile(), cacheFile());
    patchU32 (cacheFile(), 8, 7);

    WaveTableData tables (cheapRate);
    testing::internal::CaptureStdout();
    EXPECT_EQ (WaveTableSet::loadOrGenerate (tables, cacheFile()), WaveTableSet::Outcome::loaded);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE (sameSamples (tables, *reference));
}

// Guards against a failed save costing the tables: the folder cannot be
// made (a file stands where it should be), or there is no user folder at
// all; nothing is written, one line per step is logged, and the tables in
// memory are complete.
TEST_F (WaveCacheFileTest, UnwritableFolderStillGivesWorkingTables)
{
    const juce::File blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    struct Case
    {
        juce::File target;
        const char* printed;
    };
    for (const Case& c : { Case { blocker.getChildFile ("ZAL").getChildFile ("wavecache.dat"),
                                  "ZalCore::loadWave()- Unabled to load wave cache: Failed to open file.\n"
                                  "ZalCore::saveWaveCache() - Failed to open file\n" },
                           Case { juce::File(),
                                  "ZalCore::loadWave()- Unabled to load wave cache: path not found.\n"
                                  "ZalCore::saveWaveCache() - Failed to obtain path.\n" } })
    {
        SCOPED_TRACE (c.target.getFullPathName());
        WaveTableData tables (cheapRate);
        testing::internal::CaptureStdout();
        const auto outcome = WaveTableSet::loadOrGenerate (tables, c.target);
        EXPECT_EQ (testing::internal::GetCapturedStdout(), c.printed);

        EXPECT_EQ (outcome, WaveTableSet::Outcome::generatedNotSaved);
        EXPECT_TRUE (sameSamples (tables, *reference));
        EXPECT_TRUE (samePointers (tables, *reference));
    }
    EXPECT_TRUE (blocker.existsAsFile());
}

// Guards against a save that cannot replace its target leaving a half
// written or stray temporary file behind.
TEST_F (WaveCacheFileTest, FailedReplaceLeavesNoTemporaryFile)
{
    const juce::File target = folder.getChildFile ("wavecache.dat");
    ASSERT_TRUE (target.createDirectory()); // a non-empty folder: rename cannot replace it
    ASSERT_TRUE (target.getChildFile ("keep").replaceWithText ("in the way"));

    std::string error;
    EXPECT_FALSE (WaveCacheFile::save (*reference, target, error));
    EXPECT_EQ (error, "Failed to replace file.");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    EXPECT_TRUE (target.getChildFile ("keep").existsAsFile());
}
} // namespace
