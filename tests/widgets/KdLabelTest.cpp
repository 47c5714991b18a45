/*
 * Simulates mouse and key input on an editable label and on a slider whose value box is such a
 * label, then checks the inline editor that opens, how it ends and what text or value remains. The
 * first fixture puts the label beside a second focusable field, so an edit can end by focus loss;
 * the second looks up the value box inside the slider. An edit runs from click to typing to an
 * ending action, and pending messages are pumped before the result is read. Clicks are spaced by a
 * double-click wait, because two close clicks would count as one double click.
 */
#include "WidgetTestSupport.h"

#include "addons/widgets/KdLabel.h"
#include "addons/widgets/KdLookAndFeel.h"
#include "addons/widgets/KdSlider.h"

#include <gtest/gtest.h>

using kdjuce::KdLabel;
using kdjuce::KdLookAndFeel;
using kdjuce::KdSlider;

namespace
{
// KeyPress equality includes the modifiers, so the Shift variants do not match the plain keys and
// exercise a different path through the editor.
const juce::KeyPress labelReturn(juce::KeyPress::returnKey), labelEscape(juce::KeyPress::escapeKey),
    labelShiftReturn(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0),
    labelShiftEscape(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);

// A label showing "Old" next to another field that can take the focus.
struct LabelFixture : ::testing::Test
{
    int changes = 0; // outlives the window
    // Members are destroyed in reverse order, so declaring this before the window keeps it alive
    // until the window is gone.
    KdLookAndFeel lookAndFeel;
    widgettest::TestWindow window { 400, 120 };
    KdLabel* label = nullptr;
    juce::TextEditor* otherField = nullptr;

    void SetUp() override
    {
        window.setLookAndFeel(&lookAndFeel);
        label = new KdLabel("value", "Old");
        window.addAndMakeVisible(label);
        label->setBounds(20, 20, 120, 24);
        // The first flag opens on a single click, the second on a double click.
        // Loss-of-focus-discards keeps its default of false, which is why clicking elsewhere
        // commits.
        label->setEditable(true, false);
        // Counts notified changes, so a commit that fires twice or a discard that still notifies
        // shows up as a wrong number.
        label->onTextChange = [this] { ++changes; };
        otherField = new juce::TextEditor("other");
        window.addAndMakeVisible(otherField);
        otherField->setBounds(200, 20, 100, 24);
    }

    // Runs before the members are destroyed, so the window drops its look-and-feel while both
    // still exist.
    void TearDown() override { window.setLookAndFeel(nullptr); }

    void openByClick()
    {
        window.click(*label);
        // Without this wait, a later click in the test could be joined to this one as a double
        // click.
        window.waitOutDoubleClick();
        // A fatal assertion in a helper leaves only the helper. The calling test carries on, so
        // its later checks may fail as well.
        ASSERT_TRUE(label->isInlineEditorOpen());
    }
};
} // namespace

TEST_F(LabelFixture, ClickOpensEditorInPlaceWithAllTextSelected)
{
    // Guards the editor's place, focus and selection, and JUCE's own label
    // editor never appearing.
    openByClick();
    auto* editor = label->getInlineEditor();
    ASSERT_NE(editor, nullptr);
    // The editor is a sibling of the label, not its child, so both bounds are in window
    // coordinates and can be compared directly.
    EXPECT_EQ(editor->getParentComponent(), &window);
    EXPECT_EQ(editor->getBounds(), label->getBounds());
    EXPECT_TRUE(editor->hasKeyboardFocus(false));
    // "Old" has three characters, so the range 0 to 3 is the whole text and typing replaces it.
    EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 3));
    EXPECT_FALSE(label->isVisible());
    // This is JUCE's query for the label's built-in editor, which must stay unused while the
    // inline one is open.
    EXPECT_FALSE(label->isBeingEdited());
}

