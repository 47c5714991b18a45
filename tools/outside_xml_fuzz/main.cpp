// Runs the differential check of the program's XML reader from a seed for a
// number of seconds, and prints what it covered, or the first document (and
// its shrunk form) whose answer disagrees with its tree.
//
//     zal_outside_xml_fuzz <seed> <seconds>
#include "tools/outside_xml_fuzz/OutsideXmlFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <seed> <seconds>\n", argv[0]);
        return 2;
    }
    const auto seed = std::strtoull (argv[1], nullptr, 0);
    const auto seconds = std::strtod (argv[2], nullptr);

    outsidexml::Totals totals;
    const auto finding = outsidexml::run (seed, std::numeric_limits<std::uint64_t>::max(), seconds, totals);
    std::printf ("seed %llu: %llu documents (%llu mutated): %llu accepted, %llu refused, %llu compared with "
                 "JUCE's parser; %llu taken as banks with text beside elements left out, %llu read as UTF-16; %llu written trees\n",
                 (unsigned long long) seed, (unsigned long long) totals.documents, (unsigned long long) totals.mutated,
                 (unsigned long long) totals.accepted, (unsigned long long) totals.refused,
                 (unsigned long long) totals.comparedWithJuce, (unsigned long long) totals.readAsBanks,
                 (unsigned long long) totals.readAsUtf16, (unsigned long long) totals.writtenTrees);
    if (! finding)
        return 0;
    if (finding->document.empty())
        std::printf ("written tree of seed %llu: %s\n", (unsigned long long) finding->seed, finding->problem.c_str());
    else
        std::printf ("document: %s\nshrunk: %s\nproblem: %s\n", outsidexml::printable (finding->document).c_str(),
                     outsidexml::printable (finding->shrunk).c_str(), finding->problem.c_str());
    return 1;
}
