#!/usr/bin/python3
"""Cuts the editor's typeface down to the characters the program can show.

Keeps ASCII and Latin-1, general and CJK punctuation, all kana (full and half
width), the full-width forms, the first level of JIS X 0208 kanji (the common
kanji, enough for most Japanese program names) and every character of the
translation files, so no text of ours falls back to the missing-glyph box.
JUCE sizes a font by ascent plus descent; the typeface's own metrics span
1.45 em, which would draw every text of the views a quarter smaller than a
common sans-serif of the same height, so the subset's vertical metrics are
set to 0.95 em above and 0.25 em below the baseline (1.2 em, as wide as
most glyphs reach; accented capitals reach 1.0 em).
Its output is committed; the build does not run it.

    /usr/bin/python3 tools/font_subset/make_font_subset.py \
        [/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf] [resources/fonts]

Needs Debian's fonts-mplus and python3-fonttools.
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SOURCE = "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf"
OUTPUT_NAME = "Mplus1-Regular-Subset.otf"

# Vertical metrics of the subset, in font units of a 1000-unit em.
ASCENT, DESCENT = 950, 250

RANGES = [
    (0x0020, 0x007E),  # ASCII
    (0x00A0, 0x00FF),  # Latin-1
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x203B),  # per mille, primes, guillemets, reference mark
    (0x20AC, 0x20AC),  # euro
    (0x2122, 0x2122),  # trade mark
    (0x2190, 0x2193),  # arrows
    (0x2212, 0x2212),  # minus
    (0x25A0, 0x25CF),  # squares, triangles, circles
    (0x266A, 0x266F),  # notes, flat, sharp
    (0x3000, 0x303F),  # CJK punctuation
    (0x3041, 0x309F),  # hiragana
    (0x30A0, 0x30FF),  # katakana
    (0x31F0, 0x31FF),  # small katakana
    (0xFF01, 0xFF9F),  # full-width forms and half-width katakana
    (0xFFE0, 0xFFE6),  # full-width signs
]


def jis_level1_kanji():
    """Rows 16 to 47 of JIS X 0208, read through the EUC-JP codec."""
    chars = set()
    for row in range(0xB0, 0xD0):
        for cell in range(0xA1, 0xFF):
            try:
                chars.add(ord(bytes([row, cell]).decode("euc_jp")))
            except UnicodeDecodeError:
                pass
    return chars


def translation_chars():
    chars = set()
    folder = os.path.join(REPO, "resources", "translations")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".txt"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                chars.update(ord(c) for c in f.read() if ord(c) >= 0x20)
    return chars


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(REPO, "resources", "fonts")

    wanted = set()
    for first, last in RANGES:
        wanted.update(range(first, last + 1))
    wanted |= jis_level1_kanji()
    text = translation_chars()
    wanted |= text

    font = TTFont(source)
    cmap = font.getBestCmap()
    missing = sorted(c for c in text if c not in cmap)
    if missing:
        print("the typeface lacks characters of the translations:", " ".join("U+%04X" % c for c in missing))
        return 1

    options = subset.Options()
    options.layout_features = ["kern", "palt", "vert", "liga"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_bounds = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(c for c in wanted if c in cmap))
    subsetter.subset(font)

    scale = font["head"].unitsPerEm / 1000.0
    ascent, descent = round(ASCENT * scale), round(DESCENT * scale)
    font["hhea"].ascent, font["hhea"].descent, font["hhea"].lineGap = ascent, -descent, 0
    os2 = font["OS/2"]
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascent, -descent, 0
    os2.usWinAscent, os2.usWinDescent = max(ascent, font["head"].yMax), max(descent, -font["head"].yMin)

    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, OUTPUT_NAME)
    font.save(path)
    print("%s: %d characters, %d bytes" % (path, len(font.getBestCmap()), os.path.getsize(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
