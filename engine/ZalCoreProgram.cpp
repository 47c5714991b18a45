// The program record's names and its XML form.
#include "engine/ZalCore.h"

#include "engine/ParameterTable.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>

namespace
{
void reportProgramXml(const char* text) { std::fprintf(stderr, "%s\n", text); }

// GetText gives null for an element without text, such as an empty Author. The empty string
// returned instead is needed because the loader assigns the result to a std::string, which must
// not be given a null pointer.
const char* textOf(const tinyxml2::XMLElement* element)
{
    const char* text = element->GetText();
    return text != nullptr ? text : "";
}

// The text of a parameter element: its first child that is not a comment,
// when that child is text.
const char* parameterText(const tinyxml2::XMLElement* element)
{
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        if (child->ToComment() != nullptr)
            continue;
        const tinyxml2::XMLText* text = child->ToText();
        return text != nullptr ? text->Value() : nullptr;
    }
    // An element that is empty or holds nothing but comments ends here. The loader skips it on
    // null, so that parameter keeps its default.
    return nullptr;
}
}

// Each text is cut to its limit where it reaches the program: here, in
// setProgram and in the processor's state apply path.
void ZalCore::setProgramName(const std::string& text)
{
    // Line feeds are dropped before the cut, so they use up none of the length limit: "Warm\nPad"
    // becomes "WarmPad".
    std::string name;
    name.reserve(text.size());
    for (char c : text)
        if (c != '\n')
            name += c;
    program.name = ZalProgram::cutText(name, ZalProgram::maxNameLength);
}

// Keeps the first line only: "Ann\nBob" gives "Ann". Without a line feed, find returns npos and
// substr takes the whole text.
void ZalCore::setProgramAuthor(const std::string& text)
{
    program.author = ZalProgram::cutText(text.substr(0, text.find('\n')), ZalProgram::maxAuthorLength);
}

// Unlike the name and author, the comment keeps its line breaks; only its length is limited.
void ZalCore::setProgramComment(const std::string& text)
{
    program.comment = ZalProgram::cutText(text, ZalProgram::maxCommentLength);
}

void ZalCore::setProgram(const ZalProgram& newProgram)
{
    // Whole-value stores: an overflow resync may read the values meanwhile.
    for (int i = 0; i < ZalProgram::numValues; ++i)
        std::atomic_ref<float>(program.values[i]).store(newProgram.values[i], std::memory_order_relaxed);
    // When the engine's own program is passed in, the texts stay as they are and the call comes
    // down to applying the values again.
    if (&newProgram != &program)
    {
        program.name = ZalProgram::cutText(newProgram.name, ZalProgram::maxNameLength);
        program.author = ZalProgram::cutText(newProgram.author, ZalProgram::maxAuthorLength);
        program.comment = ZalProgram::cutText(newProgram.comment, ZalProgram::maxCommentLength);
        program.patchMD5 = ZalProgram::cutText(newProgram.patchMD5, ZalProgram::maxPatchDigestLength);
    }
    // Comes after the stores, so that what is applied is the new program's values.
    applyAllParameters();
}

// Hands the caller a new[] buffer in out, to be released with delete[]. The returned size counts
// the terminating zero.
int ZalCore::saveProgramToXml(char*& out) const
{
    tinyxml2::XMLDocument doc;
    auto* state = doc.NewElement("ZALState");
    doc.InsertEndChild(state);
    auto* current = state->InsertNewChildElement("CurrentProgram");
    auto* zal = current->InsertNewChildElement("ZALProgram");
    const std::pair<const char*, const std::string*> texts[] = {
        { "Name", &program.name }, { "Author", &program.author },
        { "Comment", &program.comment }, { "PatchMD5", &program.patchMD5 }
    };
    for (const auto& [element, text] : texts)
        zal->InsertNewChildElement(element)->SetText(text->c_str());

    auto* parameters = zal->InsertNewChildElement("Parameters");
    // Each value is stored as text under its parameter's identifier. The loader finds it again by
    // that name, not by position, so renaming an identifier orphans the value in documents already
    // saved.
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        parameters->InsertNewChildElement(ZalParameters::info(i)->identifier)
            ->SetText(ZalParameters::valueToText(i, getParameter(i)).c_str());

    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // A CR can only come from a text, where a reader takes it as LF: it is
    // written as a reference.
    static constexpr char crReference[] = "&#13;";
    const char* printed = printer.CStr();
    const size_t printedLength = static_cast<size_t>(printer.CStrSize()); // includes the terminating zero
    const auto crs = static_cast<size_t>(std::count(printed, printed + printedLength, '\r'));
    // The reference is five characters and sizeof adds its zero, so replacing one CR grows the
    // text by 6 - 2 = 4. With 100 printed bytes and 2 CRs, the buffer is 108 bytes. This must
    // match what the loop below writes.
    const size_t length = printedLength + crs * (sizeof(crReference) - 2);
    out = new char[length];
    char* to = out;
    // The range includes the terminating zero, so the copy is terminated without a separate step.
    for (const char* from = printed; from < printed + printedLength; ++from)
        if (*from == '\r')
            to = std::copy(crReference, crReference + sizeof(crReference) - 1, to);
        else
            *to++ = *from;
    return static_cast<int>(length);
}

