#include "WidgetTestSupport.h"

#include "addons/widgets/KdAlertComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kdjuce::KdAlertComponent;

namespace
{
enum class Kind { message, yesNo, yesNoCancel };

void show(Kind kind, juce::Component* parent, KdAlertComponent::AlertCallback callback,
          const juce::String& title = "Title", const juce::String& message = "Message")
{
    if (kind == Kind::message)
        KdAlertComponent::showMessage(parent, title, message, std::move(callback));
    else if (kind == Kind::yesNo)
        KdAlertComponent::showYesNo(parent, title, message, std::move(callback));
    else
        KdAlertComponent::showYesNoCancel(parent, title, message, std::move(callback));
}

const char* name(Kind kind)
{
    return kind == Kind::message ? "message" : kind == Kind::yesNo ? "yes/no" : "yes/no/cancel";
}

// The view an alert is opened over: a white 600 x 400 panel in a window.
class View : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelTurns; }
    void mouseMagnify(const juce::MouseEvent&, float) override { ++wheelTurns; }
    int wheelTurns = 0;
};

struct AlertFixture : ::testing::Test
{
    std::vector<int> answers; // outlives the window and so every alert
    widgettest::TestWindow window { 600, 400 };
    View* view = nullptr;

    void SetUp() override
    {
        view = new View;
        window.addAndMakeVisible(view);
        view->setBounds(0, 0, 600, 400);
    }

    KdAlertComponent* open(Kind kind)
    {
        show(kind, view, [this](int result) { answers.push_back(result); });
        return alert();
    }

    KdAlertComponent* alert() const
    {
        const int n = view->getNumChildComponents();
        return n == 0 ? nullptr : dynamic_cast<KdAlertComponent*>(view->getChildComponent(n - 1));
    }
};

const juce::KeyPress returnKey(juce::KeyPress::returnKey), spaceKey(juce::KeyPress::spaceKey),
    escapeKey(juce::KeyPress::escapeKey), leftKey(juce::KeyPress::leftKey), rightKey(juce::KeyPress::rightKey),
    upKey(juce::KeyPress::upKey), downKey(juce::KeyPress::downKey),
    shiftReturn(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0),
    ctrlEscape(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0),
    altSpace(juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0), letterA('a', {}, 'a');
} // namespace

TEST_F(AlertFixture, KeysAnswerOnceAndTheAlertLeavesItsParent)
{
    // Guards the key table of every kind: wrong result, a second answer, an
    // alert left behind, or highlight moves that do not wrap.
    struct Case { Kind kind; std::vector<juce::KeyPress> keys; int result; };
    const Case cases[] = {
        { Kind::message, { returnKey }, 1 },
        { Kind::message, { spaceKey }, 1 },
        { Kind::message, { escapeKey }, 1 },
        { Kind::message, { rightKey, leftKey, returnKey }, 1 },
        { Kind::yesNo, { returnKey }, 1 },
        { Kind::yesNo, { escapeKey }, 2 },
        { Kind::yesNo, { rightKey, spaceKey }, 2 },
        { Kind::yesNo, { rightKey, rightKey, returnKey }, 1 },
        { Kind::yesNo, { leftKey, returnKey }, 2 },
        { Kind::yesNo, { rightKey, escapeKey }, 2 },
        { Kind::yesNoCancel, { escapeKey }, 3 },
        { Kind::yesNoCancel, { leftKey, returnKey }, 3 },
        { Kind::yesNoCancel, { rightKey, rightKey, rightKey, spaceKey }, 1 },
        { Kind::yesNoCancel, { rightKey, returnKey }, 2 },
    };
    for (const auto& c : cases)
    {
        answers.clear();
        ASSERT_NE(open(c.kind), nullptr);
        ASSERT_TRUE(alert()->hasKeyboardFocus(false)) << name(c.kind);
        for (const auto& key : c.keys)
            EXPECT_TRUE(window.press(key)) << name(c.kind) << " " << key.getTextDescription();
        widgettest::pumpPending();
        EXPECT_EQ(answers, std::vector<int> { c.result }) << name(c.kind) << " after " << c.keys.size() << " keys";
        EXPECT_EQ(view->getNumChildComponents(), 0) << name(c.kind);
    }
}

