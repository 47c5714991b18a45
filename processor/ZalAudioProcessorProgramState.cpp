#include "processor/ZalAudioProcessor.h"

#include "effects/KdfxCore.h"
#include "engine/ZalCore.h"
#include "processor/OutsideXml.h"

#include <juce_cryptography/juce_cryptography.h>

#include <limits>
#include <map>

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

//==============================================================================
// The engine reads a program from text. A state from outside may carry texts
// of many megabytes, which that text (and the engine's parse of it) would
// hold three times over: the engine is given the program's elements with
// its four texts held back and each value cut to what a value can be, and
// the texts are handed over once it has taken the program.
const char* const programTexts[] { "Name", "Author", "Comment", "PatchMD5" };

// A value as the engine reads it (a name of a few characters, or a number
// after white space) from at most 256 characters: white space in front
// becomes one space, and the number is cut after 255 characters.
juce::String valueText (const juce::String& text)
{
    constexpr int longest = 256;
    if (text.length() <= longest)
        return text;
    const auto number = text.trimStart();
    return (number.length() < text.length() ? " " + number : number).substring (0, longest);
}

// The element the engine finds: the first child of exactly that name.
const juce::XmlElement* engineChild (const juce::XmlElement* parent, const char* tag)
{
    if (parent != nullptr)
        for (auto* child = parent->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (! child->isTextElement() && child->getTagName() == tag)
                return child;
    return nullptr;
}

// An element's text as the engine takes it: its first child, when that is text.
const juce::XmlElement* engineText (const juce::XmlElement& element)
{
    auto* first = element.getFirstChildElement();
    return first != nullptr && first->isTextElement() ? first : nullptr;
}

struct EngineProgram
{
    std::unique_ptr<juce::XmlElement> document;
    const juce::XmlElement* program = nullptr; // the state's own ZALProgram
};

EngineProgram engineProgramOf (const juce::XmlElement& state)
{
    EngineProgram result;
    result.document = std::make_unique<juce::XmlElement> (state.getTagName());
    auto* current = engineChild (&state, "CurrentProgram");
    if (current == nullptr)
        return result;
    auto* currentCopy = result.document->createNewChildElement ("CurrentProgram");
    result.program = engineChild (current, "ZALProgram");
    if (result.program == nullptr)
        return result;

    auto* program = currentCopy->createNewChildElement ("ZALProgram");
    for (auto* tag : programTexts)
        if (engineChild (result.program, tag) != nullptr)
            program->createNewChildElement (tag);
    auto* parameters = engineChild (result.program, "Parameters");
    if (parameters == nullptr)
        return result;

    // Of values of one name the last one with a text counts; their order does not.
    std::map<juce::String, juce::String> values;
    for (auto* value = parameters->getFirstChildElement(); value != nullptr; value = value->getNextElement())
        if (auto* text = value->isTextElement() ? nullptr : engineText (*value))
            values[value->getTagName()] = valueText (text->getText());
    auto* parametersCopy = program->createNewChildElement ("Parameters");
    for (const auto& [tag, text] : values)
    {
        auto* value = new juce::XmlElement (tag);
        value->addTextElement (text);
        parametersCopy->prependChildElement (value);
    }
    return result;
}
} // namespace

std::unique_ptr<juce::XmlElement> ZalAudioProcessor::createProgramStateXml()
{
    char* text = nullptr;
    const int length = engine->saveProgramToXml (text);
    std::unique_ptr<char[]> owned (text);
    // The engine's text holds names and a comment from outside: it is read
    // by the program's own reader, with no cap on its size.
    auto parsed = zal::parseOutsideXml (text, text != nullptr ? (size_t) juce::jmax (0, length - 1) : 0,
                                        zal::OutsideXmlLimits { std::numeric_limits<size_t>::max(), 32 });
    auto root = std::move (parsed.element);
    if (root == nullptr)
    {
        juce::Logger::writeToLog ("ZAL3: the engine's program could not be read: " + parsed.error);
        return nullptr;
    }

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
    // One load at a time: a host's thread may load while the player does.
    const juce::ScopedLock hold (programStateLock);
    const auto engineProgram = engineProgramOf (state);
    if (engine->loadProgramFromXml (engineProgram.document->toString().toRawUTF8()))
    {
        for (auto* tag : programTexts)
        {
            auto* element = engineChild (engineProgram.program, tag);
            auto* text = element != nullptr ? engineText (*element) : nullptr;
            if (text == nullptr)
                continue;
            // A CR here was written as a reference: it stays.
            auto& field = tag == programTexts[0]   ? engine->program.name
                          : tag == programTexts[1] ? engine->program.author
                          : tag == programTexts[2] ? engine->program.comment
                                                   : engine->program.patchMD5;
            const auto limit = tag == programTexts[0]   ? ZalProgram::maxNameLength
                               : tag == programTexts[1] ? ZalProgram::maxAuthorLength
                               : tag == programTexts[2] ? ZalProgram::maxCommentLength
                                                        : ZalProgram::maxPatchDigestLength;
            field = ZalProgram::cutText (text->getText().toRawUTF8(), limit);
        }
    }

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
            // Each effect's own Bypass on; the host hears of it with the rest.
            for (int i = 0; i < effects.size(); ++i)
            {
                effects.getUnchecked (i)->setParameter (0, 1.0f);
                setHostValueQuietly (getFxParameterBaseIndex (effects.getUnchecked (i)->name), 1.0f);
            }
        }
    }

    if (notify)
    {
        pushParametersToHost();
        updateModifiedState();
        broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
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
    const juce::ScopedLock hold (programStateLock);
    // The parameters take the loaded values at once, quietly: how the host
    // hears of them depends on who loaded them (tellHostOfLoad).
    for (int i = 0; i < numSynthParameters; ++i)
        setHostValueQuietly (i, engine->getParameter ((unsigned) i)); // atomic: host automation may store meanwhile

    int index = numSynthParameters;
    for (auto* effect : effects)
        for (int k = 0; k < effect->getNumParameters(); ++k)
            setHostValueQuietly (index++, effect->getParameter (k));

    tellHostOfLoad();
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
