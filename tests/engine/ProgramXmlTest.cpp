#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
std::string saved(ZalCore& core)
{
    char* text = nullptr;
    const int length = core.saveProgramToXml(text);
    std::string result(text, static_cast<size_t>(length - 1));
    EXPECT_EQ(text[length - 1], '\0');
    delete[] text;
    return result;
}

// Switches the process to a German locale (decimal comma), as Qt-based hosts
// do, built from the system's locale sources into a private folder.
class CommaLocale
{
public:
    CommaLocale()
    {
        const auto folder = std::filesystem::temp_directory_path() / ("zal-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return;
        setenv("LOCPATH", folder.c_str(), 1);
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (active)
            std::locale::global(std::locale("de_DE.UTF-8"));
        location = folder;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(location, ignored);
    }
    bool active = false;

private:
    std::filesystem::path location;
};

void checkRoundTrip()
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    std::mt19937 random(7);
    for (unsigned i = 0; i < 200; ++i)
    {
        const ParameterInfo* row = ZalCore::getParameterInfo(i);
        std::uniform_real_distribution<float> value(row->minimum, row->maximum);
        float v = value(random);
        if (row->type == 1 || row->type == 2 || row->type == 4)
            v = std::trunc(v);
        core.setParameter(i, v);
    }
    core.setProgramName("Warm Lead");
    core.setProgramAuthor("Someone");
    core.setProgramComment("line 1\nline 2 & <more>");
    core.program.patchMD5 = "0123456789abcdef0123456789abcdef";
    const std::string xml = saved(core);
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    EXPECT_NE(xml.find("<Osc1Sync>"), std::string::npos);

    ZalCore other;
    other.initialise();
    ASSERT_TRUE(other.loadProgramFromXml(xml.c_str()));
    for (unsigned i = 0; i < 200; ++i)
        EXPECT_NEAR(other.getParameter(i), core.getParameter(i), 0.005f) << ZalCore::getParameterInfo(i)->identifier;
    EXPECT_EQ(other.program.name, "Warm Lead");
    EXPECT_EQ(other.program.author, "Someone");
    EXPECT_EQ(other.program.comment, "line 1\nline 2 & <more>");
    EXPECT_EQ(other.program.patchMD5, core.program.patchMD5);
    EXPECT_EQ(xml.find(','), std::string::npos) << "a value written with a decimal comma";
}

std::string documentWith(const std::string& parameters, const std::string& extra = "<PatchMD5>abc</PatchMD5>")
{
    return "<ZALState><CurrentProgram><ZALProgram><Name>N</Name><Author>A</Author><Comment>C</Comment>" + extra
           + "<Parameters>" + parameters + "</Parameters></ZALProgram></CurrentProgram></ZALState>";
}
}

// Guards against the XML round trip losing or shifting values: random
// values in every row come back within the two-decimal rounding, also under
// a decimal-comma locale, where "1.70" once read as 1.0.
TEST(ProgramXml, RoundTripKeepsEveryValue)
{
    checkRoundTrip();
    CommaLocale comma;
    ASSERT_TRUE(comma.active) << "the de_DE locale could not be built (Debian package locales)";
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0); // the comma is in force
    checkRoundTrip();
}

// Guards against a broken document changing the engine: every failure
// returns false and leaves values and texts as they were.
TEST(ProgramXml, FailuresLeaveTheEngineUnchanged)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.setParameter(129, 4.0f);
    core.setProgramName("Kept");
    const std::string before = saved(core);
    const std::string failures[] = {
        "",
        "<ZALState><CurrentProgram>",
        "<Other/>",
        "<ZALState/>",
        "<ZALState><CurrentProgram/></ZALState>",
        "<ZALState><CurrentProgram><ZALProgram><Author/><Comment/><Parameters/></ZALProgram></CurrentProgram></ZALState>",
        "<ZALState><CurrentProgram><ZALProgram><Name/><Comment/><Parameters/></ZALProgram></CurrentProgram></ZALState>",
        "<ZALState><CurrentProgram><ZALProgram><Name/><Author/><Parameters/></ZALProgram></CurrentProgram></ZALState>",
        "<ZALState><CurrentProgram><ZALProgram><Name/><Author/><Comment/></ZALProgram></CurrentProgram></ZALState>",
    };
    testing::internal::CaptureStderr();
    for (const std::string& doc : failures)
        EXPECT_FALSE(core.loadProgramFromXml(doc.c_str())) << doc;
    EXPECT_FALSE(core.loadProgramFromXml(nullptr));
    const std::string messages = testing::internal::GetCapturedStderr();
    for (const char* line : { "Failed to parse XML: ", "Root element not found!", "CurrentProgram element not found!",
                              "ZALProgram element not found!", "Name element not found!", "Author element not found!",
                              "Comment element not found!", "Parameters element not found!" })
        EXPECT_NE(messages.find(line), std::string::npos) << line;
    EXPECT_EQ(saved(core), before);
}