TEST_F(AlertFixture, KeysWithModifiersAndOtherKeysDoNothingButAreConsumed)
{
    // Guards keys leaking to the view behind, or Shift+Return answering.
    for (Kind kind : { Kind::message, Kind::yesNo, Kind::yesNoCancel })
    {
        answers.clear();
        open(kind);
        for (const auto& key : { shiftReturn, ctrlEscape, altSpace, upKey, downKey, letterA })
            EXPECT_TRUE(window.press(key)) << name(kind) << " " << key.getTextDescription();
        EXPECT_TRUE(answers.empty()) << name(kind);
        EXPECT_EQ(alert()->getHighlightedButton(), 1);
        window.press(escapeKey);
        EXPECT_EQ(view->getNumChildComponents(), 0);
    }
}

TEST_F(AlertFixture, ButtonsAnswerTheirNumberAndSitWhereTheLayoutSays)
{
    // Guards button numbering, placement (cx = 300, cy = 200) and the
    // hidden buttons of the shorter kinds.
    struct Case { Kind kind; std::vector<int> xs; };
    const Case cases[] = {
        { Kind::message, { 240 } },
        { Kind::yesNo, { 160, 320 } },
        { Kind::yesNoCancel, { 96, 240, 384 } },
    };
    for (const auto& c : cases)
    {
        const int count = (int) c.xs.size();
        for (int clicked = 1; clicked <= count; ++clicked)
        {
            answers.clear();
            auto* a = open(c.kind);
            ASSERT_EQ(a->getNumButtons(), count);
            for (int b = 1; b <= 3; ++b)
            {
                EXPECT_EQ(a->getButton(b).isVisible(), b <= count) << name(c.kind) << " button " << b;
                if (b <= count)
                {
                    EXPECT_EQ(a->getButton(b).getBounds(), juce::Rectangle<int>(c.xs[(size_t) b - 1], 248, 120, 24))
                        << name(c.kind) << " button " << b;
                }
            }
            window.click(a->getButton(clicked));
            widgettest::pumpPending();
            EXPECT_EQ(answers, std::vector<int> { clicked }) << name(c.kind);
            EXPECT_EQ(view->getNumChildComponents(), 0);
            window.waitOutDoubleClick();
        }
    }
}

TEST_F(AlertFixture, ArrowsMoveTheHighlightColour)
{
    // Guards the highlight: exactly one button in the highlight colour.
    auto* a = open(Kind::yesNoCancel);
    auto colourOf = [a](int b) { return a->getButton(b).findColour(juce::TextButton::buttonColourId); };
    EXPECT_EQ(colourOf(1), KdAlertComponent::highlightedButtonColour);
    EXPECT_EQ(colourOf(2), KdAlertComponent::buttonColour);
    window.press(rightKey);
    EXPECT_EQ(colourOf(1), KdAlertComponent::buttonColour);
    EXPECT_EQ(colourOf(2), KdAlertComponent::highlightedButtonColour);
    EXPECT_EQ(colourOf(3), KdAlertComponent::buttonColour);
    window.press(escapeKey);
}

TEST_F(AlertFixture, ClicksOutsideThePanelDoNothing)
{
    // Guards the darkened area: it swallows clicks instead of answering.
    auto* a = open(Kind::yesNo);
    window.click(*a, { 10, 10 });
    widgettest::pumpPending();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(alert(), a);
    window.press(escapeKey);
}

