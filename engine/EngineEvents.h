#pragma once

#include <cstdint>

// Elements of the engine's event rings. Every event carries the sample
// position within the current block at which it becomes due; the render
// applies it there (one past the block's end, on its last sample).

// Stores a value (pointerValue null) or a pointer (pointerValue non-null)
// into an engine field.
struct DataEvent
{
    void* target = nullptr;
    void* pointerValue = nullptr;
    float value = 0.0f;
    uint32_t sampleOffset = 0;
};

// A note event (rampTarget null) or a linear ramp of a float field.
struct NoteEvent
{
    static constexpr int allNotesOff = 128;

    uint32_t sampleOffset = 0;
    int channel = 0;
    int note = 0;      // 0-127, or allNotesOff
    int velocity = 0;  // 0 means note off
    float* rampTarget = nullptr;
    float rampEndValue = 0.0f;
    float rampSeconds = 0.0f;
};
