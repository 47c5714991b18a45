// Logs, per block, what the host reports: the block's length, the
// transport's PositionInfo and every MIDI event with its offset. Outputs
// silence. Records go into memory reserved up front and are written out when
// the host deactivates the plug-in and when it is deleted.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// One log entry of whichever kind. The members after kind have defaults, so Record {
// Record::activate } is complete as it stands and a block entry leaves the MIDI fields at 0.
struct Record
{
    enum Kind { block, midi, activate, deactivate } kind;
    int numSamples = 0;
    // The has flags tell a position the host reported as 0 from one it didn't report. Tempo has no
    // such flag, so a missing tempo is logged as 0.000.
    bool playing = false, hasSamples = false, hasPpq = false, nonRealtime = false;
    long long samples = 0;
    double ppq = 0.0, bpm = 0.0;
    int offset = 0, status = 0, data1 = 0, data2 = 0;
};

class PositionProbe final : public juce::AudioProcessor
{
public:
    PositionProbe()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // Room for 4 << 20 = 4194304 records, allocated here so that add() doesn't have to
        // allocate during processing.
        records.reserve (4 << 20);
        if (const char* path = std::getenv ("ZAL_PROBE_LOG"))
            logPath = path;
    }
    ~PositionProbe() override { flush(); }

    const juce::String getName() const override { return "ZAL Position Probe"; }
    // Logged in the same sequence as the blocks, so a restart by the host shows up between them.
    void prepareToPlay (double, int) override { add ({ Record::activate }); }
    void releaseResources() override
    {
        add ({ Record::deactivate });
        flush();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        Record r { Record::block };
        r.numSamples = buffer.getNumSamples();
        r.nonRealtime = isNonRealtime();
        // Both the play head and its position can be absent. The block is still logged then, with
        // playing 0 and both positions marked as none.
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
            {
                r.playing = position->getIsPlaying();
                if (const auto s = position->getTimeInSamples())
                {
                    r.hasSamples = true;
                    r.samples = *s;
                }
                if (const auto p = position->getPpqPosition())
                {
                    r.hasPpq = true;
                    r.ppq = *p;
                }
                if (const auto b = position->getBpm())
                    r.bpm = *b;
            }
        // The block goes in before its events, so each MIDI line in the log belongs to the nearest
        // block line above it.
        add (r);
        for (const auto event : midi)
        {
            Record m { Record::midi };
            m.offset = event.samplePosition;
            // Short messages leave the missing bytes at 0: a two-byte program change gets data2 0.
            m.status = event.numBytes > 0 ? event.data[0] : 0;
            m.data1 = event.numBytes > 1 ? event.data[1] : 0;
            m.data2 = event.numBytes > 2 ? event.data[2] : 0;
            add (m);
        }
        buffer.clear();
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void add (const Record& r)
    {
        // push_back stays within the reserved capacity and so doesn't reallocate. Once the vector
        // is full, further records are dropped until flush() empties it.
        if (records.size() < records.capacity())
            records.push_back (r);
    }

    void flush()
    {
        // Without a log path the records stay in memory, up to the capacity.
        if (logPath.empty() || records.empty())
            return;
        // Append mode, because one run can flush several times, once for each deactivation and
        // again from the destructor.
        if (FILE* f = std::fopen (logPath.c_str(), "a"))
        {
            for (const auto& r : records)
            {
                switch (r.kind)
                {
                    case Record::activate: std::fprintf (f, "activate\n"); break;
                    case Record::deactivate: std::fprintf (f, "deactivate\n"); break;
                    case Record::block:
                        // A position that wasn't reported prints as "none:0" and "none:0.000000",
                        // which keeps the number of columns the same for a reader that splits on
                        // spaces.
                        std::fprintf (f, "block n %d playing %d samples %s%lld ppq %s%.6f bpm %.3f offline %d\n", r.numSamples,
                                      r.playing ? 1 : 0, r.hasSamples ? "" : "none:", r.samples, r.hasPpq ? "" : "none:", r.ppq,
                                      r.bpm, r.nonRealtime ? 1 : 0);
                        break;
                    case Record::midi:
                        // The status is hexadecimal and the data bytes decimal: note-on 0x90, key
                        // 60, velocity 100 at sample 17 reads "midi at 17: 90 60 100".
                        std::fprintf (f, "  midi at %d: %02x %d %d\n", r.offset, r.status, r.data1, r.data2);
                        break;
                }
            }
            std::fclose (f);
        }
        // clear() keeps the vector's capacity, so recording can go on without a new allocation.
        records.clear();
    }

    std::vector<Record> records;
    std::string logPath;
};
} // namespace

// The entry point that JUCE's plug-in wrappers call; the wrapper takes ownership of the returned
// object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new PositionProbe(); }
