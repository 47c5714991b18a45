#pragma once

#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
#include <public.sdk/source/common/memorystream.h>

#include <map>
#include <memory>
#include <vector>

// Host objects of the plain VST3 hosts live for the whole check: reference
// counts are not needed.
template <typename Interface>
struct HostObject : Interface
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual (iid, Interface::iid) || iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// A component handler that takes every edit and asks nothing more.
struct QuietHandler : HostObject<Steinberg::Vst::IComponentHandler>
{
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }
};

struct HostApplication : HostObject<Steinberg::Vst::IHostApplication>
{
    explicit HostApplication (const char16_t* hostName) : name (hostName) {}
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;
    const char16_t* name;
};

// Parameter changes for one block, as a host hands them over or reads them back.
struct ValueQueue : HostObject<Steinberg::Vst::IParamValueQueue>
{
    Steinberg::Vst::ParamID id = 0;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (Steinberg::int32) points.size())
            return Steinberg::kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
    {
        index = (Steinberg::int32) points.size();
        points.emplace_back (offset, value);
        return Steinberg::kResultOk;
    }
};

struct ParameterChanges : HostObject<Steinberg::Vst::IParameterChanges>
{
    std::vector<std::unique_ptr<ValueQueue>> queues;
    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < (Steinberg::int32) queues.size() ? queues[(size_t) index].get() : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (Steinberg::int32) i;
                return queues[i].get();
            }
        index = (Steinberg::int32) queues.size();
        queues.push_back (std::make_unique<ValueQueue>());
        queues.back()->id = id;
        return queues.back().get();
    }
};

// The notes of one block, as a host hands them over.
struct EventList : HostObject<Steinberg::Vst::IEventList>
{
    std::vector<Steinberg::Vst::Event> events;
    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= (Steinberg::int32) events.size())
            return Steinberg::kResultFalse;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override
    {
        events.push_back (e);
        return Steinberg::kResultOk;
    }
};

inline juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
}

using StateStream = std::unique_ptr<Steinberg::MemoryStream, void (*) (Steinberg::MemoryStream*)>;

// The plug-in as a plain VST3 host holds it, without JUCE's hosting: the
// module and its factory, the component and its controller, connected, and
// stereo blocks of silence processed (256 samples at 48 kHz unless the
// activation says otherwise).
class RawVst3Plugin
{
public:
    static constexpr Steinberg::int32 blockSize = 256;

    explicit RawVst3Plugin (const char16_t* hostName) : application (hostName) {}
    ~RawVst3Plugin() { close(); }

    // Loads the bundle's module, creates the component and its controller,
    // gives the controller the host's handler and connects the two.
    bool open (const juce::File& bundle, Steinberg::Vst::IComponentHandler& handler, juce::String& error);
    // The parameters with every flag of `required` and none of `excluded`,
    // in the controller's order; never the wrapper's MIDI controller ones.
    std::vector<Steinberg::Vst::ParamID> parameters (Steinberg::int32 required, Steinberg::int32 excluded) const;
    void activate (Steinberg::int32 samplesPerBlock = blockSize, double sampleRate = 48000.0);
    // One block; the plug-in's output parameter changes go to `changes`,
    // `hostChanges` holds the host's for this block.
    void process (Steinberg::Vst::IParameterChanges* changes = nullptr, Steinberg::Vst::IParameterChanges* hostChanges = nullptr);
    // A block of numSamples (up to the activated size) with the host's notes,
    // transport and parameter changes, as a DAW plays a song; the output
    // stays in output (0 or 1) until the next block.
    void process (Steinberg::int32 numSamples, Steinberg::Vst::IEventList* events, Steinberg::Vst::ProcessContext* context,
                  Steinberg::Vst::IParameterChanges* hostChanges);
    const float* output (int channel) const { return channels[channel].data(); }
    void deactivate();
    // The component's state, read from its start.
    StateStream saveState();
    void close();

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    // Read once connected: the program change parameter and every title.
    Steinberg::Vst::ParamID programParameter = Steinberg::Vst::kNoParamId;
    Steinberg::int32 programSteps = 0;
    std::map<Steinberg::Vst::ParamID, juce::String> names;

private:
    void run (Steinberg::int32 numSamples, Steinberg::Vst::IEventList* events, Steinberg::Vst::ProcessContext* context,
              Steinberg::Vst::IParameterChanges* hostChanges, Steinberg::Vst::IParameterChanges* pluginChanges);

    HostApplication application;
    std::vector<float> channels[4]; // outputs, then inputs, a block each
    void* module = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
