#include "processor/ZalAudioProcessor.h"

#include "effects/KdfxCore.h"
#include "engine/ZalCore.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
const juce::XmlElement* firstChild (const juce::XmlElement* parent, juce::StringRef tag)
{
    return parent != nullptr ? parent->getChildByName (tag) : nullptr;
}

// The sound texts of one Parameters element, skipping the table's place-holders.
void appendParameterTexts (const juce::XmlElement* parameters, juce::String& text)
{
    if (parameters == nullptr)
        return;
    for (auto* child : parameters->getChildIterator())
        if (! child->getTagName().contains ("Dummy"))
            text << child->getAllSubText();
}

bool isEffectTag (const juce::String& tag)
{
    for (int i = 0; i < ZalAudioProcessor::numEffects; ++i)
        if (tag.equalsIgnoreCase ("Fx" + juce::String (i)))
            return true;
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> ZalAudioProcessor::createProgramStateXml()
{
    char* text = nullptr;
    engine->saveProgramToXml (text);
    std::unique_ptr<char[]> owned (text);
    auto root = juce::parseXML (juce::String::fromUTF8 (text != nullptr ? text : ""));
    if (root == nullptr)
        return nullptr;

    auto fxProgram = std::make_unique<juce::XmlElement> ("FXProgram");
    for (int i = 0; i < effects.size(); ++i)
    {
        auto* effect = effects.getUnchecked (i);
        auto* fx = fxProgram->createNewChildElement ("Fx" + juce::String (i));
        fx->createNewChildElement ("FxName")->addTextElement (juce::String::fromUTF8 (effect->name.c_str()));
        auto* parameters = fx->createNewChildElement ("Parameters");
        for (int k = 0; k < effect->getNumParameters(); ++k)
            parameters->createNewChildElement (effect->getParameterInfo (k)->identifier)
                ->addTextElement (juce::String::fromUTF8 (effect->getParameterText (k).c_str()));
    }

    if (auto* current = root->getChildByName ("CurrentProgram"))
        current->addChildElement (fxProgram.release());
    return root;
}

void ZalAudioProcessor::applyProgramStateXml (const juce::XmlElement& state, bool notify)
{
    engine->loadProgramFromXml (state.toString().toRawUTF8());

    if (auto* current = state.getChildByName ("CurrentProgram"))
    {
        if (auto* fxProgram = current->getChildByName ("FXProgram"))
        {
            for (auto* fx : fxProgram->getChildIterator())
                applyFxProgramXml (*fx);
        }
        else
        {
            // A program without effect settings: defaults, every effect bypassed.
            for (auto& fx : defaultFxPrograms)
                if (fx != nullptr)
                    applyFxProgramXml (*fx);
            for (auto* name : { "ZAL Phaser", "ZAL Chorus", "ZAL Delay1", "ZAL Delay2", "ZAL Reverb" })
                bypassEffectByName (name);
        }
    }

    if (notify)
    {
        pushParametersToHost();
        broadcast ([] (Listener& l) { l.programDataChanged(); });
    }
}

void ZalAudioProcessor::applyFxProgramXml (const juce::XmlElement& fxElement)
{
    auto* nameElement = fxElement.getChildByName ("FxName");
    auto* parameters = fxElement.getChildByName ("Parameters");
    if (nameElement == nullptr || parameters == nullptr || nameElement->getFirstChildElement() == nullptr
        || ! nameElement->getFirstChildElement()->isTextElement())
        return;

    const auto name = nameElement->getFirstChildElement()->getText();
    for (auto* effect : effects)
    {
        if (juce::String::fromUTF8 (effect->name.c_str()) != name)
            continue;
        for (auto* child : parameters->getChildIterator())
        {
            auto* textNode = child->getFirstChildElement();
            if (textNode == nullptr || ! textNode->isTextElement())
                continue;
            const auto tag = child->getTagName().substring (0, 100);
            for (int k = 0; k < effect->getNumParameters(); ++k)
            {
                if (juce::String (effect->getParameterInfo (k)->identifier).substring (0, 100) == tag)
                {
                    effect->setParameterFromText (k, textNode->getText().toStdString());
                    break;
                }
            }
        }
    }
}

void ZalAudioProcessor::pushParametersToHost()
{
    // On JUCE's message thread the VST3 controller takes every value and
    // tells the host at once. From any other thread (a restored state, a
    // program change on the audio thread) the wrapper would hand the value
    // to the host with the next block, and JUCE's host hands such values back
    // into the controller and the parameter later, when a newer load may
    // have replaced them (a restore loads a program and then its edited sound
    // over it). There the parameters only take their values, and the
    // hand-over timer announces them to the host and the listeners, read as
    // they are then. The constructor's load reaches no host yet: activation
    // announces it.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    auto push = [this, onMessageThread] (int index, float plain)
    {
        auto* parameter = hostParameters[index];
        const auto& range = parameter->getNormalisableRange();
        const float value = range.convertTo0to1 (range.snapToLegalValue (plain));
        if (onMessageThread)
            parameter->setValueNotifyingHost (value);
        else
            parameter->setValue (value);
    };

    pushingThread.store (juce::Thread::getCurrentThreadId());
    for (int i = 0; i < numSynthParameters; ++i)
        push (i, engine->getParameter ((unsigned) i)); // atomic: host automation may store meanwhile

    int index = numSynthParameters;
    for (auto* effect : effects)
        for (int k = 0; k < effect->getNumParameters(); ++k)
            push (index++, effect->getParameter (k));
    pushingThread.store (nullptr);

    if (onMessageThread)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    else if (constructionFinished)
        requestHostAnnouncement();
}

juce::String ZalAudioProcessor::computePatchMD5 (const juce::XmlElement& state)
{
    auto* current = state.getChildByName ("CurrentProgram");
    auto* program = firstChild (current, "ZALProgram");
    if (program == nullptr)
        return {};

    juce::String text;
    appendParameterTexts (program->getChildByName ("Parameters"), text);

    if (auto* fxProgram = current->getChildByName ("FXProgram"))
    {
        for (auto* fx : fxProgram->getChildIterator())
        {
            if (! isEffectTag (fx->getTagName()))
                continue;
            if (auto* name = fx->getChildByName ("FxName"))
                text << name->getAllSubText();
            appendParameterTexts (fx->getChildByName ("Parameters"), text);
        }
    }
    return juce::MD5 (text.toUTF8()).toHexString();
}

juce::String ZalAudioProcessor::updatePatchMD5 (juce::XmlElement& state)
{
    auto* current = state.getChildByName ("CurrentProgram");
    auto* program = current != nullptr ? current->getChildByName ("ZALProgram") : nullptr;
    if (program == nullptr || program->getChildByName ("Parameters") == nullptr)
        return {};
    auto* comment = program->getChildByName ("Comment");
    if (comment == nullptr)
        return {};

    const auto digest = computePatchMD5 (state);
    if (auto* old = program->getChildByName ("PatchMD5"))
        program->removeChildElement (old, true);

    auto* element = new juce::XmlElement ("PatchMD5");
    element->addTextElement (digest);
    int commentIndex = 0;
    for (auto* child : program->getChildIterator())
    {
        if (child == comment)
            break;
        ++commentIndex;
    }
    program->insertChildElement (element, commentIndex + 1);
    return digest;
}

juce::String ZalAudioProcessor::readPatchMD5 (const juce::XmlElement& state)
{
    auto* digest = firstChild (firstChild (state.getChildByName ("CurrentProgram"), "ZALProgram"), "PatchMD5");
    return digest != nullptr ? digest->getAllSubText() : juce::String();
}

juce::String ZalAudioProcessor::getProgramField (const juce::XmlElement& state, const juce::String& tag)
{
    auto* field = firstChild (firstChild (state.getChildByName ("CurrentProgram"), "ZALProgram"), tag);
    if (field == nullptr)
        return "(Error: Invalid Data)";
    auto* text = field->getFirstChildElement();
    return text != nullptr && text->isTextElement() ? text->getText() : juce::String();
}