TEST_F(LabelFixture, EndingTheEditCommitsOrDiscards)
{
    // Guards each way out of an edit: Return and focus loss commit, Escape
    // discards, also with Shift held (through the editor's listener call).
    struct Case { const char* how; std::function<void()> end; const char* text; int changes; };
    // Rows give the action that ends the edit, the label text expected afterwards and the number
    // of change callbacks. A discard expects "Old" and 0, a commit "12" and 1.
    const Case cases[] = {
        { "Return", [this] { window.press(labelReturn); }, "12", 1 },
        { "Escape", [this] { window.press(labelEscape); }, "Old", 0 },
        { "click on another field", [this] { window.click(*otherField); }, "12", 1 },
        { "Shift+Return (does nothing), then Return",
          [this] {
              window.press(labelShiftReturn);
              // Checked in the middle of the row, since the final state alone could not tell
              // whether Shift+Return or the plain Return had closed the editor.
              EXPECT_TRUE(label->isInlineEditorOpen());
              window.press(labelReturn);
          },
          "12", 1 },
        { "Shift+Escape", [this] { window.press(labelShiftEscape); }, "Old", 0 },
    };
    for (const auto& c : cases)
    {
        // The rows share one label, so the text is put back silently and the counter is cleared
        // before the next edit.
        label->setText("Old", juce::dontSendNotification);
        changes = 0;
        openByClick();
        // Opening selected the whole text, so this gives "12" and not "Old12".
        window.typeText("12");
        c.end();
        widgettest::pumpPending();
        EXPECT_FALSE(label->isInlineEditorOpen()) << c.how;
        EXPECT_EQ(label->getText(), c.text) << c.how;
        EXPECT_EQ(changes, c.changes) << c.how;
        EXPECT_TRUE(label->isVisible()) << c.how;
        // The index is -1 for a null pointer as well as for an editor that is no longer a child,
        // so either outcome of closing passes.
        EXPECT_EQ(window.getIndexOfChildComponent(label->getInlineEditor()), -1) << c.how;
        // The two children left are the label and the other field.
        EXPECT_EQ(window.getNumChildComponents(), 2) << c.how << ": editor left in the window";
        window.waitOutDoubleClick();
    }
}

TEST_F(LabelFixture, OnlyTheConfiguredGesturesOpenTheEditor)
{
    // Guards right clicks, drags, disabled labels and the single/double
    // click switches.
    const auto centre = label->getLocalBounds().getCentre();
    struct Case { const char* gesture; bool single, dbl, enabled; std::function<void()> act; bool opens; };
    // Rows with two clicks leave out the wait between them on purpose, so that the pair registers
    // as a double click.
    const Case cases[] = {
        { "click", true, false, true, [&] { window.click(*label); }, true },
        { "right click", true, true, true,
          [&] { window.click(*label, centre, juce::ModifierKeys::rightButtonModifier); }, false },
        { "drag ending inside", true, false, true,
          [&] {
              // The pointer travels 50 pixels, from x 10 to x 60, and both ends lie inside the 120
              // x 24 label. Only the movement sets this apart from a click.
              window.mouseDown(*label, { 10, 12 });
              window.mouseMove(*label, { 60, 12 }, juce::ModifierKeys::leftButtonModifier);
              window.mouseUp(*label, { 60, 12 });
          },
          false },
        { "click, double click only", false, true, true, [&] { window.click(*label); }, false },
        { "double click", false, true, true, [&] { window.click(*label); window.click(*label); }, true },
        { "double click, no switch", false, false, true, [&] { window.click(*label); window.click(*label); }, false },
        { "click on a disabled label", true, true, false, [&] { window.click(*label); }, false },
    };
    for (const auto& c : cases)
    {
        // Both switches and the enabled state are set for each row, because the label still
        // carries the previous row's settings.
        label->setEditable(c.single, c.dbl);
        label->setEnabled(c.enabled);
        c.act();
        EXPECT_EQ(label->isInlineEditorOpen(), c.opens) << c.gesture;
        // Closes an editor the gesture may have opened, so the next row starts from a closed
        // label.
        label->hideInlineEditor(false);
        window.waitOutDoubleClick();
    }
}

TEST(KdLabel, WithoutParentNothingOpens)
{
    // Guards an editor opened with nowhere to show it.
    KdLabel label("alone", "text");
    // With a real size, the missing parent is what keeps the editor from opening, not empty
    // bounds.
    label.setSize(100, 20);
    label.showInlineEditor();
    EXPECT_FALSE(label.isInlineEditorOpen());
}

TEST_F(LabelFixture, EditingLabelRendersAsARoundedField)
{
    // Guards the look-and-feel's rounded field in the label's colours and
    // its 2-pixel focused outline; writes label-editing.png.
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0xff203040));
    label->setColour(juce::Label::textColourId, juce::Colours::white);
    label->setColour(juce::Label::outlineColourId, juce::Colour(0xffe0a000));
    label->setText("Breath", juce::dontSendNotification);
    openByClick();
    auto* editor = label->getInlineEditor();
    // The label's ordinary outline colour has to arrive as the editor's focused outline, since the
    // editor holds the focus while it is open.
    EXPECT_EQ(editor->findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0xffe0a000));

    window.repaint();
    const auto image = widgettest::render(window);
    widgettest::savePng(image, "label-editing");
    const juce::Colour background(0xff203040), outline(0xffe0a000);
    // The label starts at (20, 20), so this is 110 pixels into its 120-pixel width and halfway
    // down its height of 24, clear of the glyphs.
    EXPECT_TRUE(widgettest::near(image.getPixelAt(20 + 110, 20 + 12), background, 4)); // right of the text
    // A 2-pixel line centred on the edge: the first row is all outline (a
    // 1-pixel line would leave it half background), the second all field.
    EXPECT_TRUE(widgettest::near(image.getPixelAt(20 + 60, 20), outline, 4));
    EXPECT_TRUE(widgettest::near(image.getPixelAt(20 + 60, 21), background, 4));
    // Rounded corner: the arc cuts through the pixel inside the corner.
    const auto corner = image.getPixelAt(21, 21);
    // The pixel is a blend of colours, so it must match neither the plain field nor the plain
    // outline. A square corner would show the field colour here.
    EXPECT_FALSE(widgettest::near(corner, background, 10)) << corner.toString();
    EXPECT_FALSE(widgettest::near(corner, outline, 10)) << corner.toString();
    EXPECT_TRUE(widgettest::near(image.getPixelAt(10, 10), juce::Colours::white));
}

