// The modulation pages: slot numbers, and source and destination names from
// the engine's choice parameters.
#include "SectionPages.h"

using namespace sectiontest;

namespace
{
std::vector<juce::ComboBox*> boxesOf (IphoneEditorBase& p)
{
    std::vector<juce::ComboBox*> boxes;
    for (int b = 0; b < p.getNumBindings(); ++b)
        if (auto* box = dynamic_cast<juce::ComboBox*> (p.getBinding (b).control))
            boxes.push_back (box);
    return boxes;
}
} // namespace

// Guards against boxes that hold other names than the parameter's choices
// (a write would then pick the wrong source), and against wrong slot titles.
TEST (ModulationPage, BoxesHoldTheChoiceNamesOfTheirParameters)
{
    auto processor = guitest::makeProcessor();
    auto p = page ("mod78").make (processor.get(), nullptr);
    EXPECT_NE (findLabel (*p, "MOD 7"), nullptr);
    EXPECT_NE (findLabel (*p, "MOD 8"), nullptr);

    for (int b = 0; b < p->getNumBindings(); ++b)
    {
        auto* box = dynamic_cast<juce::ComboBox*> (p->getBinding (b).control);
        if (box == nullptr)
            continue;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameters()[p->getBinding (b).parameterIndex]);
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (box->getNumItems(), choice->choices.size());
        for (int k = 0; k < box->getNumItems(); ++k)
        {
            EXPECT_EQ (box->getItemText (k), choice->choices[k]);
            EXPECT_EQ (box->getItemId (k), k + 1);
        }
    }
    const auto boxes = boxesOf (*p);
    ASSERT_EQ (boxes.size(), 6u);
    EXPECT_EQ (boxes[0]->getNumItems(), 56);
    EXPECT_EQ (boxes[2]->getNumItems(), 45);
}

// Guards against a stored source or destination showing the wrong name, or a
// chosen name writing another index.
TEST (ModulationPage, StoredValuesShowTheirNamesAndChoicesWriteTheirIndex)
{
    auto processor = guitest::makeProcessor();
    auto p = page ("mod34").make (processor.get(), nullptr);
    const auto boxes = boxesOf (*p);

    processor->setParameterPlainValue (92, 55.0f); // slot 3 source 1
    processor->setParameterPlainValue (93, 12.0f); // slot 3 source 2
    // A page needs a parent to take changes.
    juce::Component parent;
    parent.addAndMakeVisible (*p);
    p->refreshAllControls();
    EXPECT_TRUE (guitest::pumpUntil ([&] { return boxes[0]->getText() == "OSC 4 Noise (+-)"; }));
    EXPECT_EQ (boxes[1]->getText(), "EG 1 (+)");

    const int filter1Frequency = boxes[2]->indexOfItemId (28);
    EXPECT_EQ (boxes[2]->getItemText (filter1Frequency), "Filter 1 Frequency");
    boxes[2]->setSelectedItemIndex (filter1Frequency, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (94), 27.0f);
    boxes[2]->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (94), 0.0f);
    parent.removeChildComponent (p.get());
}
