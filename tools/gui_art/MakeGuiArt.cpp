// Draws the editor's icons and routing diagrams; its output is committed in
// resources/art:
//   zal_make_gui_art <repo>/resources/art
//
// Icons: 128 x 128, a flat rounded tile with a white glyph, in three states
// (normal; brighter for mouse-over; darker and slightly smaller for pressed).
// The views draw them at 24 x 24 (compact) and 40 x 40 (desktop), so every
// stroke is at least 7 pixels wide here.
//
// Routing strip: 704 x 672, three 704 x 224 frames (serial, parallel 1,
// parallel 2) showing how the oscillators' two output mixes reach filters 1
// and 2, filter 3 and the two amplifiers:
//   serial:     mix 1 -> filter 1 -> filter 2 -> filter 3 -> amp 1
//   parallel 1: mix 1 -> filter 1, mix 2 -> filter 2, summed -> filter 3 -> amp 1
//   parallel 2: mix 1 -> filter 1 -> filter 3 -> amp 1, mix 2 -> filter 2 -> amp 2
// Both amplifiers are summed at the output; blocks and wires that carry
// nothing in a connection are drawn dimmed.
#include <juce_graphics/juce_graphics.h>

#include <ZalFonts.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr int iconSize = 128;
const juce::Colour glyphColour(0xffffffff);

// The numeric order matters: main() casts 0, 1 and 2 to this type and uses the same number as an
// index into stateNames.
enum class State
{
    normal,
    over,
    pressed
};

juce::Typeface::Ptr labelTypeface()
{
    // Created from the embedded font data on the first call and shared by all labels after that.
    // The first call has to come after main() has started JUCE.
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        ZalFonts::Mplus1RegularSubset_otf, static_cast<size_t>(ZalFonts::Mplus1RegularSubset_otfSize));
    return face;
}

juce::Font labelFont(float height)
{
    return juce::Font(labelTypeface()).withHeight(height);
}

// Derives the three tile shades from one base colour, so an icon kind needs to name just its
// normal colour.
juce::Colour tileFor(juce::Colour base, State state)
{
    switch (state)
    {
        case State::over: return base.brighter(0.3f);
        case State::pressed: return base.darker(0.45f);
        case State::normal: break;
    }
    return base;
}

// The pressed glyph is dimmed along with its tile, which keeps it from standing out more than in
// the normal state.
juce::Colour glyphFor(State state)
{
    return state == State::pressed ? glyphColour.darker(0.2f) : glyphColour;
}

// The tile, then the glyph drawn by `glyph` in the 128 x 128 space (shrunk
// a little around the centre when pressed).
juce::Image drawIcon(juce::Colour base, State state,
                     const std::function<void(juce::Graphics&, juce::Colour glyph, juce::Colour tile)>& glyph)
{
    // Cleared to transparent, so the corners outside the rounded tile stay see-through.
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g(image);
    const auto tile = tileFor(base, state);
    g.setColour(tile);
    g.fillRoundedRectangle(4.0f, 4.0f, 120.0f, 120.0f, 26.0f);
    // Set after the tile has been filled, so the tile keeps its full size and the glyph alone
    // shrinks. A point at x = 28 moves to 64 - 36 * 0.92 = 30.88.
    if (state == State::pressed)
        g.addTransform(juce::AffineTransform::scale(0.92f, 0.92f, 64.0f, 64.0f));
    glyph(g, glyphFor(state), tile);
    return image;
}

