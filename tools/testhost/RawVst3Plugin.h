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

struct HostApplication : HostObject<Steinberg::Vst::IHostApplication>
{
    explicit HostApplication (const char16_t* hostName) : name (hostName) {}
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;
    const char16_t* name;
};

inline juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text));
}

using StateStream = std::unique_ptr<Steinberg::MemoryStream, void (*) (Steinberg::MemoryStream*)>;

// The plug-in as a plain VST3 host holds it, without JUCE's hosting: the
// module and its factory, the component and its controller, connected, and
// stereo blocks of silence processed at 48 kHz.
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
    void activate();
    // One block; the plug-in's output parameter changes go to `changes`.
    void process (Steinberg::Vst::IParameterChanges* changes = nullptr);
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
    HostApplication application;
    void* module = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
