#include "processor/OutsideXml.h"
#include "processor/XmlDocumentText.h"
#include "processor/ZalAudioProcessor.h"

#include <iostream>

void ZalAudioProcessor::browseForProgramFile()
{
    // Every file is offered: any XML document is applied.
    zal::fileDialogs::Request request;
    request.save = false;
    request.title = TRANS ("Select the program file to load...");
    zal::fileDialogs::launch (programFileDialog, request, [this] (const juce::File& chosen) {
        if (chosen != juce::File())
            loadProgramFile (chosen);
    });
}

bool ZalAudioProcessor::loadProgramFile (const juce::File& file, juce::String* whyNot)
{
    // A program file comes from anywhere: it goes through the guarded parser.
    auto parsed = zal::parseOutsideXml (file);
    if (parsed.element == nullptr)
    {
        const auto reason = parsed.error.isNotEmpty() ? parsed.error : juce::String ("not an XML document");
        std::cerr << "ZAL3: program file not loaded: " << file.getFullPathName() << ": " << reason << std::endl;
        if (whyNot != nullptr)
            *whyNot = reason;
        return false;
    }

    // The bank, the program index and the compare snapshot stay as they are:
    // the loaded sound is a modified version of the current bank entry.
    applyProgramStateXml (*parsed.element, true);
    return true;
}

juce::String ZalAudioProcessor::createProgramFileText (juce::String& whyNot)
{
    auto state = createProgramStateXml();
    if (state == nullptr)
    {
        whyNot = "the program could not be read";
        return {};
    }
    updatePatchMD5 (*state);
    auto format = juce::XmlElement::TextFormat();
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    auto checked = zal::xmlDocumentTextWithin (*state, zal::OutsideXmlLimits { maxProgramFileBytes, 32 }, format);
    whyNot = checked.whyNot;
    return checked.text;
}
