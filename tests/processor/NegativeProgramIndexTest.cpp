#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

using namespace zaltest;

// An empty selection arrives as row -1, and XmlElement::getChildElement (-1)
// answers with the first entry instead of nothing.

// Guards against -1 writing the current sound over program 0, previewing or
// applying the first bank or user program, or naming program 0.
TEST (NegativeProgramIndex, TouchesNoFirstEntry)
{
    ProgramTestHome home ("negative-index");
    home.soundsFolder().createDirectory();
    home.soundsFolder().getChildFile ("Mine.xml").replaceWithText (
        "<ZALState><CurrentProgram><ZALProgram><Name>Mine</Name></ZALProgram></CurrentProgram></ZALState>");

    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    ASSERT_EQ (processor->getNumUserPrograms(), 1);
    processor->setCurrentProgram (5);
    const auto firstName = processor->getProgramName (0);
    const auto bankBefore = processor->getProgramBank()->getChildElement (0)->toString();
    const auto soundBefore = processor->createProgramStateXml()->toString();

    EXPECT_FALSE (processor->writeProgramToBank (-1));
    processor->previewProgram (-1, false);
    processor->previewProgram (-1, true);
    EXPECT_FALSE (processor->applyUserProgram (-1));
    processor->changeProgramName (-1, "Renamed");

    EXPECT_EQ (processor->getProgramBank()->getChildElement (0)->toString(), bankBefore);
    EXPECT_EQ (processor->createProgramStateXml()->toString(), soundBefore);
    EXPECT_EQ (processor->getProgramName (0), firstName);
    EXPECT_EQ (processor->getProgramName (-1), "");
    EXPECT_EQ (processor->getUserProgramName (-1), "");
}
