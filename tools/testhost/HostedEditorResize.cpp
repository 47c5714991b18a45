/*
 * Plays a DAW towards the plug-in's raw VST3 interfaces and returns texts about sizes that come
 * out wrong. checkHostedEditorResize takes a reference to the loaded module, makes a component and
 * controller of its own, connects them and creates an editor view that it does not attach to a
 * window. Each size goes through checkSizeConstraint, onSize and getSize; then storedEditorSize
 * saves the component's state into a ByteStream and searches it for the stored size. Teardown runs
 * backwards: view, connection, terminate, factory, module.
 */
#include "tools/testhost/HostedEditorResize.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
using namespace Steinberg;

// Releases a VST3 interface at scope end.
template <typename T>
struct Owned
{
    // Filled directly or through out(); neither releases a pointer already held, so fill it only
    // while it is null.
    T* p = nullptr;
    Owned() = default;
    Owned (const Owned&) = delete;
    ~Owned()
    {
        if (p != nullptr)
            p->release();
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    void** out() { return reinterpret_cast<void**> (&p); }
};

// What a host hands getState: a growing memory stream.
class ByteStream : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is fixed because the stream lives on storedEditorSize's stack: a release must not
    // delete it, and queryInterface need not count.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads stop at the end of the data: at position 8 of 10 bytes, a request for 4 gives 2.
        // At the end or past it nothing is copied, the count is 0 and the result is still
        // kResultOk.
        const auto n = (int32) juce::jmin ((int64) numBytes, (int64) data.getSize() - position);
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += juce::jmax (0, n);
        if (numBytesRead != nullptr)
            *numBytesRead = juce::jmax (0, n);
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Grows only when the write passes the end: 4 bytes at position 8 of 10 make 12. A write
        // wholly inside, after a seek back, keeps the tail.
        if ((size_t) position + (size_t) numBytes > data.getSize())
            data.setSize ((size_t) position + (size_t) numBytes);
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        position = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : (int64) data.getSize() + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    juce::MemoryBlock data;
    int64 position = 0;
};

// The plug-in's stored editor size, read from its own chunk in the component state.
juce::Point<int> storedEditorSize (Vst::IComponent& component)
{
    ByteStream stream;
    if (component.getState (&stream) != kResultOk)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (stream.data.getData());
    // The chunk's offset in the stream is not known, so the search moves on byte by byte. The
    // bound leaves room for the 8 header bytes, and a shorter stream skips the loop.
    for (size_t i = 0; i + 8 <= stream.data.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != 0x21324356)
            continue;
        // The header is the magic number and a little-endian text length, 4 bytes each: a length
        // of 300 makes a chunk of 308.
        const auto size = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);
        // A length running past the stream is taken as a chance match of the magic number, so the
        // search goes on.
        if (i + size > stream.data.getSize())
            continue;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) size))
        {
            auto* w = xml->getChildByName ("EditorWidth");
            auto* h = xml->getChildByName ("EditorHeight");
            if (w != nullptr && h != nullptr)
                return { w->getAllSubText().getIntValue(), h->getAllSubText().getIntValue() };
        }
    }
    // 0 x 0 stands for a missing chunk or element, as it does for a failed getState; the caller's
    // comparison then reports it.
    return {};
}

juce::String rectText (const ViewRect& r)
{
    return juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}
} // namespace