// The open-topped tray shared by the export and import icons. It strokes in whatever colour is
// current, so the caller sets that first.
void strokeTray(juce::Graphics& g)
{
    juce::Path tray;
    tray.startNewSubPath(28.0f, 72.0f);
    tray.lineTo(28.0f, 100.0f);
    tray.lineTo(100.0f, 100.0f);
    tray.lineTo(100.0f, 72.0f);
    g.strokePath(tray, juce::PathStrokeType(11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A filled arrow along x = cx from the shaft's end y0 to the tip y1.
juce::Path arrow(float cx, float y0, float y1, float shaftWidth, float headWidth, float headLength)
{
    // The direction comes from the two ends, so one function serves both ways. For export, 86 to
    // 18 gives dir -1 and a head base at 18 + 28 = 46; for import, 16 to 86 gives dir 1 and a base
    // at 86 - 28 = 58. The head has to be shorter than the whole arrow, or its base would fall
    // behind the start of the shaft.
    const float dir = y1 < y0 ? -1.0f : 1.0f;
    const float headBase = y1 - dir * headLength;
    juce::Path p;
    p.startNewSubPath(cx - shaftWidth / 2, y0);
    p.lineTo(cx - shaftWidth / 2, headBase);
    p.lineTo(cx - headWidth / 2, headBase);
    p.lineTo(cx, y1);
    p.lineTo(cx + headWidth / 2, headBase);
    p.lineTo(cx + shaftWidth / 2, headBase);
    p.lineTo(cx + shaftWidth / 2, y0);
    p.closeSubPath();
    return p;
}

void settingsGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour tile)
{
    const juce::Point<float> c(64.0f, 64.0f);
    juce::Path gear;
    gear.addEllipse(c.x - 30.0f, c.y - 30.0f, 60.0f, 60.0f);
    // Eight copies of the top tooth, turned in steps of 45 degrees about the centre. The tooth
    // reaches from y = 20 to 44 and the disc begins at y = 34, so the 10 pixels of overlap join
    // them without a gap.
    for (int i = 0; i < 8; ++i)
    {
        juce::Path tooth;
        tooth.addRoundedRectangle(c.x - 8.0f, c.y - 44.0f, 16.0f, 24.0f, 3.0f);
        gear.addPath(tooth, juce::AffineTransform::rotation(juce::MathConstants<float>::twoPi * (float) i / 8.0f,
                                                            c.x, c.y));
    }
    g.setColour(glyph);
    g.fillPath(gear);
    // The hub is painted in the tile colour, not cut out, so the glyph has to stand on a tile of
    // that same colour.
    g.setColour(tile);
    g.fillEllipse(c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f);
}

void exportGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour)
{
    g.setColour(glyph);
    strokeTray(g);
    g.fillPath(arrow(64.0f, 86.0f, 18.0f, 14.0f, 44.0f, 28.0f));
}

void importGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour)
{
    g.setColour(glyph);
    strokeTray(g);
    g.fillPath(arrow(64.0f, 16.0f, 86.0f, 14.0f, 44.0f, 28.0f));
}

void writeGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour tile)
{
    // A pen laid at 45 degrees, writing a line.
    juce::Path pen;
    // The pen is described lying flat around its own origin, pointing left, and is turned and
    // moved into place as a whole.
    pen.startNewSubPath(-34.0f, 0.0f); // the tip
    pen.lineTo(-16.0f, -10.0f);
    pen.lineTo(36.0f, -10.0f);
    pen.quadraticTo(42.0f, -10.0f, 42.0f, -4.0f);
    pen.lineTo(42.0f, 4.0f);
    pen.quadraticTo(42.0f, 10.0f, 36.0f, 10.0f);
    pen.lineTo(-16.0f, 10.0f);
    pen.closeSubPath();
    // Rotation first, then the move; the other order would swing the pen around the image's
    // corner. The tip (-34, 0) turns to about (-24, 24) and lands near (46, 80), at the lower
    // left.
    const auto place = juce::AffineTransform::rotation(-juce::MathConstants<float>::pi / 4.0f).translated(70.0f, 56.0f);
    g.setColour(glyph);
    g.fillPath(pen, place);
    // The joint between tip and body and the cap band, cut in the tile colour.
    g.setColour(tile);
    // The lines run from -11 to 11 while the body is 10 high on either side, so each cut crosses
    // the whole pen. Their ends go through the same transform as the pen.
    for (float x : { -16.0f, 24.0f })
        g.drawLine(juce::Line<float>(juce::Point<float>(x, -11.0f).transformedBy(place),
                                     juce::Point<float>(x, 11.0f).transformedBy(place)),
                   4.0f);
    g.setColour(glyph);
    g.fillRoundedRectangle(22.0f, 98.0f, 48.0f, 9.0f, 4.5f);
}

void infoGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour)
{
    g.setColour(glyph);
    // The letter is put together from a dot, a stem, a serif to the left of the stem and a foot.
    // The parts overlap, so they read as one shape.
    g.fillEllipse(54.0f, 20.0f, 20.0f, 20.0f);
    g.fillRoundedRectangle(56.0f, 50.0f, 16.0f, 52.0f, 3.0f);
    g.fillRoundedRectangle(44.0f, 50.0f, 22.0f, 10.0f, 3.0f);
    g.fillRoundedRectangle(44.0f, 94.0f, 40.0f, 11.0f, 3.0f);
}

void uploadGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour tile)
{
    const juce::Rectangle<float> globe(18.0f, 20.0f, 72.0f, 72.0f);
    g.setColour(glyph);
    // A stroke is centred on its outline, so reducing by half the 8 pixel width keeps the outer
    // edge on the 72 pixel square. The narrow ellipse is 64 high, the same as this reduced circle,
    // and so meets it at the poles.
    g.drawEllipse(globe.reduced(4.0f), 8.0f);
    g.drawEllipse(globe.withSizeKeepingCentre(30.0f, 64.0f), 6.0f);
    g.drawLine(globe.getX() + 6.0f, globe.getCentreY(), globe.getRight() - 6.0f, globe.getCentreY(), 6.0f);
    // The arrow, with a ring in the tile colour so it stands off the globe.
    const auto up = arrow(94.0f, 112.0f, 52.0f, 14.0f, 40.0f, 26.0f);
    g.setColour(tile);
    // The stroke reaches 5 pixels to each side of the arrow's outline. Filling the arrow
    // afterwards covers the inner half and leaves the ring.
    g.strokePath(up, juce::PathStrokeType(10.0f, juce::PathStrokeType::mitered));
    g.setColour(glyph);
    g.fillPath(up);
}

void keyboardGlyph(juce::Graphics& g, juce::Colour glyph, juce::Colour tile)
{
    constexpr int whiteKeys = 5;
    const float left = 20.0f, top = 28.0f, width = 88.0f, height = 72.0f, gap = 3.0f;
    // The gaps are taken off before dividing: (88 - 3 * 4) / 5 = 15.2 per key, so the five keys
    // and four gaps fill the width exactly.
    const float keyWidth = (width - gap * (whiteKeys - 1)) / whiteKeys;
    g.setColour(glyph);
    for (int k = 0; k < whiteKeys; ++k)
        g.fillRoundedRectangle(left + (float) k * (keyWidth + gap), top, keyWidth, height, 3.0f);
    // Black keys between C-D, D-E and F-G.
    for (int k : { 1, 2, 4 })
    {
        // Centre of the gap to the left of white key k. For k = 1 that is 20 + 18.2 - 1.5 = 36.7.
        // Key 3 is left out because there is no black key between E and F.
        const float x = left + (float) k * (keyWidth + gap) - gap / 2.0f;
        const juce::Rectangle<float> key(x - 5.0f, top, 10.0f, height * 0.58f);
        g.setColour(tile);
        // A margin in the tile colour separates the black key from the white ones. Negative trims
        // enlarge a rectangle, so it reaches 1 pixel above the key and 2 below.
        g.fillRoundedRectangle(key.expanded(2.0f, 0.0f).withTrimmedTop(-1.0f).withTrimmedBottom(-2.0f), 3.0f);
        g.setColour(juce::Colour(0xff141414));
        g.fillRoundedRectangle(key.withTrimmedTop(1.0f), 2.0f);
    }
}