TEST_F(AlertFixture, WheelTurnsNeverReachTheCoveredView)
{
    // Fault: the covered view scrolling (a list, a slider) under an open alert.
    window.wheel(*view, { 10, 10 }, 0.5f);
    ASSERT_EQ(view->wheelTurns, 1) << "the view must take wheel turns while no alert covers it";

    auto* a = open(Kind::yesNo);
    // On the darkened area, on the panel and on a button alike.
    window.wheel(*a, { 10, 10 }, 0.5f);
    window.wheel(*a, a->getLocalBounds().getCentre(), -0.5f);
    window.wheel(a->getButton(1), a->getButton(1).getLocalBounds().getCentre(), 0.5f);
    widgettest::pumpPending();
    EXPECT_EQ(view->wheelTurns, 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(alert(), a);
    window.press(escapeKey);
}

TEST_F(AlertFixture, CallbackMayOpenTheNextAlert)
{
    // Guards a chain of questions: the new alert lies on top with the focus,
    // the answered one is gone.
    KdAlertComponent::showYesNo(view, "First", "?", [this](int result) {
        answers.push_back(result);
        KdAlertComponent::showMessage(view, "Second", "!", [this](int r) { answers.push_back(10 + r); });
    });
    window.press(returnKey);
    ASSERT_EQ(view->getNumChildComponents(), 1);
    EXPECT_TRUE(alert()->hasKeyboardFocus(false));
    EXPECT_EQ(alert()->getNumButtons(), 1);
    window.press(returnKey);
    EXPECT_EQ(answers, (std::vector<int> { 1, 11 }));
    EXPECT_EQ(view->getNumChildComponents(), 0);
}

// Fault seen in the program: a failure message opened as the Export dialog
// closed took no key. The window got the input focus back only after the
// alert was open and JUCE gave it to the component focused before the dialog
// (the Export button under the alert, or a button of the window beside the
// view): Escape did nothing and Return pressed that button. Here the window
// loses the input focus to another window with such a button focused, the
// alert opens, the window gets the focus back; each key must answer the
// alert and never press the button.
TEST_F(AlertFixture, KeysAnswerAfterTheWindowGetsTheFocusBack)
{
    // The view covers the window's left 600 pixels; the window is wider.
    window.setSize(700, 400);
    auto* under = new juce::TextButton("Under");
    view->addAndMakeVisible(under);
    under->setBounds(10, 10, 100, 24);
    auto* beside = new juce::TextButton("Beside");
    window.addAndMakeVisible(beside);
    beside->setBounds(610, 10, 80, 24);
    int pressed = 0;
    for (auto* button : { under, beside })
    {
        button->setWantsKeyboardFocus(true);
        button->onClick = [&pressed] { ++pressed; };
    }

    const std::pair<juce::KeyPress, int> keys[] = { { returnKey, 1 }, { escapeKey, 1 }, { spaceKey, 1 } };
    for (auto* button : { under, beside })
        for (const auto& [key, result] : keys)
        {
            SCOPED_TRACE(button->getButtonText() + ", " + key.getTextDescription());
            answers.clear();
            ASSERT_TRUE(window.focus(*button));
            // Takes the input focus, as the file dialog did.
            auto other = std::make_unique<widgettest::TestWindow>(200, 100);
            ASSERT_TRUE(widgettest::pumpUntil([&] {
                widgettest::nudgeXEvents(window.getPeer()->getNativeHandle());
                return ! button->hasKeyboardFocus(false);
            })) << "the window kept the keyboard focus";
            auto* a = open(Kind::message);
            ASSERT_NE(a, nullptr);
            other.reset();
            // The focus comes back to the window (the alert asks for it): once
            // JUCE has handed it out, it must rest on the alert.
            const bool settled = widgettest::pumpUntil([&] {
                widgettest::nudgeXEvents(window.getPeer()->getNativeHandle());
                return window.getPeer()->isFocused() && a->hasKeyboardFocus(false);
            });
            widgettest::pumpPending();
            EXPECT_TRUE(settled && a->hasKeyboardFocus(false)) << "the focus went to "
                << (juce::Component::getCurrentlyFocusedComponent() == button ? "the button" : "elsewhere");
            window.press(key);
            widgettest::pumpPending();
            EXPECT_EQ(answers, std::vector<int> { result });
            EXPECT_EQ(pressed, 0) << "the key pressed the button";
            if (alert() == a)
                a->dismiss();
        }
}

// Guards against an alert taking the focus from what lies in front of it:
// a second alert opened over the first keeps it, and so do other windows.
TEST_F(AlertFixture, WhatLiesInFrontKeepsTheFocus)
{
    auto* first = open(Kind::yesNo);
    auto* second = open(Kind::message);
    ASSERT_NE(first, second);
    widgettest::pumpPending();
    EXPECT_TRUE(second->hasKeyboardFocus(false));
    widgettest::TestWindow other(200, 100);
    auto* field = new juce::TextEditor();
    other.addAndMakeVisible(field);
    field->setBounds(10, 10, 150, 24);
    ASSERT_TRUE(other.focus(*field));
    widgettest::pumpPending();
    EXPECT_TRUE(field->hasKeyboardFocus(false)) << "an alert took the focus from another window";
    ASSERT_TRUE(window.focus(*second));
    window.press(escapeKey);
    widgettest::pumpPending();
    EXPECT_TRUE(first->hasKeyboardFocus(false));
    window.press(escapeKey);
    EXPECT_EQ(answers, (std::vector<int> { 1, 2 }));
}

TEST_F(AlertFixture, EmptyCallbackOnlyCloses)
{
    // Guards calling an empty std::function.
    KdAlertComponent::showYesNo(view, "T", "M", {});
    window.press(escapeKey);
    EXPECT_EQ(view->getNumChildComponents(), 0);
}

TEST_F(AlertFixture, DeletingTheParentDeletesTheAlertUnanswered)
{
    // Guards a leaked alert holding a dangling parent, and a callback into
    // an owner that is being torn down.
    juce::Component::SafePointer<KdAlertComponent> a(open(Kind::yesNoCancel));
    ASSERT_NE(a, nullptr);
    window.removeChildComponent(view);
    delete view;
    view = nullptr;
    EXPECT_EQ(a, nullptr);
    widgettest::pumpPending();
    EXPECT_TRUE(answers.empty());
}

TEST_F(AlertFixture, CallbackMayDeleteTheParent)
{
    // Guards touching the alert after its own callback deleted its parent.
    KdAlertComponent::showYesNo(view, "T", "M", [this](int result) {
        answers.push_back(result);
        window.removeChildComponent(view);
        delete view;
        view = nullptr;
    });
    window.press(returnKey);
    widgettest::pumpPending();
    EXPECT_EQ(answers, std::vector<int> { 1 });
    EXPECT_EQ(window.getNumChildComponents(), 0);
}

namespace
{
// Pixels of `area` that are much brighter than the panel: drawn text.
int brightPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
    return n;
}
} // namespace

