#!/usr/bin/env python3
"""Independent patch digest: reads a program state document, prints its digest.

The digest is the MD5 of the synthesizer parameter texts (tags containing
"Dummy" skipped), then for each Fx0..Fx4 effect element its FxName text and
its parameter texts, all concatenated without separators.
"""
import hashlib
import sys
import xml.etree.ElementTree as ET


def first(parent, tag):
    if parent is None:
        return None
    for child in parent:
        if child.tag.lower() == tag.lower():
            return child
    return None


def text_of(element):
    return "".join(element.itertext())


def digest(root):
    current = first(root, "CurrentProgram")
    program = first(current, "ZALProgram")
    if program is None:
        return ""
    parts = []
    parameters = first(program, "Parameters")
    if parameters is not None:
        parts += [text_of(c) for c in parameters if "Dummy" not in c.tag]
    fx_program = first(current, "FXProgram")
    if fx_program is not None:
        for fx in fx_program:
            if fx.tag.lower() not in ("fx0", "fx1", "fx2", "fx3", "fx4"):
                continue
            name = first(fx, "FxName")
            if name is not None:
                parts.append(text_of(name))
            fx_parameters = first(fx, "Parameters")
            if fx_parameters is not None:
                parts += [text_of(c) for c in fx_parameters if "Dummy" not in c.tag]
    return hashlib.md5("".join(parts).encode("utf-8")).hexdigest()


if __name__ == "__main__":
    print(digest(ET.parse(sys.argv[1]).getroot()))
