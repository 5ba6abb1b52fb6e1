#!/usr/bin/env python3
"""Writes the committed corpus of fuzz_choice_list (corpus/choice_list/).

Each input: the float (4 bytes, little-endian), the rounding mode, chooseBy
(signed), a flag byte (bit 0: check; bits 1-7 all set: the text repeated to
72 KiB), then the list text (see fuzz_choice_list.cpp).
Rerun after changing the cases: python3 make_corpus.py
"""
import os
import struct

LONG = 0x7F << 1


def case(f, mode, choose_by, flags, text):
    return struct.pack("<fBbB", f, mode, choose_by, flags) + text


CASES = {
    "by_value": case(2.0, 0, 0, 0, b"Off,On"),
    "by_index_round_off": case(1.5, 1, 1, 0, b"Low=10,Mid,High=0x20"),
    "checked_round_up": case(7.2, 2, 0, 1, b"a=-3,b=5,c=100"),
    "nan": case(float("nan"), 1, 1, 1, b"x,y,z"),
    "infinity": case(float("inf"), 0, 0, 1, b"one=1,two"),
    "huge_negative": case(-1e30, 2, 1, 0, b"a,b"),
    "denormal": case(1e-40, 1, 0, 1, b"=5,,a=-0,b= 12"),
    "other_choose_by": case(3.0, 0, 7, 0, b"p,q"),
    "empty_list": case(0.0, 0, 1, 1, b""),
    "only_commas": case(0.0, 0, 1, 1, b",,,"),
    "value_wrap": case(1.0, 0, 1, 1, b"a=2147483647,b,c=65536,d=-32769"),
    "half_to_even": case(2.5, 1, 0, 0, b"a"),
    # "a," repeated: more items than a 16-bit index reaches.
    "long_list": case(40000.0, 0, 1, 1 | LONG, b"a,"),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "choice_list")
os.makedirs(folder, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
