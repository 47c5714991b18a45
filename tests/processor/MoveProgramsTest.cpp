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
