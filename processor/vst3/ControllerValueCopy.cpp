// The host's copy of the values in a VST3 host: JUCE's edit controller. Built
// into the VST3 plug-in only, where the VST3 SDK's definitions are.
#include "processor/HostValueCopy.h"
#include "processor/ZalAudioProcessor.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <limits>
#include <vector>

namespace
{
using namespace Steinberg;

class ControllerValueCopy final : public HostValueCopy
{
public:
    ControllerValueCopy (Vst::EditController& c, juce::AudioProcessor& p) : controller (c), processor (p) {}

    double read (int index) override
    {
        // A host parameter the controller lacks (no program one for a single program) holds nothing to compare.
        auto* parameter = parameterAt (index);
        return parameter != nullptr ? parameter->getNormalized() : std::numeric_limits<double>::quiet_NaN();
    }

    void write (int index, double value) override
    {
        // The base class's setter: JUCE's own passes the value on to the
        // processor (and the program's loads that program), which is where it
        // comes from.
        if (auto* parameter = parameterAt (index))
            parameter->Vst::Parameter::setNormalized (value);
    }

    Reading askHostToReadAgain() override
    {
        auto* handler = controller.getComponentHandler();
        if (handler == nullptr)
            return Reading::notNow;
        const auto result = handler->restartComponent (Vst::kParamValuesChanged);
        if (result == kResultOk)
            return Reading::done;
        return result == kNotImplemented ? Reading::never : Reading::notNow;
    }

private:
    // The controller makes its parameters after it has registered as the
    // processor's listener: they are looked up at first use.
    Vst::Parameter* parameterAt (int index)
    {
        if (parameters.empty() && ! findParameters())
            return nullptr;
        const auto slot = (size_t) (index - program);
        return slot < parameters.size() ? parameters[slot] : nullptr;
    }

    bool findParameters()
    {
        Vst::Parameter* programParameter = nullptr;
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programParameter = controller.getParameterObject (info.id);
        }
        std::vector<Vst::Parameter*> found { programParameter };
        for (auto* parameter : processor.getParameters())
        {
            // The wrapper's parameter IDs: the hash of each identifier, top bit clear.
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            const auto id = withId != nullptr ? (Vst::ParamID) withId->getParameterID().hashCode() & 0x7fffffffu : 0u;
            auto* object = withId != nullptr ? controller.getParameterObject (id) : nullptr;
            if (object == nullptr)
                return false;
            found.push_back (object);
        }
        parameters = std::move (found);
        return true;
    }

    Vst::EditController& controller;
    juce::AudioProcessor& processor;
    std::vector<Vst::Parameter*> parameters; // the program first, then the processor's in order
};

std::unique_ptr<HostValueCopy> copyForController (juce::AudioProcessorListener& listener, juce::AudioProcessor& processor)
{
    if (auto* controller = dynamic_cast<Vst::EditController*> (&listener))
        return std::make_unique<ControllerValueCopy> (*controller, processor);
    return nullptr;
}

[[maybe_unused]] const bool installed = [] {
    ZalAudioProcessor::setHostValueCopyFactory (&copyForController);
    return true;
}();
} // namespace
