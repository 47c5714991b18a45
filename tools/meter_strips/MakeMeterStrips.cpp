// Draws the two meter strips: 101 frames of 280 x 12 stacked top to bottom,
// a bar in red 0, green 255, blue 188 on a transparent ground.
//   Unipolar: frame f fills x = 0 .. 2.8 f (at least a 3-pixel sliver).
//   Bipolar: the bar runs between x = 2.8 f and the centre, x = 138 .. 141
//   (frame 50 is just that 4-pixel centre mark).
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr int width = 280, frameHeight = 12, numFrames = 101;
constexpr int centreLeft = 138, centreRight = 142; // x = 138 .. 141
const juce::Colour barColour(0xff00ffbc);

int barEdge(int frame)
{
    return (int) std::lround(2.8 * frame);
}

juce::Image drawStrip(bool bipolar)
{
    juce::Image strip(juce::Image::ARGB, width, frameHeight * numFrames, true);
    juce::Graphics g(strip);
    g.setColour(barColour);
    for (int f = 0; f < numFrames; ++f)
    {
        int left = 0, right = juce::jmax(3, barEdge(f));
        if (bipolar)
        {
            left = juce::jmin(barEdge(f), centreLeft);
            right = juce::jmax(barEdge(f), centreRight);
        }
        g.fillRect(left, f * frameHeight, right - left, frameHeight);
    }
    return strip;
}

bool write(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    folder.createDirectory();
    const bool ok = write(drawStrip(false), folder.getChildFile("UnipolarMeter.png"))
                 && write(drawStrip(true), folder.getChildFile("BipolarMeter.png"));
    if (! ok)
        std::fprintf(stderr, "could not write the strips to %s\n", folder.getFullPathName().toRawUTF8());
    return ok ? 0 : 1;
}