TEST_F(AlertFixture, RendersDimmedViewPanelTextAndButtons)
{
    // Guards the painted geometry and colours; writes alert-<n>-buttons.png.
    const Kind kinds[] = { Kind::message, Kind::yesNo, Kind::yesNoCancel };
    for (int n = 1; n <= 3; ++n)
    {
        show(kinds[n - 1], view, {}, "Upload your program", "You can upload your program only. Do you agree?");
        const auto image = widgettest::render(*view);
        widgettest::savePng(image, "alert-" + juce::String(n) + "-buttons");

        // White view under 0xc0000000 leaves a quarter of its brightness.
        const auto dimmed = juce::Colour(0xff3f3f3f);
        EXPECT_TRUE(widgettest::near(image.getPixelAt(5, 5), dimmed)) << image.getPixelAt(5, 5).toString();
        EXPECT_TRUE(widgettest::near(image.getPixelAt(38, 150), dimmed));
        // Panel (40, 116, 520, 168).
        EXPECT_EQ(image.getPixelAt(41, 117), KdAlertComponent::panelColour);
        EXPECT_EQ(image.getPixelAt(558, 282), KdAlertComponent::panelColour);
        EXPECT_TRUE(widgettest::near(image.getPixelAt(561, 285), dimmed));
        // Title and message are drawn in their rows.
        EXPECT_GT(brightPixels(image, { 56, 120, 488, 32 }), 20);
        EXPECT_GT(brightPixels(image, { 56, 160, 488, 80 }), 20);
        // Left edge of each button: the first highlighted, the others grey
        // (the look-and-feel tones the colour down a little).
        const int xs[3][3] = { { 240 }, { 160, 320 }, { 96, 240, 384 } };
        for (int b = 0; b < n; ++b)
        {
            const auto expected = (b == 0 ? KdAlertComponent::highlightedButtonColour : KdAlertComponent::buttonColour)
                                      .withMultipliedSaturation(0.9f);
            const auto pixel = image.getPixelAt(xs[n - 1][b] + 6, 260);
            EXPECT_TRUE(widgettest::near(pixel, expected, 12)) << n << " buttons, button " << b + 1 << ": " << pixel.toString();
        }
        window.press(escapeKey);
    }
}

TEST(KdAlertComponent, NoParentLogsAndAnswersAsEscape)
{
    // Guards an alert asked for while no editor is open: no crash, the text
    // is not lost, and the caller still gets its answer (later, as always).
    struct CapturingLogger : juce::Logger
    {
        void logMessage(const juce::String& message) override { lines.add(message); }
        juce::StringArray lines;
    } logger;
    juce::Logger::setCurrentLogger(&logger);

    const std::pair<Kind, int> cases[] = { { Kind::message, 1 }, { Kind::yesNo, 2 }, { Kind::yesNoCancel, 3 } };
    for (const auto& [kind, escapeResult] : cases)
    {
        std::vector<int> answers;
        logger.lines.clear();
        show(kind, nullptr, [&answers](int r) { answers.push_back(r); }, "Upload failed", "No connection");
        EXPECT_TRUE(answers.empty()) << "answered before the caller returned";
        widgettest::pumpUntil([&] { return ! answers.empty(); });
        widgettest::pumpPending();
        EXPECT_EQ(answers, std::vector<int> { escapeResult }) << name(kind);
        ASSERT_EQ(logger.lines.size(), 1);
        EXPECT_TRUE(logger.lines[0].contains("Upload failed"));
        EXPECT_TRUE(logger.lines[0].contains("No connection"));
    }
    juce::Logger::setCurrentLogger(nullptr);
}
