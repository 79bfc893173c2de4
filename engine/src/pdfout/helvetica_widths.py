#!/usr/bin/env python3
"""Prints the Helvetica and Helvetica-Bold advance widths of WinAnsiEncoding
codes 128 to 255 as the C++ tables of font_choice.cpp, and checks codes 32 to
126 against the tables already there (stopping if they differ).

The widths come from the URW Nimbus Sans AFM files, which are metric-compatible
with the standard Helvetica fonts (Debian package fonts-urw-base35):

    python3 engine/src/pdfout/helvetica_widths.py \
        /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm \
        /usr/share/fonts/type1/urw-base35/NimbusSans-Bold.afm

Glyph names of WinAnsiEncoding: ISO 32000-1, Annex D.2. None marks the codes
the encoding leaves undefined; they keep the width 556.
"""
import os
import re
import sys

WIN_ANSI_128_255 = [
    "Euro", None, "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", None, "Zcaron", None,
    None, "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", None, "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters",
    "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
]
UNDEFINED_WIDTH = 556


def read_afm(path):
    """Widths by glyph name, and by code of the file's own (Standard) encoding."""
    by_name, by_code = {}, {}
    with open(path, encoding="latin-1") as afm:
        for line in afm:
            m = re.match(r"C\s+(-?\d+)\s*;\s*WX\s+(\d+)\s*;\s*N\s+(\S+)\s*;", line)
            if m:
                by_name.setdefault(m.group(3), int(m.group(2)))
                by_code.setdefault(int(m.group(1)), int(m.group(2)))
    return by_name, by_code


def ascii_widths(by_name, by_code):
    """Codes 32 to 126; StandardEncoding puts quoteright and quoteleft at 39
    and 96, where WinAnsiEncoding has quotesingle and grave."""
    return [by_name["quotesingle"] if c == 39 else by_name["grave"] if c == 96 else by_code[c]
            for c in range(32, 127)]


def tables_in_source(path):
    """The two 95-entry tables of font_choice.cpp, in order."""
    text = open(path, encoding="utf-8").read()
    found = re.findall(r"std::array<std::uint16_t, 95> \w+ = \{(.*?)\};", text, re.S)
    return [[int(v) for v in re.findall(r"\b\d+\b", re.sub(r"//[^\n]*", "", body))] for body in found]


def table(name, widths):
    values = [UNDEFINED_WIDTH if g is None else widths[g] for g in WIN_ANSI_128_255]
    rows = []
    for start in range(0, 128, 16):
        chunk = ", ".join(f"{v:4d}" for v in values[start:start + 16])
        rows.append(f"    {chunk},  // {128 + start}-{128 + start + 15}")
    return f"constexpr std::array<std::uint16_t, 128> {name} = {{\n" + "\n".join(rows) + "\n};"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    regular, bold = read_afm(sys.argv[1]), read_afm(sys.argv[2])
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "font_choice.cpp")
    for name, afm, existing in zip(("regular", "bold"), (regular, bold), tables_in_source(source)):
        if ascii_widths(*afm) != existing:
            sys.exit(f"codes 32-126 of the {name} AFM differ from font_choice.cpp")
    print(table("kHelveticaHighWidths", regular[0]))
    print(table("kHelveticaBoldHighWidths", bold[0]))


if __name__ == "__main__":
    main()
