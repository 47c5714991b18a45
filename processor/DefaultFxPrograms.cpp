/*
 * Holds the default effect settings as XML text, one entry per position in the chain. The header
 * has to be included here: its extern declaration gives this const array external linkage.
 */
#include "processor/DefaultFxPrograms.h"

namespace zal
{
// Adjacent literals join into one entry, and only the comma ends it. A lost comma would merge two
// effects and leave the last pointer null, and it would still compile.
const std::array<const char*, 5> defaultFxProgramTexts {
    "<Phaser><FxName>ZAL Phaser</FxName><Parameters><Bypass>Off</Bypass><Stereo>2.5</Stereo>"
    "<Speed>1.0</Speed><Feedback>5.0</Feedback><Lowpass>4.0</Lowpass><WetDry>5.0</WetDry></Parameters></Phaser>",
    "<Chorus><FxName>ZAL Chorus</FxName><Parameters><Bypass>Off</Bypass><Rate>0.3</Rate>"
    "<Depth>7.0</Depth><Mix>10.0</Mix></Parameters></Chorus>",
    "<Delay><FxName>ZAL Delay1</FxName><Parameters><Bypass>Off</Bypass><Time>0.04</Time><Depth>0.9</Depth>"
    "<Lowpass>15000</Lowpass><Highpass>10</Highpass><WetDry>5.0</WetDry></Parameters></Delay>",
    "<Delay><FxName>ZAL Delay2</FxName><Parameters><Bypass>Off</Bypass><Time>0.25</Time><Depth>2.9</Depth>"
    "<Lowpass>890</Lowpass><Highpass>10</Highpass><WetDry>1.0</WetDry></Parameters></Delay>",
    "<Reverb><FxName>ZAL Reverb</FxName><Parameters><Bypass>Off</Bypass><Size>7</Size><Width>7.5</Width>"
    "<HighDamp>3</HighDamp><WetDry>2</WetDry></Parameters></Reverb>",
};
}
