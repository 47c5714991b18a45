/*
 * Keeps the constant table that gives each synthesizer parameter its names, kind, range and
 * default, and answers lookups, clamping and text conversion from it. A parameter is known by its
 * row number throughout; findIndex() leads from an identifier to that number. Choice rows also
 * need a list of names, which choicesOf() picks by row number, so the row order and the numbers in
 * that function must change together. valueToText() and textToValue() share table and lists: a
 * name maps back to its position, while a continuous value keeps two decimals. No call has to come
 * before another.
 */
#include "engine/ParameterTable.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <locale.h>
#include <sstream>
#include <strings.h>

namespace
{
// The synthesizer's 200 parameters; the index is the parameter's identity.
const ParameterInfo parameterRows[ZalParameters::count] = {
    { "OSC 1 Sync", "Osc1Sync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 0
    { "OSC 1 Semi", "Osc1Semi", "Semitones", 4, -36.0f, 36.0f, 0.0f, 1.0f }, // 1
    { "OSC 1 Tune", "Osc1Tune", "Cents", 3, -50.0f, 50.0f, 0.0f, 1.0f }, // 2
    { "OSC 1 SAW Level", "Osc1SawLevel", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 3
    { "OSC 1 TRI Level", "Osc1TriLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 4
    { "OSC 1 PWM Level", "Osc1PwmLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 5
    { "OSC 1 PWM Width", "Osc1PwmWidth", "%", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 6
    { "OSC 1 Output 1", "Osc1Output1", "", 1, 0.0f, 1.0f, 1.0f, 1.0f }, // 7
    { "OSC 1 Output 2", "Osc1Output2", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 8
    { "OSC 2 Sync", "Osc2Sync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 9
    { "OSC 2 Semi", "Osc2Semi", "Semitones", 4, -36.0f, 36.0f, 0.0f, 1.0f }, // 10
    { "OSC 2 Tune", "Osc2Tune", "Cents", 3, -50.0f, 50.0f, 5.0f, 1.0f }, // 11
    { "OSC 2 SAW Level", "Osc2SawLevel", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 12
    { "OSC 2 TRI Level", "Osc2TriLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 13
    { "OSC 2 PWM Level", "Osc2PwmLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 14
    { "OSC 2 PWM Width", "Osc2PwmWidth", "%", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 15
    { "OSC 2 Output 1", "Osc2Output1", "", 1, 0.0f, 1.0f, 1.0f, 1.0f }, // 16
    { "OSC 2 Output 2", "Osc2Output2", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 17
    { "OSC 3 Sync", "Osc3Sync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 18
    { "OSC 3 Semi", "Osc3Semi", "Semitones", 4, -36.0f, 36.0f, 0.0f, 1.0f }, // 19
    { "OSC 3 Tune", "Osc3Tune", "Cents", 3, -50.0f, 50.0f, 0.0f, 1.0f }, // 20
    { "OSC 3 SAW Level", "Osc3SawLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 21
    { "OSC 3 TRI Level", "Osc3TriLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 22
    { "OSC 3 PWM Level", "Osc3PwmLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 23
    { "OSC 3 PWM Width", "Osc3PwmWidth", "%", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 24
    { "OSC 3 Output 1", "Osc3Output1", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 25
    { "OSC 3 Output 2", "Osc3Output2", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 26
    { "OSC 4 Sync", "Osc4Sync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 27
    { "OSC 4 Semi", "Osc4Semi", "Semitones", 4, -36.0f, 36.0f, 0.0f, 1.0f }, // 28
    { "OSC 4 Tune", "Osc4Tune", "Cents", 3, -50.0f, 50.0f, 0.0f, 1.0f }, // 29
    { "OSC 4 SAW Level", "Osc4SawLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 30
    { "OSC 4 TRI Level", "Osc4TriLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 31
    { "OSC 4 Noise Level", "Osc4NoiseLevel", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 32
    { "OSC 4 Noise Lo-Fi", "Osc4NoiseLoFi", "%", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 33
    { "OSC 4 Output 1", "Osc4Output1", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 34
    { "OSC 4 Output 2", "Osc4Output2", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 35
    { "Filter 1 Type", "Filter1Type", "", 2, 0.0f, 3.0f, 1.0f, 1.0f }, // 36
    { "Filter 1 Cutoff", "Filter1Frequency", "", 0, 0.0f, 10.0f, 1.7f, 0.1f }, // 37
    { "Filter 1 Resonance", "Filter1Resonance", "", 0, 0.0f, 10.0f, 2.0f, 0.1f }, // 38
    { "Filter 1 Key Track", "Filter1KeyTrack", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 39
    { "Filter 1 Breath", "Filter1Breath", "", 0, -10.0f, 10.0f, 7.0f, 0.1f }, // 40
    { "Filter 2 Type", "Filter2Type", "", 2, 0.0f, 3.0f, 1.0f, 1.0f }, // 41
    { "Filter 2 Cutoff", "Filter2Frequency", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 42
    { "Filter 2 Resonance", "Filter2Resonance", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 43
    { "Filter 2 Key Track", "Filter2KeyTrack", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 44
    { "Filter 2 Breath", "Filter2Breath", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 45
    { "Filter Connection", "FilterConnection", "", 2, 0.0f, 2.0f, 0.0f, 1.0f }, // 46
    { "Filter 3 Enabled", "Filter3Enabled", "", 1, 0.0f, 1.0f, 1.0f, 1.0f }, // 47
    { "Filter 3 Stage", "Filter3Stage", "", 4, 2.0f, 24.0f, 22.0f, 1.0f }, // 48
    { "Filter 3 Frequency", "Filter3Frequency", "", 0, 0.0f, 10.0f, 7.0f, 0.1f }, // 49
    { "Filter 3 Resonance", "Filter3Resonance", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 50
    { "Filter 3 Mix", "Filter3Mix", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 51
    { "AMP 1 Level", "Amp1Level", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 52
    { "AMP 1 Breath", "Amp1Breath", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 53
    { "AMP 2 Level", "Amp2Level", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 54
    { "AMP 2 Breath", "Amp2Breath", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 55
    { "EG 1 Attack", "Eg1Attack", "", 0, 0.0f, 10.0f, 2.6f, 0.1f }, // 56
    { "EG 1 Decay", "Eg1Decay", "", 0, 0.0f, 10.0f, 3.1f, 0.1f }, // 57
    { "EG 1 Sustain", "Eg1Sustain", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 58
    { "EG 1 Release", "Eg1Release", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 59
    { "EG 1 Retrigger", "Eg1Retrigger", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 60
    { "EG 2 Attack", "Eg2Attack", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 61
    { "EG 2 Decay", "Eg2Decay", "", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 62
    { "EG 2 Sustain", "Eg2Sustain", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 63
    { "EG 2 Release", "Eg2Release", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 64
    { "EG 2 Retrigger", "Eg2Retrigger", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 65
    { "EG 3 Attack", "Eg3Attack", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 66
    { "EG 3 Decay", "Eg3Decay", "", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 67
    { "EG 3 Sustain", "Eg3Sustain", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 68
    { "EG 3 Release", "Eg3Release", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 69
    { "EG 3 Retrigger", "Eg3Retrigger", "", 1, 0.0f, 1.0f, 0.0f, 0.1f }, // 70
    { "EG 4 Attack", "Eg4Attack", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 71
    { "EG 4 Decay", "Eg4Decay", "", 0, 0.0f, 10.0f, 5.0f, 0.1f }, // 72
    { "EG 4 Sustain", "Eg4Sustain", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 73
    { "EG 4 Release", "Eg4Release", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 74
    { "EG 4 Retrigger", "Eg4Retrigger", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 75
    { "LFO 1 Waveform", "Lfo1Waveform", "", 2, 0.0f, 2.0f, 1.0f, 1.0f }, // 76
    { "LFO 1 Key Sync", "Lfo1KeySync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 77
    { "LFO 1 BPM Sync", "Lfo1BPMSync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 78
    { "LFO 1 Speed", "Lfo1Speed", "", 0, 0.0f, 10.0f, 2.0f, 0.1f }, // 79
    { "LFO 2 Waveform", "Lfo2Waveform", "", 2, 0.0f, 2.0f, 1.0f, 1.0f }, // 80
    { "LFO 2 Key Sync", "Lfo2KeySync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 81
    { "LFO 2 BPM Sync", "Lfo2BpmSync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f }, // 82
    { "LFO 2 Speed", "Lfo2Speed", "", 0, 0.0f, 10.0f, 2.0f, 0.1f }, // 83
    { "MOD 1 Source 1", "Mod1Source1", "", 2, 0.0f, 55.0f, 12.0f, 1.0f }, // 84
    { "MOD 1 Source 2", "Mod1Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 85
    { "MOD 1 Destination", "Mod1Destination", "", 2, 0.0f, 44.0f, 3.0f, 1.0f }, // 86
    { "MOD 1 Depth", "Mod1Depth", "", 0, -10.0f, 10.0f, 1.0f, 0.1f }, // 87
    { "MOD 2 Source 1", "Mod2Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 88
    { "MOD 2 Source 2", "Mod2Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 89
    { "MOD 2 Destination", "Mod2Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 90
    { "MOD 2 Depth", "Mod2Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 91
    { "MOD 3 Source 1", "Mod3Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 92
    { "MOD 3 Source 2", "Mod3Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 93
    { "MOD 3 Destination", "Mod3Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 94
    { "MOD 3 Depth", "Mod3Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 95
    { "MOD 4 Source 1", "Mod4Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 96
    { "MOD 4 Source 2", "Mod4Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 97
    { "MOD 4 Destination", "Mod4Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 98
    { "MOD 4 Depth", "Mod4Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 99
    { "MOD 5 Source 1", "Mod5Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 100
    { "MOD 5 Source 2", "Mod5Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 101
    { "MOD 5 Destination", "Mod5Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 102
    { "MOD 5 Depth", "Mod5Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 103
    { "MOD 6 Source 1", "Mod6Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 104
    { "MOD 6 Source 2", "Mod6Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 105
    { "MOD 6 Destination", "Mod6Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 106
    { "MOD 6 Depth", "Mod6Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 107
    { "MOD 7 Source 1", "Mod7Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 108
    { "MOD 7 Source 2", "Mod7Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 109
    { "MOD 7 Destination", "Mod7Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 110
    { "MOD 7 Depth", "Mod7Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 111
    { "MOD 8 Source 1", "Mod8Source1", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 112
    { "MOD 8 Source 2", "Mod8Source2", "", 2, 0.0f, 55.0f, 0.0f, 1.0f }, // 113
    { "MOD 8 Destination", "Mod8Destination", "", 2, 0.0f, 44.0f, 0.0f, 1.0f }, // 114
    { "MOD 8 Depth", "Mod8Depth", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 115
    { "Transpose", "Transpose", "Seminotes", 4, -24.0f, 24.0f, 0.0f, 1.0f }, // 116
    { "Pitch Bend Range", "PitchBendRange", "Seminotes", 0, 0.0f, 24.0f, 2.0f, 0.5f }, // 117
    { "Glide MIDI Enabled", "GlideMidiEnabled", "", 1, 0.0f, 1.0f, 1.0f, 1.0f }, // 118
    { "Glide Mode", "GlideMode", "", 2, 0.0f, 1.0f, 0.0f, 1.0f }, // 119
    { "Glide Speed", "GlideSpeed", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 120
    { "EQ Low Gain", "EqLowGain", "dB", 0, -18.0f, 18.0f, 0.0f, 0.1f }, // 121
    { "EQ High Gain", "EqHighGain", "dB", 0, -18.0f, 18.0f, 0.0f, 0.1f }, // 122
    { "Exciter Frequency", "ExciterFrequency", "", 0, 0.0f, 10.0f, 9.0f, 0.1f }, // 123
    { "Exciter Mix", "ExciterMix", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 124
    { "Enhancer Delay L", "EnhancerDelayL", "ms", 0, 0.0f, 50.0f, 10.0f, 0.1f }, // 125
    { "Enhancer Delay R", "EnhancerDelayR", "ms", 0, 0.0f, 50.0f, 20.0f, 0.1f }, // 126
    { "Enhancer Mix", "EnhancerMix", "", 0, -10.0f, 10.0f, 0.0f, 0.1f }, // 127
    { "Master Tune", "MasterTune", "Cents", 3, -50.0f, 50.0f, 0.0f, 1.0f }, // 128
    { "Master Level", "MasterLevel", "", 0, 0.0f, 10.0f, 10.0f, 0.1f }, // 129
    { "OSC 1 Waveform 2", "Osc1Waveform2", "", 2, 0.0f, 61.0f, 3.0f, 1.0f }, // 130
    { "OSC 2 Waveform 2", "Osc2Waveform2", "", 2, 0.0f, 61.0f, 3.0f, 1.0f }, // 131
    { "OSC 3 Waveform 2", "Osc3Waveform2", "", 2, 0.0f, 61.0f, 3.0f, 1.0f }, // 132
    { "OSC 4 Waveform 2", "Osc4Waveform2", "", 2, 0.0f, 61.0f, 3.0f, 1.0f }, // 133
    { "OSC 1 Waveform 3", "Osc1Waveform3", "", 0, 0.0f, 1.0f, 0.0f, 1.0f }, // 134
    { "OSC 2 Waveform 3", "Osc2Waveform3", "", 0, 0.0f, 1.0f, 0.0f, 1.0f }, // 135
    { "OSC 3 Waveform 3", "Osc3Waveform3", "", 0, 0.0f, 1.0f, 0.0f, 1.0f }, // 136
    { "OSC 4 Waveform 3", "Osc4Waveform3", "", 0, 0.0f, 1.0f, 0.0f, 1.0f }, // 137
    { "LFO 1 Beat", "Lfo1Beat", "", 2, 0.0f, 22.0f, 8.0f, 1.0f }, // 138
    { "LFO 2 Beat", "Lfo2Beat", "", 2, 0.0f, 22.0f, 8.0f, 1.0f }, // 139
    { "dummy 140", "Dummy140", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 140
    { "Gate Open Smooth Time", "GateOpenSmoothTime", "", 0, 0.1f, 1000.0f, 2.0f, 1.0f }, // 141
    { "Gate Close Smooth Time", "GateCloseSmoothTime", "", 0, 0.1f, 1000.0f, 15.0f, 1.0f }, // 142
    { "Pitch Bend Smooth Time", "PitchBendSmoothTime", "", 0, 0.1f, 1000.0f, 5.0f, 1.0f }, // 143
    { "Breath Smooth Time", "BreathSmoothTime", "", 0, 0.0f, 25.0f, 12.0f, 1.0f }, // 144
    { "Glide Smooth Time", "GlideSmoothTime", "", 0, 0.1f, 1000.0f, 5.0f, 1.0f }, // 145
    { "Filter 1 Breath Sub Mod", "Filter1BreathSubMod", "", 2, 0.0f, 4.0f, 0.0f, 1.0f }, // 146
    { "Filter 2 Breath Sub Mod", "Filter2BreathSubMod", "", 2, 0.0f, 4.0f, 0.0f, 1.0f }, // 147
    { "Amp 1 Breath Sub Mod", "Amp1BreathSubMod", "", 2, 0.0f, 4.0f, 0.0f, 1.0f }, // 148
    { "Amp 2 Breath Sub Mod", "Amp2BreathSubMod", "", 2, 0.0f, 4.0f, 0.0f, 1.0f }, // 149
    { "Glide Minimum Speed", "GlideMinimumSpeed", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 150
    { "dummy 151", "Dummy151", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 151
    { "dummy 152", "Dummy152", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 152
    { "dummy 153", "Dummy153", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 153
    { "dummy 154", "Dummy154", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 154
    { "dummy 155", "Dummy155", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 155
    { "dummy 156", "Dummy156", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 156
    { "dummy 157", "Dummy157", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 157
    { "dummy 158", "Dummy158", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 158
    { "dummy 159", "Dummy159", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 159
    { "dummy 160", "Dummy160", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 160
    { "dummy 161", "Dummy161", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 161
    { "dummy 162", "Dummy162", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 162
    { "dummy 163", "Dummy163", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 163
    { "dummy 164", "Dummy164", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 164
    { "dummy 165", "Dummy165", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 165
    { "dummy 166", "Dummy166", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 166
    { "dummy 167", "Dummy167", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 167
    { "dummy 168", "Dummy168", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 168
    { "dummy 169", "Dummy169", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 169
    { "dummy 170", "Dummy170", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 170
    { "dummy 171", "Dummy171", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 171
    { "dummy 172", "Dummy172", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 172
    { "dummy 173", "Dummy173", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 173
    { "dummy 174", "Dummy174", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 174
    { "dummy 175", "Dummy175", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 175
    { "dummy 176", "Dummy176", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 176
    { "dummy 177", "Dummy177", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 177
    { "dummy 178", "Dummy178", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 178
    { "dummy 179", "Dummy179", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 179
    { "dummy 180", "Dummy180", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 180
    { "dummy 181", "Dummy181", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 181
    { "dummy 182", "Dummy182", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 182
    { "dummy 183", "Dummy183", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 183
    { "dummy 184", "Dummy184", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 184
    { "dummy 185", "Dummy185", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 185
    { "dummy 186", "Dummy186", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 186
    { "dummy 187", "Dummy187", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 187
    { "dummy 188", "Dummy188", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 188
    { "dummy 189", "Dummy189", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 189
    { "dummy 190", "Dummy190", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 190
    { "dummy 191", "Dummy191", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 191
    { "dummy 192", "Dummy192", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 192
    { "dummy 193", "Dummy193", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 193
    { "dummy 194", "Dummy194", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 194
    { "dummy 195", "Dummy195", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 195
    { "dummy 196", "Dummy196", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 196
    { "dummy 197", "Dummy197", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 197
    { "dummy 198", "Dummy198", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 198
    { "dummy 199", "Dummy199", "", 0, 0.0f, 10.0f, 0.0f, 0.1f }, // 199
};

// Rows 36 and 41. Here and in the lists below a name's position is the parameter's value, so the
// length must be the row's maximum plus one: four names for 0 to 3. textToValue() matches these
// same names, so after a change of spelling, text written with the old one reads as 0.
const char* const filterTypes[] = {
    "LPF24",
    "LPF12",
    "HPF12",
    "BPF12"
};
// Row 46, values 0 to 2; its default 0 is "Serial".
const char* const filterConnections[] = {
    "Serial",
    "Parallel 1",
    "Parallel 2"
};
// Shared by rows 76 and 80, whose default 1 is "TRI".
const char* const lfoWaveforms[] = {
    "SAW",
    "TRI",
    "SQU"
};
// Row 119. It is a choice and not an on/off row, so its two values are written as "Time" and
// "Rate".
const char* const glideModes[] = {
    "Time",
    "Rate"
};
// Shared by the four rows 146 to 149, whose default 0 is "BREATH".
const char* const breathSubMods[] = {
    "BREATH",
    "BRxEG1",
    "BRxEG2",
    "BRxEG3",
    "BRxEG4"
};
// Rows 138 and 139, 23 names for 0 to 22, from the longest note to the shortest. That is why
// dotted and triplet notes are interleaved: "1/2T", a third of a whole note, stands between "1/4."
// (three eighths) and "1/4" (a quarter). The default 8 is "1/4"; a name inserted before it would
// shift that and every later value.
const char* const lfoBeats[] = {
    "4/1",
    "3/1",
    "2/1",
    "1/1",
    "1/2.",
    "1/2",
    "1/4.",
    "1/2T",
    "1/4",
    "1/8.",
    "1/4T",
    "1/8",
    "1/16.",
    "1/8T",
    "1/16",
    "1/32.",
    "1/16T",
    "1/32",
    "1/64.",
    "1/32T",
    "1/64",
    "1/64T",
    "1/128"
};
// Both source rows of all eight modulation slots, 56 names for 0 to 55. From position 24 each
// oscillator takes eight places, four signals with a (+) and a (+-) entry each, so oscillator 3
// starts at 24 + 2 * 8 = 40. The default 12 of row 84 is "EG 1 (+)".
const char* const modSources[] = {
    "None",
    "Breath (+)",
    "Breath (+-)",
    "Vibrato (+-)",
    "Vibrato Raw (+)",
    "Pitch Bend (+-)",
    "Glide (+)",
    "Note (+)",
    "Note (+-)",
    "Velocity (+)",
    "Velocity (+-)",
    "Gate (+)",
    "EG 1 (+)",
    "EG 1 (+-)",
    "EG 2 (+)",
    "EG 2 (+-)",
    "EG 3 (+)",
    "EG 3 (+-)",
    "EG 4 (+)",
    "EG 4 (+-)",
    "LFO 1 (+)",
    "LFO 1 (+-)",
    "LFO 2 (+)",
    "LFO 2 (+-)",
    "OSC 1 (+)",
    "OSC 1 (+-)",
    "OSC 1 SAW (+)",
    "OSC 1 SAW (+-)",
    "OSC 1 TRI (+)",
    "OSC 1 TRI (+-)",
    "OSC 1 PWM (+)",
    "OSC 1 PWM (+-)",
    "OSC 2 (+)",
    "OSC 2 (+-)",
    "OSC 2 SAW (+)",
    "OSC 2 SAW (+-)",
    "OSC 2 TRI (+)",
    "OSC 2 TRI (+-)",
    "OSC 2 PWM (+)",
    "OSC 2 PWM (+-)",
    "OSC 3 (+)",
    "OSC 3 (+-)",
    "OSC 3 SAW (+)",
    "OSC 3 SAW (+-)",
    "OSC 3 TRI (+)",
    "OSC 3 TRI (+-)",
    "OSC 3 PWM (+)",
    "OSC 3 PWM (+-)",
    "OSC 4 (+)",
    "OSC 4 (+-)",
    "OSC 4 SAW (+)",
    "OSC 4 SAW (+-)",
    "OSC 4 TRI (+)",
    "OSC 4 TRI (+-)",
    "OSC 4 Noise (+)",
    "OSC 4 Noise (+-)"
};
// The destination row of each slot, 45 names for 0 to 44. From position 3 each oscillator takes
// six places in the same order, so oscillator 2 starts at 9 and oscillator 4 at 21; oscillator 4
// has its noise level where the others have the PWM level. The default 3 of row 86 is "OSC 1
// Pitch".
const char* const modDestinations[] = {
    "None",
    "OSC Master Pitch",
    "OSC Master PWM Width",
    "OSC 1 Pitch",
    "OSC 1 FM",
    "OSC 1 SAW Level",
    "OSC 1 TRI Level",
    "OSC 1 PWM Level",
    "OSC 1 PWM Phase",
    "OSC 2 Pitch",
    "OSC 2 FM",
    "OSC 2 SAW Level",
    "OSC 2 TRI Level",
    "OSC 2 PWM Level",
    "OSC 2 PWM Phase",
    "OSC 3 Pitch",
    "OSC 3 FM",
    "OSC 3 SAW Level",
    "OSC 3 TRI Level",
    "OSC 3 PWM Level",
    "OSC 3 PWM Phase",
    "OSC 4 Pitch",
    "OSC 4 FM",
    "OSC 4 SAW Level",
    "OSC 4 TRI Level",
    "OSC 4 Noise Level",
    "OSC 4 PWM Phase",
    "Filter 1 Frequency",
    "Filter 1 Resonance",
    "Filter 2 Frequency",
    "Filter 2 Resonance",
    "Filter 3 Frequency",
    "Filter 3 Resonance",
    "Filter 3 Mix",
    "AMP Master Level",
    "AMP 1 Level",
    "AMP 2 Level",
    "EG 1 Rate",
    "EG 2 Rate",
    "EG 3 Rate",
    "EG 4 Rate",
    "Exciter Frequency",
    "Exciter Mix",
    "Enhancer Delay",
    "Enhancer Mix"
};
// Rows 130 to 133, 62 names for 0 to 61. The external inputs take the first three places, so the
// default 3 of all four rows is "TRI".
const char* const oscWaveforms[] = {
    "Ext.In L+R",
    "Ext.In L",
    "Ext.In R",
    "TRI",
    "SIN",
    "ASax",
    "Clarinet",
    "D50Saw",
    "Harmonica",
    "Oboe",
    "Tb",
    "Tp",
    "BO_1_C5HH",
    "BO_2_C5HH",
    "BOTC01_C5HH",
    "BOTC02_C5HH",
    "TC06",
    "TC07",
    "TC08",
    "TC09",
    "LC_BOTC",
    "LC_JSB_LM",
    "LC_JSB_MM",
    "LC_KH_LH",
    "LC_KH_MH",
    "LC_BO_LH_RO25_T0",
    "LC_BO_LH_RO25_T1",
    "LC_BO_LH_RO25_T2",
    "LC_BO_LH_RO25_T3",
    "LC_BO_LH_RO25_T4",
    "LC_BO_LH_RO25_T5",
    "LC_BO_LH_RO25_T6",
    "LC_BO_LH_RO25_T7",
    "LC_BO_LH_RO25_T8",
    "LC_BO_LH_ROMAX_T0",
    "LC_BO_LH_ROMAX_T1",
    "LC_BO_LH_ROMAX_T2",
    "LC_BO_LH_ROMAX_T3",
    "LC_BO_LH_ROMAX_T4",
    "LC_BO_LH_ROMAX_T5",
    "LC_BO_LH_ROMAX_T6",
    "LC_BO_LH_ROMAX_T7",
    "LC_BO_LH_ROMAX_T8",
    "LC_WO_LH_RO2",
    "LC_TC_LH_T0",
    "LC_TC_LH_T1",
    "LC_TC_LH_T2",
    "LC_TC_LH_T3",
    "LC_TC_LH_T4",
    "LC_TC_LH_T5",
    "LC_TC_LH_T6",
    "LC_TC_LH_T7",
    "LC_TC_LH_T8",
    "LC_TC_MH_T0",
    "LC_TC_MH_T1",
    "LC_TC_MH_T2",
    "LC_TC_MH_T3",
    "LC_TC_MH_T4",
    "LC_TC_MH_T5",
    "LC_TC_MH_T6",
    "LC_TC_MH_T7",
    "LC_TC_MH_T8"
};

// The names with their number, since the arrays carry no end marker. It only points at arrays that
// live as long as the program, so it can be copied freely. Null names with a count of 0 mean that
// there is no list.
struct ChoiceList
{
    const char* const* names;
    int count;
};

// Takes the array by reference so that the compiler deduces its length: listOf(filterTypes) has a
// count of 4. Adding a name to an array therefore needs no change here, only a new maximum in the
// row.
template <int N>
constexpr ChoiceList listOf(const char* const (&names)[N]) { return { names, N }; }

// Picks the list by row number, because ParameterInfo has no field for it. Whoever moves a choice
// row must move its number here too.
ChoiceList choicesOf(unsigned index)
{
    // The index test comes first because it guards the table read. The type test drops rows that
    // lie inside a range tested below but have no names, such as the depth row 87 within 84 to
    // 115.
    if (index >= ZalParameters::count || parameterRows[index].type != ZalParameters::typeChoice)
        return { nullptr, 0 };
    if (index == 36 || index == 41)
        return listOf(filterTypes);
    if (index == 46)
        return listOf(filterConnections);
    if (index == 76 || index == 80)
        return listOf(lfoWaveforms);
    if (index == 119)
        return listOf(glideModes);
    if (index >= 146 && index <= 149)
        return listOf(breathSubMods);
    if (index == 138 || index == 139)
        return listOf(lfoBeats);
    // Each slot has four rows: source 1, source 2, destination, depth. Row 90 gives 6 % 4 = 2, a
    // destination; row 89 gives 5 % 4 = 1, a source. Depth rows, with remainder 3, have already
    // left through the type test.
    if (index >= 84 && index <= 115)
        return (index - 84) % 4 == 2 ? listOf(modDestinations) : listOf(modSources);
    if (index >= 130 && index <= 133)
        return listOf(oscWaveforms);
    // A choice row without a branch above ends here. valueToText() would then write its number and
    // textToValue() would give 0, so a new choice row needs a branch as well as a list.
    return { nullptr, 0 };
}
}

namespace ZalParameters
{
// The pointer leads into the constant table, so it stays valid and is not the caller's to free. An
// index past the end gives null; so does the -1 of findIndex() once converted to unsigned, as it
// becomes a very large number.
const ParameterInfo* info(unsigned index)
{
    return index < count ? &parameterRows[index] : nullptr;
}

// Sets choiceCount on every path. An index past the end or a row that is no choice gives 0 and
// null, so a loop up to the count needs no null test. The count is the only limit, as the array
// has no terminator.
const char* const* choices(unsigned index, int& choiceCount)
{
    const ChoiceList list = choicesOf(index);
    choiceCount = list.count;
    return list.names;
}

// Compares whole identifiers row by row, case included, and gives the first match, or -1 for null
// or an unknown one. "Lfo1BPMSync" gives 78 and "Lfo2BpmSync" gives 82, each only in that
// spelling. Identifiers must stay unique: a later duplicate would never be found.
int findIndex(const char* identifier)
{
    if (identifier == nullptr)
        return -1;
    for (unsigned i = 0; i < count; ++i)
        if (std::strcmp(parameterRows[i].identifier, identifier) == 0)
            return static_cast<int>(i);
    return -1;
}

// Limits without rounding, so 1.6 in a choice row stays 1.6.
float clamp(unsigned index, float value)
{
    // Without a row there is no range and no default, so the value goes back as it came, finite or
    // not.
    if (index >= count)
        return value;
    const ParameterInfo& row = parameterRows[index];
    // A non-finite value from a host or a file never reaches the voice.
    if (!std::isfinite(value))
        return row.defaultValue;
    // Relies on the finite test above: NaN fails both comparisons and would pass through
    // unchanged. In row 37, 12 becomes 10 and -1 becomes 0, while an infinity has already become
    // the default 1.7 and not the nearer limit.
    return value < row.minimum ? row.minimum : (value > row.maximum ? row.maximum : value);
}

// The row's type chooses the form, and a value that its branch turns down falls through to the
// two-decimal form at the end. The value is not clamped first. An index past the end gives empty
// text.
std::string valueToText(unsigned index, float value)
{
    if (index >= count)
        return {};
    const ParameterInfo& row = parameterRows[index];
    // Anything from one half up counts as on; NaN fails the comparison and gives "Off".
    if (row.type == typeOnOff)
        return value >= 0.5f ? "On" : "Off";
    // The range test also keeps out NaN and values too large for the cast to int. What fails it is
    // written as a plain number: 4 in row 36 becomes "4.00".
    if (row.type == typeChoice && value >= row.minimum && value <= row.maximum)
    {
        const ChoiceList list = choicesOf(index);
        // Cuts the fraction and does not round: 1.9 in row 36 gives position 1, "LPF12".
        const int position = static_cast<int>(value - row.minimum);
        // Checks the list's own length as well, so a row maximum larger than its list cannot read
        // past the names; the number is written in that case.
        if (list.names != nullptr && position >= 0 && position < list.count)
            return list.names[position];
        return std::to_string(static_cast<int>(value));
    }
    // Converting a float outside the range of int is undefined, so the limit stays below 2^31 =
    // 2147483648. The fraction is cut towards zero: -1.5 becomes "-1".
    if (row.type == typeInteger && std::isfinite(value) && std::fabs(value) < 2.0e9f)
        return std::to_string(static_cast<int>(value));
    // The classic locale: a host may have set a decimal comma, and program
    // files must read the same everywhere.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Without std::fixed the precision would count significant digits, and 12.34 would come out as
    // "12". With it 1.7 becomes "1.70", and 1.234 becomes "1.23", so finer steps are lost when the
    // text is read back.
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

namespace
{
// strtod in the C locale: under a host's decimal-comma locale "1.70" would read as 1.
double numberInCLocale(const char* text)
{
    // Made at the first call and kept for the rest of the program; the language runs this
    // initialisation once even when several threads arrive together. It is a separate object, so
    // the host's own locale setting is left alone.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // With no end pointer, text after the number is ignored: "2.5 dB" gives 2.5. Text that does
    // not start with a number gives 0.
    return strtod_l(text, nullptr, cLocale);
}
}

// The result is not limited to the row's range: "50" in a row that ends at 10 gives 50, and strtod
// also accepts "inf" and "nan". clamp() is the step that brings such values back into range. An
// index past the end gives 0.
float textToValue(unsigned index, const char* text)
{
    if (index >= count)
        return 0.0f;
    // strcasecmp() and strtod_l() need a real string, so null is replaced before either can see
    // it.
    if (text == nullptr)
        text = "";
    const ParameterInfo& row = parameterRows[index];
    switch (row.type)
    {
        case typeOnOff:
            // The words must be tried before the number, since strtod reads both of them as 0 and
            // "On" would switch the parameter off.
            if (strcasecmp(text, "On") == 0)
                return 1.0f;
            if (strcasecmp(text, "Off") == 0)
                return 0.0f;
            // Numbers are taken too, without rounding: "0.7" gives 0.7, which valueToText() shows
            // as "On".
            return static_cast<float>(numberInCLocale(text));
        case typeChoice:
        {
            const ChoiceList list = choicesOf(index);
            // Whole names are compared, ignoring case, so "1/4", "1/4." and "1/4T" stay apart as
            // 8, 6 and 10. The position is returned without adding the row's minimum, which
            // valueToText() does subtract; the two agree because every choice row starts at 0.
            for (int i = 0; i < list.count; ++i)
                if (strcasecmp(text, list.names[i]) == 0)
                    return static_cast<float>(i);
            // An unknown name gives the first entry and not the row's default: 0 for row 130,
            // where the default is 3. Digits are not taken as a position, so "3" gives 0 there as
            // well.
            return 0.0f;
        }
        // These three types are read alike. An integer row is not rounded here: "2.7" gives 2.7,
        // which valueToText() would write as "2".
        case typeContinuous:
        case typeCents:
        case typeInteger:
            return static_cast<float>(numberInCLocale(text));
        // A row whose type is none of the five gives 0, so a new type needs its own case here.
        default:
            return 0.0f;
    }
}
}
