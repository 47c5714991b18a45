// The program's XML reader against the trees it builds, on generated and
// mutated documents with small limits (tools/outside_xml_fuzz for long runs;
// ZAL_OUTSIDE_XML_SEED and ZAL_OUTSIDE_XML_SECONDS run this test longer).
#include "tools/outside_xml_fuzz/OutsideXmlFuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace
{
std::uint64_t fromEnvironment (const char* name, std::uint64_t fallback)
{
    const auto* value = std::getenv (name);
    return value != nullptr && *value != 0 ? std::strtoull (value, nullptr, 0) : fallback;
}
} // namespace

// Guards against a reader whose counts and limits do not hold for the tree
// it builds (a node or a level it does not count, a text it keeps that is
// white space only or holds what XML cannot), against a tree the program's
// writer cannot give back, and against reading a document other than JUCE's
// parser did. The shrunk document is printed.
TEST (OutsideXmlDifferential, EveryAnswerAgreesWithItsTree)
{
    const auto seed = fromEnvironment ("ZAL_OUTSIDE_XML_SEED", 20261214);
    const auto seconds = (double) fromEnvironment ("ZAL_OUTSIDE_XML_SECONDS", 0);
    const auto documents = seconds > 0 ? std::numeric_limits<std::uint64_t>::max() : 40000;

    outsidexml::Totals totals;
    const auto finding = outsidexml::run (seed, documents, seconds, totals);
    std::printf ("seed %llu: %llu documents (%llu mutated): %llu accepted, %llu refused, %llu compared with JUCE's "
                 "parser; %llu taken as banks with text beside elements left out, %llu read as UTF-16; %llu written trees\n",
                 (unsigned long long) seed, (unsigned long long) totals.documents, (unsigned long long) totals.mutated,
                 (unsigned long long) totals.accepted, (unsigned long long) totals.refused,
                 (unsigned long long) totals.comparedWithJuce, (unsigned long long) totals.readAsBanks,
                 (unsigned long long) totals.readAsUtf16, (unsigned long long) totals.writtenTrees);
    if (finding)
    {
        if (finding->document.empty())
            FAIL() << "written tree of seed " << finding->seed << ": " << finding->problem;
        else
            FAIL() << "document: " << outsidexml::printable (finding->document)
                   << "\nshrunk: " << outsidexml::printable (finding->shrunk) << "\nproblem: " << finding->problem;
    }
    // Both answers are well covered, or the check proves little.
    EXPECT_GT (totals.accepted, totals.documents / 5);
    EXPECT_GT (totals.refused, totals.documents / 5);
    EXPECT_GT (totals.comparedWithJuce, totals.accepted / 4);
    EXPECT_GT (totals.readAsBanks, totals.documents / 200);
    EXPECT_GT (totals.readAsUtf16, totals.documents / 2);
}
