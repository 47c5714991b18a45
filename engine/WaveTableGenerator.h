#pragma once

#include "engine/WaveTableData.h"

#include <functional>

// Fills an allocated WaveTableData: every slot and every [family][note]
// pointer. Harmonic terms are read from the sine slot with integer phases, so
// no sine is computed past the sine slot itself; no slot ever holds a
// harmonic above WaveTableData::maxHarmonic.
namespace WaveTableGenerator
{
// Receives the progress texts ("Generating Sin Wave...", ...); the stored
// waveforms' texts may come from several threads at once.
using StatusCallback = std::function<void (const char*)>;

// Sine, band-limited sawtooth and triangle. The sawtooth and the triangle are
// each scaled by one factor for the whole family, so their level does not jump
// from note to note.
void generateBasicWaves (WaveTableData& tables, const StatusCallback& status = {});

// The 57 stored-waveform families, summed as given (no normalisation), on
// up to eight threads. Needs the sine slot, so runs after generateBasicWaves.
void generateDwgsWaves (WaveTableData& tables, const StatusCallback& status = {});
} // namespace WaveTableGenerator
