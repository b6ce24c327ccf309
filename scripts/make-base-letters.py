#!/usr/bin/env python3
"""Writes src/console/base_letters.cpp: every character whose canonical
decomposition starts with an ASCII letter, with that letter.

Run it again with a newer Python when Unicode grows; the table is sorted by
code point so that the program can search it by halves."""

import sys
import unicodedata

rows = []
for code in range(0x80, sys.maxunicode + 1):
    character = chr(code)
    decomposition = unicodedata.decomposition(character)
    if not decomposition or decomposition.startswith("<"):
        continue  # none, or only a compatibility one
    first = unicodedata.normalize("NFD", character)[0]
    if first.isascii() and first.isalpha():
        rows.append((code, first))

lines = [
    "// Made by scripts/make-base-letters.py from the Unicode "
    + unicodedata.unidata_version
    + " character data; do not edit.",
    "// Every character whose canonical decomposition starts with an ASCII",
    "// letter, with that letter, sorted by code point.",
    "",
    '#include "console/base_letters.h"',
    "",
    "namespace claimpad {",
    "",
    "const BaseLetter decomposed_base_letters[] = {",
]
for i in range(0, len(rows), 6):
    part = rows[i : i + 6]
    lines.append("    " + " ".join("{0x%04X, '%s'}," % (code, letter) for code, letter in part))
lines += [
    "};",
    "",
    "const std::size_t decomposed_base_letter_count =",
    "    sizeof decomposed_base_letters / sizeof decomposed_base_letters[0];",
    "",
    "}  // namespace claimpad",
    "",
]
with open("src/console/base_letters.cpp", "w") as out:
    out.write("\n".join(lines))
