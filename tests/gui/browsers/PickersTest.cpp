#include "BrowserTestSupport.h"

#include "gui/browsers/IphoneMiniProgramList.h"
#include "gui/browsers/IphoneProgramListForWrite.h"
#include "gui/browsers/ThreeColumnPrograms.h"

using namespace browsertest;
namespace columns = zal::browsing::threecolumns;

namespace
{
juce::MouseEvent clickAt (juce::Component& component, int x)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at ((float) x, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, at, now, 1, false);
}
} // namespace

// Guards against rows that drop or repeat programs, clicks on a cell's right
// edge picking the neighbour, the empty third of the last row picking a
// program past the bank, and a row width of 0 (before the first paint) dividing by zero.
TEST (Pickers, RowAndColumnMaths)
{
    EXPECT_EQ (columns::numRows (128), 43);
    EXPECT_EQ (columns::numRows (129), 43);
    EXPECT_EQ (columns::numRows (130), 44);
    EXPECT_EQ (columns::numRows (0), 0);
    EXPECT_EQ (columns::rowOfProgram (100), 33);

    struct Case { int row, x, width, program; };
    const Case cases[] = {
        { 0, 0, 520, 0 },      { 0, 173, 520, 0 },   { 0, 174, 520, 1 },  { 0, 346, 520, 1 },
        { 0, 347, 520, 2 },    { 0, 519, 520, 2 },   { 33, 0, 552, 99 },  { 33, 300, 552, 100 },
        { 42, 0, 520, 126 },   { 42, 200, 520, 127 }, { 42, 400, 520, -1 }, { 42, 519, 520, -1 },
        { 3, 100, 0, -1 },     { 3, -1, 520, -1 },   { 3, 520, 520, -1 },  { -1, 10, 520, -1 },
    };
    for (auto& c : cases)
        EXPECT_EQ (columns::programAt (c.row, c.x, c.width, 128), c.program) << c.row << " " << c.x << " " << c.width;
}

// Guards against the mini list opening away from the current program, a tap
// not selecting the tapped program, and a tap before the first paint.
TEST (Pickers, MiniListSelectsTheTappedProgram)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    processor->setCurrentProgram (100);
    IphoneMiniProgramList mini (processor.get());
    auto& list = mini.getList();
    EXPECT_TRUE (list.getRowPosition (33, true).getY() >= 0 && list.getRowPosition (33, true).getBottom() <= list.getHeight());

    // Not painted yet: the list's own row width is used.
    mini.listBoxItemClicked (40, clickAt (list, list.getVisibleRowWidth() - 1));
    EXPECT_EQ (processor->getCurrentProgram(), 122);

    render (mini);
    mini.listBoxItemClicked (42, clickAt (list, list.getVisibleRowWidth() - 1));
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    mini.listBoxItemClicked (42, clickAt (list, 5));
    EXPECT_EQ (processor->getCurrentProgram(), 126);
}

// Guards against the write list asking about the wrong slot, "No" writing or
// closing, and "Yes" not storing, selecting and closing; its caption must be
// the translated key, not the misspelt caption.
TEST (Pickers, WriteListOverwritesTheChosenSlot)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    processor->setMobileEditor (true);
    processor->setCurrentProgram (100);
    turnKnob (*processor, 0, processor->getParameterPlainValue (0) == 1.0f ? 2.0f : 1.0f);
    auto editor = openEditor (*processor);
    auto* view = editor->getCurrentView();
    ASSERT_NE (view, nullptr);
    view->showProgramListForWrite (true);
    auto* write = dynamic_cast<IphoneProgramListForWrite*> (view->getProgramListForWrite());
    ASSERT_NE (write, nullptr);
    EXPECT_EQ (write->getSelectedSlot(), 100);
    EXPECT_EQ (write->getCaption().getText(), "Select a program to overwrite and press OK.");
    auto& list = write->getList();
    EXPECT_TRUE (list.getRowPosition (33, true).getY() >= 0 && list.getRowPosition (33, true).getBottom() <= list.getHeight());

    render (*write);
    write->listBoxItemClicked (0, clickAt (list, 2));
    EXPECT_EQ (write->getSelectedSlot(), 0);
    write->listBoxItemClicked (42, clickAt (list, list.getVisibleRowWidth() - 2));
    EXPECT_EQ (write->getSelectedSlot(), 0);

    const auto slot0 = processor->getProgramBank()->getChildElement (0)->toString();
    const auto currentName = processor->getCurrentProgramName();
    const auto sound = soundOf (*processor);
    write->buttonClicked (&write->getOverwriteButton());
    EXPECT_TRUE (alertText (*view).contains ("Are you sure to overwrite?\n\n" + currentName + " >> 000:" + processor->getProgramName (0)));
    answerAlert (*view, 2);
    EXPECT_EQ (view->getProgramListForWrite(), write);
    EXPECT_EQ (processor->getProgramBank()->getChildElement (0)->toString(), slot0);

    write->buttonClicked (&write->getOverwriteButton());
    answerAlert (*view, 1);
    ASSERT_TRUE (pumpUntil ([&] { return view->getProgramListForWrite() == nullptr; }));
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), currentName);
    EXPECT_EQ (soundOf (*processor).parameters, sound.parameters);

    // Cancel closes without writing.
    view->showProgramListForWrite (true);
    write = dynamic_cast<IphoneProgramListForWrite*> (view->getProgramListForWrite());
    const auto bank = processor->getProgramBank()->toString();
    write->buttonClicked (&write->getCancelButton());
    ASSERT_TRUE (pumpUntil ([&] { return view->getProgramListForWrite() == nullptr; }));
    EXPECT_EQ (processor->getProgramBank()->toString(), bank);
    processor->setMobileEditor (false);
}