// Everything is gathered in a local program and handed over at the very end, so any return of
// false leaves the current program untouched.
bool ZalCore::loadProgramFromXml(const char* text)
{
    tinyxml2::XMLDocument doc;
    // The order matters: text is tested for null before its first character is read, and only a
    // non-empty text is parsed.
    if (text == nullptr || text[0] == '\0' || doc.Parse(text) != tinyxml2::XML_SUCCESS)
    {
        const char* error = text == nullptr || text[0] == '\0' ? "empty document" : doc.ErrorStr();
        std::fprintf(stderr, "Failed to parse XML: %s\n", error != nullptr ? error : "");
        return false;
    }

    const tinyxml2::XMLElement* state = doc.FirstChildElement("ZALState");
    if (state == nullptr)
        return reportProgramXml("Root element not found!"), false;
    const tinyxml2::XMLElement* current = state->FirstChildElement("CurrentProgram");
    if (current == nullptr)
        return reportProgramXml("CurrentProgram element not found!"), false;
    const tinyxml2::XMLElement* zal = current->FirstChildElement("ZALProgram");
    if (zal == nullptr)
        return reportProgramXml("ZALProgram element not found!"), false;

    // Parameters missing from the document keep their defaults, so a short
    // document gives a defined, complete program.
    ZalProgram working;
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        working.values[i] = ZalParameters::info(i)->defaultValue;

    const tinyxml2::XMLElement* name = zal->FirstChildElement("Name");
    if (name == nullptr)
        return reportProgramXml("Name element not found!"), false;
    const tinyxml2::XMLElement* author = zal->FirstChildElement("Author");
    if (author == nullptr)
        return reportProgramXml("Author element not found!"), false;
    const tinyxml2::XMLElement* comment = zal->FirstChildElement("Comment");
    if (comment == nullptr)
        return reportProgramXml("Comment element not found!"), false;
    working.name = textOf(name);
    working.author = textOf(author);
    working.comment = textOf(comment);
    // The digest is optional: its absence is reported, but loading goes on.
    if (const tinyxml2::XMLElement* digest = zal->FirstChildElement("PatchMD5"))
        working.patchMD5 = textOf(digest);
    else
        reportProgramXml("PatchMD5 element not found!");

    const tinyxml2::XMLElement* parameters = zal->FirstChildElement("Parameters");
    if (parameters == nullptr)
        return reportProgramXml("Parameters element not found!"), false;

    // Elements may come in any order. If a name appears twice, the later usable value wins.
    for (const tinyxml2::XMLElement* e = parameters->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        const char* valueText = parameterText(e);
        if (valueText == nullptr)
            continue;
        // An unknown name gives a negative index and is passed over, so it does not make the load
        // fail.
        const int index = ZalParameters::findIndex(e->Name());
        if (index >= 0)
            working.values[index] = ZalParameters::textToValue(static_cast<unsigned>(index), valueText);
    }

    // Clamp (non-finite values become defaults) before the values are stored.
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        working.values[i] = ZalParameters::clamp(i, working.values[i]);
    // The texts in the local program are still at full length; setProgram cuts them to their
    // limits as it stores them.
    setProgram(working);
    return true;
}
