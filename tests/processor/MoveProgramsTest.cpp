#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

using namespace zaltest;

namespace
{
struct MoveCase
{
    std::vector<int> rows;
    int insertIndex;
    int newFirstRow;
    std::vector<std::pair<int, int>> fromTo; // old row -> new row
};
} // namespace

// Guards against moved entries landing one row off (the removed rows above
// the target shift it), losing their order, or the returned selection not
// naming their new rows.
TEST (MovePrograms, TableOfMoves)
{
    ProgramTestHome home ("move");
    auto processor = makeProcessor();
    const std::vector<MoveCase> cases {
        { { 2 }, 0, 0, { { 2, 0 }, { 0, 1 }, { 1, 2 } } },
        { { 1 }, 3, 2, { { 1, 2 }, { 2, 1 }, { 3, 3 } } },
        { { 1, 3 }, 10, 8, { { 1, 8 }, { 3, 9 }, { 2, 1 }, { 10, 10 } } },
        { { 0 }, -5, 0, { { 0, 0 }, { 1, 1 } } },
        { { 5, 6 }, 500, 126, { { 5, 126 }, { 6, 127 }, { 7, 5 } } },
    };

    for (const auto& c : cases)
    {
        auto* bank = processor->getProgramBank();
        for (int i = 0; i < bank->getNumChildElements(); ++i)
            processor->changeProgramName (i, "Slot " + juce::String (i));

        juce::SparseSet<int> rows;
        for (int r : c.rows)
            rows.addRange ({ r, r + 1 });
        const auto result = processor->movePrograms (rows, c.insertIndex);

        SCOPED_TRACE ("insert at " + std::to_string (c.insertIndex));
        EXPECT_EQ (result.size(), (int) c.rows.size());
        EXPECT_EQ (result[0], c.newFirstRow);
        EXPECT_EQ (bank->getNumChildElements(), 128);
        for (auto [from, to] : c.fromTo)
            EXPECT_EQ (processor->getProgramName (to), "Slot " + juce::String (from));
    }

    // The move is on disk too.
    auto second = makeProcessor();
    EXPECT_EQ (second->getProgramName (126), processor->getProgramName (126));
}

// Guards against the current program index staying on whatever entry now sits
// at the old position: it must follow the entry that plays, whether that entry
// moved itself or others moved past it.
TEST (MovePrograms, CurrentProgramFollowsItsEntry)
{
    ProgramTestHome home ("move-current");
    auto processor = makeProcessor();
    struct Case
    {
        int current;
        std::vector<int> rows;
        int insertIndex;
        int currentAfter;
    };
    const std::vector<Case> cases {
        { 10, { 10 }, 3, 3 },     // the current entry itself moves up
        { 3, { 3 }, 11, 10 },     // ... and down
        { 5, { 2, 8 }, 0, 6 },    // one entry from above leaves, one from below arrives in front
        { 5, { 7 }, 0, 6 },       // an entry from below lands in front of it
        { 5, { 1 }, 20, 4 },      // an entry from above goes past it
        { 5, { 9 }, 12, 5 },      // moves elsewhere leave it alone
    };

    for (const auto& c : cases)
    {
        processor->setCurrentProgram (c.current);
        ASSERT_EQ (processor->getCurrentProgram(), c.current);
        const auto name = processor->getProgramName (c.current);
        processor->changeProgramName (c.current, "Playing");

        juce::SparseSet<int> rows;
        for (int r : c.rows)
            rows.addRange ({ r, r + 1 });
        bool saved = false;
        processor->movePrograms (rows, c.insertIndex, &saved);

        SCOPED_TRACE ("current " + std::to_string (c.current) + " insert " + std::to_string (c.insertIndex));
        EXPECT_TRUE (saved);
        EXPECT_EQ (processor->getCurrentProgram(), c.currentAfter);
        EXPECT_EQ (processor->getProgramName (processor->getCurrentProgram()), "Playing");
        processor->changeProgramName (processor->getCurrentProgram(), name);
    }
}

// Guards against a move whose bank file could not be written being reported as saved.
TEST (MovePrograms, ReportsAFailedSave)
{
    ProgramTestHome home ("move-save-failure");
    auto processor = makeProcessor();
    const auto file = home.bankFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("blocker").create().wasOk());

    juce::SparseSet<int> rows;
    rows.addRange ({ 4, 5 });
    bool saved = true;
    processor->movePrograms (rows, 0, &saved);
    EXPECT_FALSE (saved);
}
