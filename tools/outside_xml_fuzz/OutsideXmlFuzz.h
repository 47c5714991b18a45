#pragma once

// A differential check of the program's XML reader (processor/OutsideXml):
// generated and mutated documents are read with small limits, and every
// answer is checked against the tree it gave. Used by the test program
// zal_outside_xml_tests (seconds, fixed seed) and by the tool
// zal_outside_xml_fuzz (any seed, any duration).

#include "processor/OutsideXml.h"

#include <cstdint>
#include <optional>
#include <string>

namespace outsidexml
{
// Small enough that generated documents reach and pass them often.
zal::OutsideXmlLimits fuzzLimits();

// What is wrong with the reader's answer for the document, or empty. For a
// document it accepts: its counts must be those of the tree (walked without
// recursion) and within the limits, every text valid UTF-8 of characters XML
// can hold, no text element white space only; the tree written by the
// program's writer must read back as the same tree; and where JUCE's parser
// is safe to ask (the document is accepted, valid UTF-8 and its character
// references short), JUCE must read the same tree. For a refused document:
// a reason, and counts within the limits (it stopped before passing them).
// The same document read as a bank (text beside elements left out) gives the
// same answer where that rule does not come in, else a tree JUCE reads too,
// less those texts. A document of valid UTF-8, written as UTF-16 (either
// byte order), reads as the same tree or is refused for the same reason at
// the same place, counted in its UTF-16 bytes.
std::string checkDocument (const std::string& document);

// A tree built through juce::XmlElement's own calls, with any characters in
// its texts and attribute values, written by the program's writer: the
// reader must take it back, as the same tree less what XML cannot hold.
std::string checkWrittenTree (std::uint64_t seed);

// A shorter document that checkDocument still finds wrong.
std::string shrink (const std::string& document);

// Bytes as a C string literal, for the log.
std::string printable (const std::string& bytes);

struct Totals
{
    std::uint64_t documents = 0;
    std::uint64_t mutated = 0;
    std::uint64_t accepted = 0;
    std::uint64_t refused = 0;
    std::uint64_t comparedWithJuce = 0;
    std::uint64_t readAsBanks = 0; // taken as banks, text beside elements left out
    std::uint64_t readAsUtf16 = 0;
    std::uint64_t writtenTrees = 0;
};

struct Finding
{
    std::string document; // empty for a written tree
    std::string shrunk;
    std::string problem;
    std::uint64_t seed = 0;
};

// Generates documents (half of them mutated) and trees from the seed and
// checks each; stops at the first problem, after maxDocuments documents, or
// once `seconds` have passed (0: no time limit).
std::optional<Finding> run (std::uint64_t seed, std::uint64_t maxDocuments, double seconds, Totals& totals);
} // namespace outsidexml