namespace
{
// A horizontal slider whose value box is made by the add-on look-and-feel.
struct SliderFixture : ::testing::Test
{
    KdLookAndFeel lookAndFeel;
    widgettest::TestWindow window { 400, 120 };
    KdSlider* slider = nullptr;

    void SetUp() override
    {
        slider = new KdSlider("level");
        // Set on the slider itself and before the text box is configured, so the value box is
        // created by this look-and-feel.
        slider->setLookAndFeel(&lookAndFeel);
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 80, 24);
        // A step of 1 makes the slider format values without decimals, so 55.0 reads "55".
        slider->setRange(0.0, 100.0, 1.0);
        slider->setValue(10.0, juce::dontSendNotification);
        slider->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff102030));
        window.addAndMakeVisible(slider);
        slider->setBounds(10, 10, 380, 24);
    }

    // Searches the children on each call instead of keeping a pointer, because a JUCE slider
    // recreates its value box when its look or text box style changes. Returns null if no child is
    // a KdLabel.
    KdLabel* valueBox() const
    {
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<KdLabel*>(child))
                return label;
        return nullptr;
    }

    void openAndType(const juce::String& text)
    {
        window.click(*valueBox());
        window.waitOutDoubleClick();
        ASSERT_TRUE(valueBox()->isInlineEditorOpen());
        window.typeText(text);
    }
};
} // namespace

TEST_F(SliderFixture, ValueBoxEditsTheSlidersValue)
{
    // Guards the value box being a KdLabel in the slider's text-box colours
    // whose commit reaches the slider.
    ASSERT_NE(valueBox(), nullptr);
    openAndType("55");
    EXPECT_EQ(valueBox()->getInlineEditor()->findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xff102030));
    window.press(labelReturn);
    widgettest::pumpPending();
    EXPECT_DOUBLE_EQ(slider->getValue(), 55.0);
    EXPECT_EQ(valueBox()->getText(), "55");
}

TEST_F(SliderFixture, TouchingTheSliderDiscardsTheTypedValue)
{
    // Guards a drag or wheel on the slider applying half-typed text.
    struct Case { const char* how; std::function<void()> touch; };
    // The press at x 300 lies right of the 80-pixel value box, so it reaches the slider and not
    // the label.
    const Case cases[] = {
        { "press", [this] { window.mouseDown(*slider, { 300, 12 }); } },
        { "wheel", [this] {
              // Both deltas are zero, so the wheel movement itself gives no reason for the value
              // to change; what is tested is that the event closes the editor.
              juce::MouseWheelDetails wheel { 0.0f, 0.0f, false, false, false };
              const auto at = slider->getLocalBounds().getCentre().toFloat();
              slider->mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f,
                                                      0.0f, 0.0f, 0.0f, 0.0f, slider, slider, juce::Time::getCurrentTime(),
                                                      at, juce::Time::getCurrentTime(), 1, false),
                                     wheel);
          } },
    };
    for (const auto& c : cases)
    {
        slider->setValue(10.0, juce::dontSendNotification);
        openAndType("77");
        c.touch();
        EXPECT_FALSE(valueBox()->isInlineEditorOpen()) << c.how;
        // Releases the button held by the press row, so the next row does not begin in the middle
        // of a drag.
        window.mouseUp(*slider, { 300, 12 });
        widgettest::pumpPending();
        // A press may move the slider to the pointer, so the exact value is left open; it just
        // must not be the typed 77.
        EXPECT_NE(slider->getValue(), 77.0) << c.how;
        // The box must show the slider's own value again, with none of the typed text left behind.
        EXPECT_EQ(valueBox()->getText(), slider->getTextFromValue(slider->getValue())) << c.how;
        window.waitOutDoubleClick();
    }
}

TEST_F(SliderFixture, ReadOnlyValueBoxDoesNotOpen)
{
    // Guards a slider whose text box was made read-only.
    slider->setTextBoxIsEditable(false);
    // Looks the box up after the switch, so the click goes to the label the slider holds now.
    window.click(*valueBox());
    EXPECT_FALSE(valueBox()->isInlineEditorOpen());
}
