/*
 * Shortens the texts of a parsed program tree in place. The bank function hands each entry to the
 * state function, which looks up a limit for each text field and passes it as a budget to a
 * recursive walk. Every cut goes through cutProgramText.
 */
#include "processor/ProgramTexts.h"

#include "engine/ZalProgram.h"

namespace zal
{
namespace
{
// Readers find a text by a case-blind name and take all text below it.
int textLimitOf (const juce::String& tag)
{
    if (tag.equalsIgnoreCase ("Name"))
        return ZalProgram::maxNameLength;
    if (tag.equalsIgnoreCase ("Author"))
        return ZalProgram::maxAuthorLength;
    if (tag.equalsIgnoreCase ("Comment"))
        return ZalProgram::maxCommentLength;
    if (tag.equalsIgnoreCase ("PatchMD5"))
        return ZalProgram::maxPatchDigestLength;
    // A negative limit marks a tag that is left alone.
    return -1;
}

// Cuts the texts below the element, in document order, to what is left of
// the limit.
void cutTextsBelow (juce::XmlElement& element, int& charactersLeft)
{
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (! child->isTextElement())
        {
            cutTextsBelow (*child, charactersLeft);
            continue;
        }
        const auto text = child->getText();
        const auto cut = cutProgramText (text, charactersLeft);
        // With 10 characters left, texts of 7 and 6 keep 7 and 3, and whatever follows gets 0.
        charactersLeft -= cut.length();
        if (cut.getNumBytesAsUTF8() != text.getNumBytesAsUTF8())
            child->setText (cut);
    }
}
} // namespace

juce::String cutProgramText (const juce::String& text, int maxCharacters)
{
    const auto utf8 = text.toRawUTF8();
    const auto cut = ZalProgram::cutText (utf8, juce::jmax (0, maxCharacters));
    // Equal byte counts mean nothing was cut, so the given string goes back unchanged.
    return cut.size() == text.getNumBytesAsUTF8() ? text : juce::String::fromUTF8 (cut.data(), (int) cut.size());
}

void cutProgramTexts (juce::XmlElement& state)
{
    // Repeated elements are all visited, and each field starts with its full limit.
    for (auto* current : state.getChildIterator())
        if (current->getTagName().equalsIgnoreCase ("CurrentProgram"))
            for (auto* program : current->getChildIterator())
                if (program->getTagName().equalsIgnoreCase ("ZALProgram"))
                    for (auto* field : program->getChildIterator())
                        if (auto limit = textLimitOf (field->getTagName()); limit >= 0)
                            cutTextsBelow (*field, limit);
}

void cutBankProgramTexts (juce::XmlElement& bank)
{
    for (auto* entry : bank.getChildIterator())
        cutProgramTexts (*entry);
}
} // namespace zal