// Drawn without a tile and in a single state, so it doesn't go through drawIcon().
juce::Image drawTrash()
{
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g(image);
    const juce::Colour body(0xffe0524a), outline(0xff1c1c1c), slit(0xfff4d4d0);

    juce::Path can;
    can.startNewSubPath(34.0f, 42.0f);
    can.lineTo(94.0f, 42.0f);
    can.lineTo(88.0f, 112.0f);
    can.quadraticTo(87.5f, 118.0f, 82.0f, 118.0f);
    can.lineTo(46.0f, 118.0f);
    can.quadraticTo(40.5f, 118.0f, 40.0f, 112.0f);
    can.closeSubPath();
    juce::Path lid;
    lid.addRoundedRectangle(22.0f, 26.0f, 84.0f, 12.0f, 4.0f);
    juce::Path handle;
    handle.addRoundedRectangle(50.0f, 12.0f, 28.0f, 18.0f, 5.0f);

    // A dark rim keeps the can readable on the selected (light) table row.
    const juce::PathStrokeType rim(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour(outline);
    // All the rims come before the fills. Each fill then hides the inner half of its 6 pixel
    // stroke, leaving 3 pixels outside, and a rim can't run across a neighbouring part.
    g.strokePath(can, rim);
    g.strokePath(lid, rim);
    g.strokePath(handle, rim);
    g.setColour(body);
    // The handle and its opening are filled before the lid, which then covers their lower ends:
    // the handle reaches down to y = 30 and the lid begins at 26.
    g.fillPath(handle);
    g.setColour(outline);
    g.fillRoundedRectangle(58.0f, 20.0f, 12.0f, 8.0f, 2.0f);
    g.setColour(body);
    g.fillPath(can);
    g.fillPath(lid);
    g.setColour(slit);
    for (float x : { 51.0f, 64.0f, 77.0f })
        g.fillRoundedRectangle(x - 3.5f, 54.0f, 7.0f, 52.0f, 3.5f);
    return image;
}

// ---------------------------------------------------------------- routing

constexpr int frameWidth = 704, frameHeight = 224;
// The first two hex digits are the opacity. The dead colours are translucent, so the dimmed parts
// let the background through, while the live ones are opaque.
const juce::Colour liveColour(0xff00ffbc), deadColour(0x4cffffff);
const juce::Colour boxFill(0xff1b2327), deadFill(0x30000000);

struct Box
{
    juce::Rectangle<float> r;
    const char* label;
};

// topY and bottomY are the centre lines of the two rows, and wires run along them. Boxes are
// placed half their height above, so the top row covers y = 28 to 88.
constexpr float topY = 58.0f, bottomY = 166.0f, boxH = 60.0f, boxW = 92.0f;
// Spans both rows, 28 to 196, so that each mix can leave at the height of its own row.
const Box oscBox { { 6.0f, topY - boxH / 2, 92.0f, bottomY - topY + boxH }, "OSC" };
const Box f1Box { { 126.0f, topY - boxH / 2, boxW, boxH }, "FLT 1" };
const Box f2Box { { 254.0f, bottomY - boxH / 2, boxW, boxH }, "FLT 2" };
const Box f3Box { { 392.0f, topY - boxH / 2, boxW, boxH }, "FLT 3" };
const Box amp1Box { { 516.0f, topY - boxH / 2, boxW, boxH }, "AMP 1" };
const Box amp2Box { { 516.0f, bottomY - boxH / 2, boxW, boxH }, "AMP 2" };
// Halfway between the rows, at y = 112, which is also the middle of the 224 pixel frame.
const juce::Point<float> sumNode(652.0f, (topY + bottomY) / 2);
constexpr float sumRadius = 15.0f;

void drawBox(juce::Graphics& g, const Box& box, bool live)
{
    g.setColour(live ? boxFill : deadFill);
    g.fillRoundedRectangle(box.r, 10.0f);
    g.setColour(live ? liveColour : deadColour);
    // Inset by half the stroke width, so the border stays inside the box and wires that end at its
    // edge meet it exactly.
    g.drawRoundedRectangle(box.r.reduced(2.5f), 8.0f, 5.0f);
    g.setColour(live ? juce::Colours::white : deadColour);
    g.setFont(labelFont(26.0f));
    g.drawText(box.label, box.r, juce::Justification::centred, false);
}

// A wire through the given points with an arrow head at its end.
void drawWire(juce::Graphics& g, std::initializer_list<juce::Point<float>> points, bool live, bool head = true)
{
    // Copied into a vector because an initializer list can't be indexed. At least two points are
    // needed, and the last two have to differ, since the direction is found by dividing by their
    // distance.
    std::vector<juce::Point<float>> p(points);
    juce::Path wire;
    wire.startNewSubPath(p.front());
    for (size_t i = 1; i < p.size(); ++i)
        wire.lineTo(p[i]);
    g.setColour(live ? liveColour : deadColour);
    const auto end = p.back(), from = p[p.size() - 2];
    // Unit vector of the last segment. The head is built from it, so it points correctly whichever
    // way the wire ends.
    const auto dir = (end - from) / end.getDistanceFrom(from);
    if (head)
    {
        // Stop the line short of the tip so the head stays sharp.
        juce::Path shortened;
        shortened.startNewSubPath(p.front());
        for (size_t i = 1; i + 1 < p.size(); ++i)
            shortened.lineTo(p[i]);
        // The line ends 8 pixels before the tip and the head is 13 long, so they overlap by 5 and
        // no gap shows between them.
        shortened.lineTo(end - dir * 8.0f);
        g.strokePath(shortened, juce::PathStrokeType(6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        // The direction turned by 90 degrees, used to spread the base of the head 8 pixels to each
        // side.
        const juce::Point<float> normal(-dir.y, dir.x);
        juce::Path tip;
        tip.addTriangle(end, end - dir * 13.0f + normal * 8.0f, end - dir * 13.0f - normal * 8.0f);
        g.fillPath(tip);
    }
    else
        g.strokePath(wire, juce::PathStrokeType(6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawJunction(juce::Graphics& g, juce::Point<float> at)
{
    g.setColour(liveColour);
    g.fillEllipse(juce::Rectangle<float>(16.0f, 16.0f).withCentre(at));
}

// The height is given separately, because the oscillator block is joined at two heights and its
// own centre lies on neither row.
juce::Point<float> leftOf(const Box& b, float y)
{
    return { b.r.getX(), y };
}

juce::Point<float> rightOf(const Box& b, float y)
{
    return { b.r.getRight(), y };
}

void drawOscillators(juce::Graphics& g, bool mix2Live)
{
    drawBox(g, oscBox, true);
    // The two output mixes leave the oscillator block as ports "1" and "2".
    g.setFont(labelFont(28.0f));
    g.setColour(liveColour);
    // The number sits inside the block, right-aligned 10 pixels short of the edge and centred on
    // the row where its wire leaves.
    g.drawText("1", juce::Rectangle<float>(oscBox.r.getRight() - 34.0f, topY - 16.0f, 24.0f, 32.0f),
               juce::Justification::centredRight, false);
    g.setColour(mix2Live ? liveColour : deadColour);
    g.drawText("2", juce::Rectangle<float>(oscBox.r.getRight() - 34.0f, bottomY - 16.0f, 24.0f, 32.0f),
               juce::Justification::centredRight, false);
}

void drawOutput(juce::Graphics& g, bool amp2Live)
{
    // Both amplifiers are always summed at the output.
    const float x = sumNode.x;
    // The wires stop at the rim of the circle, at y = 112 - 15 = 97 from above and 127 from below,
    // so the tips of their heads aren't covered when the circle is filled.
    drawWire(g, { rightOf(amp1Box, topY), { x, topY }, { x, sumNode.y - sumRadius } }, true);
    drawWire(g, { rightOf(amp2Box, bottomY), { x, bottomY }, { x, sumNode.y + sumRadius } }, amp2Live);
    g.setColour(boxFill);
    g.fillEllipse(juce::Rectangle<float>(2 * sumRadius, 2 * sumRadius).withCentre(sumNode));
    g.setColour(liveColour);
    g.drawEllipse(juce::Rectangle<float>(2 * sumRadius, 2 * sumRadius).withCentre(sumNode).reduced(2.0f), 4.0f);
    g.drawLine(x - 7.0f, sumNode.y, x + 7.0f, sumNode.y, 4.0f);
    g.drawLine(x, sumNode.y - 7.0f, x, sumNode.y + 7.0f, 4.0f);
    drawWire(g, { { x + sumRadius, sumNode.y }, { (float) frameWidth - 4.0f, sumNode.y } }, true);
}

void drawSerial(juce::Graphics& g)
{
    // The vertical runs lie in the middle of the spaces between the boxes: (218 + 254) / 2 = 236
    // and (346 + 392) / 2 = 369.
    const float turn1 = (f1Box.r.getRight() + f2Box.r.getX()) / 2, turn2 = (f2Box.r.getRight() + f3Box.r.getX()) / 2;
    // Mix 2 has nowhere to go in this connection, so it gets a short dimmed stub without an arrow
    // head.
    drawWire(g, { rightOf(oscBox, bottomY), { oscBox.r.getRight() + 22.0f, bottomY } }, false, false);
    drawWire(g, { rightOf(oscBox, topY), leftOf(f1Box, topY) }, true);
    drawWire(g, { rightOf(f1Box, topY), { turn1, topY }, { turn1, bottomY }, leftOf(f2Box, bottomY) }, true);
    drawWire(g, { rightOf(f2Box, bottomY), { turn2, bottomY }, { turn2, topY }, leftOf(f3Box, topY) }, true);
    drawWire(g, { rightOf(f3Box, topY), leftOf(amp1Box, topY) }, true);
    drawOscillators(g, false);
    drawBox(g, f1Box, true);
    drawBox(g, f2Box, true);
    drawBox(g, f3Box, true);
    drawBox(g, amp1Box, true);
    drawBox(g, amp2Box, false);
    drawOutput(g, false);
}

void drawParallel1(juce::Graphics& g)
{
    // The column where filter 2 joins the upper wire, 346 + 14 = 360, leaving room before filter 3
    // at 392 for the arrow head.
    const float join = f2Box.r.getRight() + 14.0f;
    drawWire(g, { rightOf(oscBox, topY), leftOf(f1Box, topY) }, true);
    drawWire(g, { rightOf(oscBox, bottomY), leftOf(f2Box, bottomY) }, true);
    drawWire(g, { rightOf(f1Box, topY), leftOf(f3Box, topY) }, true);
    // Ends at the lower edge of the 6 pixel wire above instead of its centre. There is no head,
    // because the junction dot drawn next marks the sum and hides the joint.
    drawWire(g, { rightOf(f2Box, bottomY), { join, bottomY }, { join, topY + 3.0f } }, true, false);
    drawJunction(g, { join, topY });
    drawWire(g, { rightOf(f3Box, topY), leftOf(amp1Box, topY) }, true);
    drawOscillators(g, true);
    drawBox(g, f1Box, true);
    drawBox(g, f2Box, true);
    drawBox(g, f3Box, true);
    drawBox(g, amp1Box, true);
    drawBox(g, amp2Box, false);
    drawOutput(g, false);
}

void drawParallel2(juce::Graphics& g)
{
    drawWire(g, { rightOf(oscBox, topY), leftOf(f1Box, topY) }, true);
    drawWire(g, { rightOf(oscBox, bottomY), leftOf(f2Box, bottomY) }, true);
    drawWire(g, { rightOf(f1Box, topY), leftOf(f3Box, topY) }, true);
    // Filter 2 has its own amplifier here, so the rows stay apart until the output sum and the
    // second amplifier is drawn live.
    drawWire(g, { rightOf(f2Box, bottomY), leftOf(amp2Box, bottomY) }, true);
    drawWire(g, { rightOf(f3Box, topY), leftOf(amp1Box, topY) }, true);
    drawOscillators(g, true);
    drawBox(g, f1Box, true);
    drawBox(g, f2Box, true);
    drawBox(g, f3Box, true);
    drawBox(g, amp1Box, true);
    drawBox(g, amp2Box, true);
    drawOutput(g, true);
}

juce::Image drawRoutingStrip()
{
    juce::Image strip(juce::Image::ARGB, frameWidth, frameHeight * 3, true);
    juce::Graphics g(strip);
    // The order sets each frame's place in the strip, from top to bottom.
    const std::function<void(juce::Graphics&)> frames[] = { drawSerial, drawParallel1, drawParallel2 };
    for (int f = 0; f < 3; ++f)
    {
        // Restores the clip and the origin at the end of each pass. Without it the offsets would
        // add up, and the third frame would start at 224 + 448 instead of 448.
        juce::Graphics::ScopedSaveState save(g);
        // The clip is given in strip coordinates, so it comes before the origin moves. It keeps a
        // frame from drawing into its neighbours.
        g.reduceClipRegion(0, f * frameHeight, frameWidth, frameHeight);
        g.setOrigin(0, f * frameHeight);
        frames[f](g);
    }
    return strip;
}

// ---------------------------------------------------------------- output

bool write(const juce::Image& image, const juce::File& file)
{
    // JUCE's file stream opens an existing file for appending, so an old image has to go first or
    // the new data would follow it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

struct IconKind
{
    const char* name;
    juce::Colour tile;
    void (*glyph)(juce::Graphics&, juce::Colour, juce::Colour);
};

// The names become the first part of the file names, so renaming one changes which files are
// written.
const IconKind iconKinds[] = {
    { "Settings", juce::Colour(0xff2f6fd0), settingsGlyph },
    { "Export", juce::Colour(0xff15967a), exportGlyph },
    { "Import", juce::Colour(0xff15967a), importGlyph },
    { "Write", juce::Colour(0xffc7791c), writeGlyph },
    { "Info", juce::Colour(0xff52677a), infoGlyph },
    { "Upload", juce::Colour(0xff6a4fc2), uploadGlyph },
    { "Keyboard", juce::Colour(0xff3a4248), keyboardGlyph },
};

// Indexed by State and kept in its order; together with the icon names this gives files such as
// SettingsNormal.png.
const char* const stateNames[] = { "Normal", "Over", "Pressed" };
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui; // fonts and image encoders
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    folder.createDirectory();

    bool ok = true;
    for (const auto& kind : iconKinds)
        for (int s = 0; s < 3; ++s)
            ok = ok && write(drawIcon(kind.tile, static_cast<State>(s), kind.glyph),
                             folder.getChildFile(juce::String(kind.name) + stateNames[s] + ".png"));
    ok = ok && write(drawTrash(), folder.getChildFile("Trash.png"));
    ok = ok && write(drawRoutingStrip(), folder.getChildFile("RoutingStrip.png"));
    if (! ok)
        std::fprintf(stderr, "could not write the images to %s\n", folder.getFullPathName().toRawUTF8());
    return ok ? 0 : 1;
}
