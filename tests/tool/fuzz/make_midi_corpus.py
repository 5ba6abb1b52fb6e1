#!/usr/bin/env python3
"""Writes the committed corpus of fuzz_midi_file (corpus/midi_file/): small
standard MIDI files, valid ones and ones the reader must refuse.
Rerun after changing the cases: python3 make_midi_corpus.py
"""
import os
import struct


def chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + body


def header(fmt=0, tracks=1, division=96):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division))


EOT = b"\x00\xff\x2f\x00"
NOTE = b"\x00\x90\x3c\x64\x60\x80\x3c\x00"  # note on, a quarter later note off
# An exclusive message, a song position after a long delta, the end of track
# (no delta time before the first).
SYSTEM_EVENTS = b"\xf0\x03\x7e\x00\x7f\xf7\xf8\x00\xf2\x10\x20" + EOT
CASES = {
    "one_note.mid": header() + chunk(b"MTrk", NOTE + EOT),
    "running_status.mid": header() + chunk(b"MTrk", b"\x00\x90\x3c\x64\x10\x3e\x64\x10\x3c\x00" + EOT),
    "tempo_and_program.mid": header() + chunk(
        b"MTrk", b"\x00\xff\x51\x03\x07\xa1\x20\x00\xc1\x05\x81\x00\xe0\x00\x40" + EOT),
    "two_tracks.mid": header(1, 2) + chunk(b"MTrk", NOTE + EOT) + chunk(b"MTrk", b"\x30\x91\x40\x50" + EOT),
    "sysex_and_system.mid": header() + chunk(b"MTrk", b"\x00\xf0\x03\x7e\x7f\xf7\x00\xf8\x00\xf2\x10\x20" + EOT),
    "unknown_chunk.mid": header() + chunk(b"XFIH", b"\x01\x02") + chunk(b"MTrk", NOTE + EOT),
    "no_end_of_track.mid": header() + chunk(b"MTrk", NOTE),
    "chunk_past_end.mid": header() + b"MTrk" + struct.pack(">I", 1000) + NOTE,
    "frames_per_second.mid": header(division=0xE728) + chunk(b"MTrk", NOTE + EOT),
    "fewer_tracks.mid": header(1, 3) + chunk(b"MTrk", NOTE + EOT),
    "data_without_status.mid": header() + chunk(b"MTrk", b"\x00\x3c\x64" + EOT),
    "long_delta.mid": header() + chunk(b"MTrk", b"\x8f\xff\xff\x7f\x90\x3c\x64" + EOT),
    # Found by a long run: a header chunk of 35 bytes holding a second header
    # chunk and the track's events; the track follows it.
    "header_inside_header.mid": chunk(b"MThd", struct.pack(">HHH", 0, 1, 96) + header() + SYSTEM_EVENTS)
    + chunk(b"MTrk", b"\x00" + SYSTEM_EVENTS),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "midi_file")
os.makedirs(folder, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
