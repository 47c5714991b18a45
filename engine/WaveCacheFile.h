#pragma once

#include "engine/WaveTableData.h"

#include <juce_core/juce_core.h>

#include <string>

// The wave cache file "wavecache.dat": a 24-byte header (magic "wvca", then
// little-endian uint32 size, version 0, 60 families, 192 notes, data bytes),
// 11520 uint32 table offsets in floats (family-major), then the slot block.
namespace WaveCacheFile
{
constexpr size_t headerBytes = 24;
constexpr size_t offsetCount = size_t (WaveTableData::numFamilies) * WaveTableData::numNotes;
constexpr size_t offsetBytes = offsetCount * 4;

// "size" field: the bytes that follow it.
uint64_t sizeField (const WaveTableData& tables);
// The whole file's length: 8 + sizeField.
uint64_t fileLength (const WaveTableData& tables);

// <roaming application data>/ZAL/wavecache.dat; an empty File when there is
// no such folder (load and save then fail with "path not found." and
// "Failed to obtain path.").
juce::File defaultLocation();

// Reads the file into allocated tables. A file is taken only when its header
// matches these tables, its length is exact, every offset leaves a whole
// table inside the data and is the one the build rate's layout gives, every
// sample is finite and the sawtooth slots end at the harmonics the build
// rate gives them; otherwise false with the
// reason in `error` and the pointer table untouched (the samples may be
// partly overwritten; generation rewrites them all).
bool load (WaveTableData& tables, const juce::File& file, std::string& error);

// Writes a temporary file beside `file`, checks every write and the close,
// then moves it over `file`. On failure false with the reason in `error`,
// the temporary file removed and any existing `file` untouched.
bool save (const WaveTableData& tables, const juce::File& file, std::string& error);
} // namespace WaveCacheFile