juce::StringArray checkHostedEditorResize (const juce::File& bundle)
{
    juce::StringArray failures;
    const auto module = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // The host has loaded the module already: this adds a reference to it.
    auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return { "the module " + module.getFullPathName() + " is not loaded" };
    using GetFactory = IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    Owned<IPluginFactory> factory;
    factory.p = getFactory != nullptr ? getFactory() : nullptr;
    if (! factory)
    {
        dlclose (handle);
        return { "no plug-in factory" };
    }

    {
        // A component and its controller, connected as a DAW connects them.
        Owned<Vst::IComponent> component;
        for (int32 i = 0; i < factory->countClasses() && ! component; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, component.out());
        }
        TUID controllerId {};
        Owned<Vst::IEditController> controller;
        if (component && component->initialize (nullptr) == kResultOk
            && component->getControllerClassId (controllerId) == kResultOk)
            factory->createInstance (controllerId, Vst::IEditController::iid, controller.out());
        // A failure in any step above leaves controller null, so this one test covers them all.
        if (! controller || controller->initialize (nullptr) != kResultOk)
        {
            dlclose (handle);
            return { "no edit controller" };
        }
        Owned<Vst::IConnectionPoint> componentPoint, controllerPoint;
        component->queryInterface (Vst::IConnectionPoint::iid, componentPoint.out());
        controller->queryInterface (Vst::IConnectionPoint::iid, controllerPoint.out());
        // Both sides must offer a connection point; each is then told of the other, so that
        // messages can pass both ways.
        if (componentPoint && controllerPoint)
        {
            componentPoint->connect (controllerPoint.p);
            controllerPoint->connect (componentPoint.p);
        }

        {
            Owned<IPlugView> view;
            view.p = controller->createView (Vst::ViewType::kEditor);
            if (! view)
                failures.add ("the controller gave no editor view");
            else
            {
                if (view->canResize() != kResultTrue)
                    failures.add ("the view says it cannot be resized: a host keeps its window at one size");

                // The wanted sizes are the largest of the shape 1460:800 (1.825) that fit the
                // request, but no smaller than 876 x 480. 1000 x 560 is bound by its width: 1000 /
                // 1.825 gives 548. 1460 x 600 is bound by its height: 600 * 1.825 gives 1095. 600
                // x 400 falls below the minimum, and 2628 x 1440 has the shape already.
                struct Request
                {
                    int width, height, wantWidth, wantHeight;
                };
                // A laptop-sized window, below the smallest step, far above, and unevenly stretched.
                for (const auto& r : { Request { 1000, 560, 1000, 548 }, Request { 600, 400, 876, 480 },
                                       Request { 2628, 1440, 2628, 1440 }, Request { 1460, 600, 1095, 600 } })
                {
                    ViewRect rect (0, 0, r.width, r.height);
                    // Taken now because checkSizeConstraint rewrites rect in place.
                    const auto asked = rectText (rect);
                    if (view->checkSizeConstraint (&rect) != kResultTrue)
                        failures.add ("checkSizeConstraint refused " + asked);
                    if (rect.getWidth() != r.wantWidth || rect.getHeight() != r.wantHeight)
                        failures.add ("asked " + asked + ", the view allowed " + rectText (rect) + ", expected "
                                      + juce::String (r.wantWidth) + " x " + juce::String (r.wantHeight));
                    // Applies the size the view allowed, not the one asked for, so getSize must
                    // give back exactly rect.
                    view->onSize (&rect);
                    ViewRect now;
                    view->getSize (&now);
                    if (now.getWidth() != rect.getWidth() || now.getHeight() != rect.getHeight())
                        failures.add ("after onSize (" + rectText (rect) + ") the view is " + rectText (now));
                    // The host's size is shown, not stored: the state keeps the player's View Size, Huge.
                    const auto stored = storedEditorSize (*component.p);
                    if (stored != juce::Point<int> (1460, 800))
                        failures.add ("after onSize (" + rectText (rect) + ") the state keeps " + juce::String (stored.x)
                                      + " x " + juce::String (stored.y) + ", not the View Size's 1460 x 800");
                }
            }
        }
        if (componentPoint && controllerPoint)
        {
            controllerPoint->disconnect (componentPoint.p);
            componentPoint->disconnect (controllerPoint.p);
        }
        controller->terminate();
        component->terminate();
    }
    // Released by hand because Owned would do it at the function's end, after dlclose may have
    // unmapped the factory's code; the null keeps the destructor from releasing again.
    factory.p->release();
    factory.p = nullptr;
    dlclose (handle);
    return failures;
}