// Guards against the reading rules: choice names and on/off words are
// case-insensitive, numbers in a choice row give 0, values clamp when
// applied, non-finite texts give the default, missing rows the default,
// a comment before the text does not hide it, and a missing digest loads
// with one warning.
TEST(ProgramXml, ReadingRules)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.setParameter(52, 3.0f); // not in the document: must become the default
    testing::internal::CaptureStderr();
    const std::string doc = documentWith(
        "<Filter1Type>lpf12</Filter1Type><Filter2Type>1</Filter2Type><Osc1Sync>ON</Osc1Sync>"
        "<Osc2Sync>1</Osc2Sync><Osc3Sync>yes</Osc3Sync><MasterLevel>12</MasterLevel>"
        "<Filter1Frequency>nan</Filter1Frequency><Filter1Resonance>inf</Filter1Resonance>"
        "<Osc1Tune><!-- fine -->7</Osc1Tune><Unknown>5</Unknown><Transpose>3</Transpose><Transpose>-4</Transpose>",
        "");
    ASSERT_TRUE(core.loadProgramFromXml(doc.c_str()));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, "PatchMD5 element not found!\n");
    EXPECT_EQ(core.getParameter(36), 1.0f);
    EXPECT_EQ(core.getParameter(41), 0.0f);
    EXPECT_EQ(core.getParameter(0), 1.0f);
    EXPECT_EQ(core.getParameter(9), 1.0f);
    EXPECT_EQ(core.getParameter(18), 0.0f);
    EXPECT_EQ(core.getParameter(129), 10.0f);
    EXPECT_EQ(core.getParameter(37), 1.7f);
    EXPECT_EQ(core.getParameter(38), 2.0f);
    EXPECT_EQ(core.getParameter(2), 7.0f);
    EXPECT_EQ(core.getParameter(116), -4.0f);
    EXPECT_EQ(core.getParameter(52), 10.0f);
    EXPECT_EQ(core.program.patchMD5, "");
    EXPECT_EQ(core.program.name, "N");
    fx.settle();
    EXPECT_NEAR(fx.state().filterCutoff[0], 22.0f, 1e-4f); // the voice got the safe value too
}

// Guards against multi-line names and authors reaching the program.
TEST(ProgramXml, NameAndAuthorAreSingleLine)
{
    ZalCore core;
    core.setProgramName("Bright\nLead\n");
    core.setProgramAuthor("A\nB");
    core.setProgramComment("x\ny");
    EXPECT_EQ(core.getProgramName(), "BrightLead");
    EXPECT_EQ(core.program.author, "A");
    EXPECT_EQ(core.getProgramComment(), "x\ny");
}

// Guards against a text kept past its limit (every file the program writes
// then grows with it) or cut inside a UTF-8 sequence, by whichever way it
// reaches the program: its setter or a whole program.
TEST(ProgramXml, TextsAreCutAtTheirLimitsOnACharacterBoundary)
{
    const std::string emoji = "\xf0\x9f\x8e\xb7";
    const std::string ja = "\xe5\xa4\x95";
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const struct
    {
        const char* what;
        std::string ZalProgram::*field;
        void (ZalCore::*set)(const std::string&);
        int limit;
    } fields[] = {
        { "name", &ZalProgram::name, &ZalCore::setProgramName, ZalProgram::maxNameLength },
        { "author", &ZalProgram::author, &ZalCore::setProgramAuthor, ZalProgram::maxAuthorLength },
        { "comment", &ZalProgram::comment, &ZalCore::setProgramComment, ZalProgram::maxCommentLength },
    };
    const std::pair<std::string, int> pieces[] = { { "a", 1 }, { ja, 1 }, { emoji, 1 }, { "x" + emoji, 2 } };
    EngineFixture fx;
    ZalCore& core = fx.core();
    for (const auto& f : fields)
        for (const auto& [piece, characters] : pieces)
            for (int past : { 0, 1, 50 })
            {
                SCOPED_TRACE(std::string(f.what) + " of " + piece + " past by " + std::to_string(past));
                // The limit's worth of characters, then more of the piece.
                const auto cut = repeated(piece, f.limit / characters) + std::string(f.limit % characters, 'z');
                const auto text = cut + repeated(piece, past);

                (core.*f.set)(text);
                EXPECT_EQ(core.program.*f.field, cut);

                ZalProgram program;
                program.*f.field = text;
                program.patchMD5 = repeated(ja, 40);
                core.setProgram(program);
                EXPECT_EQ(core.program.*f.field, cut);
                EXPECT_EQ(core.program.patchMD5, repeated(ja, ZalProgram::maxPatchDigestLength));
            }
}

// Guards against a CR in a text reaching the program's own reader as a line
// end (which it reads as LF): the engine writes it as a reference, and reads
// its own text back with it.
TEST(ProgramXml, ACrInATextIsWrittenAsAReference)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.setProgramName("a\rb");
    core.setProgramAuthor("c\r");
    core.setProgramComment("d\r\ne\rf");
    const std::string xml = saved(core);
    EXPECT_EQ(xml.find('\r'), std::string::npos);
    EXPECT_NE(xml.find("<Comment>d&#13;\ne&#13;f</Comment>"), std::string::npos) << xml;

    EngineFixture reader;
    ZalCore& other = reader.core();
    ASSERT_TRUE(other.loadProgramFromXml(xml.c_str()));
    EXPECT_EQ(other.program.name, "a\rb");
    EXPECT_EQ(other.program.author, "c\r");
    EXPECT_EQ(other.program.comment, "d\r\ne\rf");
}
