#!/usr/bin/env python3
"""Writes the committed corpus of fuzz_table_file (corpus/table_file/).

Each input is a change to the valid table file (see fuzz_table_file.cpp):
region and check-file byte, 24-bit offset, 16-bit size change, then the
bytes written.
Rerun after changing the cases: python3 make_corpus.py
"""
import os
import struct

WAVE_ROWS, FREQUENCY, NOTE_ROW, UNUSED = 0, 1, 2, 3


# The check file beside the changed file (bits 2-3 of the first byte).
MATCHING, VALID_FILES, MISSING, DAMAGED = 0, 1, 2, 3


def change(region, offset=0, size_change=0, data=b"", check=MATCHING):
    return (bytes([region | check << 2]) + offset.to_bytes(3, "little") +
            struct.pack("<h", size_change) + data)


CASES = {
    "valid": change(WAVE_ROWS),
    "short_by_one": change(WAVE_ROWS, size_change=-1),
    "short_by_a_value": change(WAVE_ROWS, size_change=-4),
    "long_by_a_value": change(WAVE_ROWS, size_change=4),
    "wave_rows_changed": change(WAVE_ROWS, 0, 0, b"\xff" * 16),
    "unused_block_changed": change(UNUSED, 0, 0, b"\x11" * 8),
    "nan_frequency": change(FREQUENCY, 0, 0, struct.pack("<f", float("nan"))),
    "falling_frequency": change(FREQUENCY, 4, 0, struct.pack("<f", 0.0)),
    "row_not_whole": change(NOTE_ROW, 0, 0, struct.pack("<i", 1)),
    "row_negative": change(NOTE_ROW, 0, 0, struct.pack("<i", -1024)),
    # Pitch index 32440 is the last a generator reaches: row 128 is past it.
    "row_past_last_note": change(NOTE_ROW, 4 * 32440, 0, struct.pack("<i", 128 * 1024)),
    # The last entry may name the row after the last.
    "last_entry_after_last_row": change(NOTE_ROW, 4 * 32767, 0, struct.pack("<i", 128 * 1024)),
    # Beside the valid file's check: any change is refused, one that looks
    # like tables too (a saw sample zeroed, a value's lowest bit flipped).
    "valid_beside_its_check": change(WAVE_ROWS, check=VALID_FILES),
    "saw_sample_zeroed_old_check": change(WAVE_ROWS, 4 * 70, 0, b"\0\0\0\0", VALID_FILES),
    "unused_block_changed_old_check": change(UNUSED, 0, 0, b"\x01", VALID_FILES),
    "frequency_changed_old_check": change(FREQUENCY, 8, 0, b"\x01", VALID_FILES),
    "no_check_file": change(WAVE_ROWS, check=MISSING),
    "damaged_check_file": change(WAVE_ROWS, check=DAMAGED),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "table_file")
os.makedirs(folder, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
