/*
 * Loads a VST3 plug-in from its Linux bundle and drives it through the raw interfaces. The path is
 * open, activate, any number of process calls, deactivate and close; both process overloads end in
 * run, which hands the processor the buffers that activate sized. A failed open leaves what it had
 * acquired in the members, and close releases whatever is set there.
 */
#include "tools/testhost/RawVst3Plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName (Vst::String128 text)
{
    // The + 1 copies the terminating zero: a name of 15 characters takes 16 * 2 = 32 bytes. The
    // target holds 128 characters, so a name may have at most 127.
    std::memcpy (text, name, (std::char_traits<char16_t>::length (name) + 1) * sizeof (char16_t));
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

namespace
{
// The constant false lets open store the message and leave in a single return statement.
bool fail (juce::String& error, const juce::String& text)
{
    error = text;
    return false;
}
} // namespace

bool RawVst3Plugin::open (const juce::File& bundle, Vst::IComponentHandler& handler, juce::String& error)
{
    // For Synth.vst3 this gives Synth.vst3/Contents/x86_64-linux/Synth.so.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail (error, "cannot load " + library.getFullPathName() + ": " + juce::String (dlerror()));
    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (dlsym (module, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || ! entry (module))
        return fail (error, "no VST3 entry points");
    // Set only once ModuleEntry has succeeded, so that close calls ModuleExit only for a module
    // that was entered.
    entered = true;
    factory = getFactory();

    PClassInfo info {};
    bool found = false;
    // Stops at the first audio effect class, which leaves its class ID in info for createInstance.
    for (int32 i = 0; i < factory->countClasses() && ! found; ++i)
        found = factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
    if (! found || factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component) != kResultOk)
        return fail (error, "no audio component");
    component->initialize (&application);

    TUID controllerClass {};
    // A component that names no separate controller class ends here with an error.
    if (component->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller) != kResultOk)
        return fail (error, "no edit controller");
    controller->initialize (&application);

    // The handler is in place before the two halves are connected, so edits reported during the
    // connection reach it. It must stay alive until close takes it away.
    controller->setComponentHandler (&handler);
    component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
    controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
    component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
    if (componentPoint == nullptr || controllerPoint == nullptr || processor == nullptr)
        return fail (error, "no connection points or audio processor");
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo p {};
        controller->getParameterInfo (i, p);
        names[p.id] = fromString128 (p.title);
        if ((p.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            programParameter = p.id;
            // The step count is one less than the number of programs: with 10 programs it is 9,
            // and program 5 has the normalized value 5/9.
            programSteps = p.stepCount;
        }
    }
    return true;
}

std::vector<Vst::ParamID> RawVst3Plugin::parameters (int32 required, int32 excluded) const
{
    std::vector<Vst::ParamID> ids;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo p {};
        controller->getParameterInfo (i, p);
        // The wrapper's MIDI controller parameters are recognised by title alone, so any other
        // parameter whose title starts this way is left out too.
        if ((p.flags & required) == required && (p.flags & excluded) == 0 && ! fromString128 (p.title).startsWith ("MIDI CC"))
            ids.push_back (p.id);
    }
    return ids;
}

void RawVst3Plugin::activate (int32 samplesPerBlock, double sampleRate)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, samplesPerBlock, sampleRate };
    // Also zeroes the inputs, which run never writes to. Their size becomes the largest block that
    // run will pass on.
    for (auto& c : channels)
        c.assign ((size_t) samplesPerBlock, 0.0f);
    // VST3 wants the setup while the component is inactive, and processing switched on only after
    // activation; deactivate goes the opposite way.
    processor->setupProcessing (setup);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->setActive (true);
    processor->setProcessing (true);
}

void RawVst3Plugin::process (Vst::IParameterChanges* changes, Vst::IParameterChanges* hostChanges)
{
    run ((int32) channels[0].size(), nullptr, nullptr, hostChanges, changes);
}

void RawVst3Plugin::process (int32 numSamples, Vst::IEventList* events, Vst::ProcessContext* context,
                             Vst::IParameterChanges* hostChanges)
{
    run (numSamples, events, context, hostChanges, nullptr);
}

void RawVst3Plugin::run (int32 numSamples, Vst::IEventList* events, Vst::ProcessContext* context,
                         Vst::IParameterChanges* hostChanges, Vst::IParameterChanges* pluginChanges)
{
    float* outs[] { channels[0].data(), channels[1].data() };
    float* ins[] { channels[2].data(), channels[3].data() };
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = ins;
    output.channelBuffers32 = outs;
    // Its constructor already selects realtime mode and 32-bit samples, matching the setup in
    // activate.
    Vst::ProcessData data;
    // A longer request is cut to the buffers: 300 samples after an activation with 256 process
    // 256.
    data.numSamples = juce::jmin (numSamples, (int32) channels[0].size());
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputEvents = events;
    data.processContext = context;
    data.inputParameterChanges = hostChanges;
    data.outputParameterChanges = pluginChanges;
    processor->process (data);
}

void RawVst3Plugin::deactivate()
{
    processor->setProcessing (false);
    component->setActive (false);
}

StateStream RawVst3Plugin::saveState()
{
    // The stream is reference counted, so the deleter releases it instead of deleting it.
    StateStream stream (new MemoryStream(), [] (MemoryStream* s) { s->release(); });
    component->getState (stream.get());
    // Writing leaves the position at the end, where a reader would find nothing.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// Pointers are cleared as they are released, so a second call, such as the destructor's, does
// nothing.
void RawVst3Plugin::close()
{
    if (processor != nullptr)
    {
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
        processor = nullptr;
    }
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();
    componentPoint = controllerPoint = nullptr;
    if (controller != nullptr)
    {
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
        controller = nullptr;
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
        component = nullptr;
    }
    if (factory != nullptr)
        factory->release();
    factory = nullptr;
    // ModuleExit comes after the last release and before dlclose, since the objects' code and the
    // function itself live in the library.
    if (entered)
        if (auto exitModule = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
            exitModule();
    entered = false;
    if (module != nullptr)
        dlclose (module);
    module = nullptr;
}
