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


def vlq(value):
    out = bytes([value & 0x7F])
    value >>= 7
    while value:
        out = bytes([0x80 | (value & 0x7F)]) + out
        value >>= 7
    return out


def tempo(microseconds):
    return b"\xff\x51\x03" + microseconds.to_bytes(3, "big")


EOT = b"\x00\xff\x2f\x00"
MAX_DELTA = b"\xff\xff\xff\x7f"  # 0x0FFFFFFF, the longest delta time
BRIDGE = MAX_DELTA + b"\xff\x01\x00"  # an empty text event that far on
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
    # chunk and the track's events (skipped past its sixth byte); the track
    # follows it.
    "header_inside_header.mid": chunk(b"MThd", struct.pack(">HHH", 0, 1, 96) + header() + SYSTEM_EVENTS)
    + chunk(b"MTrk", b"\x00" + SYSTEM_EVENTS),
    # What libsmf stopped the process on, read past its buffer on or leaked
    # on. Delta times of 0x0FFFFFFF summing past 2^31 ticks, with tempo
    # events between them (its tempo code asserted).
    "deltas_past_2_31.mid": header() + chunk(
        b"MTrk", b"\x00\x90\x3c\x64" + (MAX_DELTA + tempo(1000000)) * 9 + b"\x00\x80\x3c\x00" + EOT),
    # Tempo events of 0 and 1 bytes (it read the tempo past its buffer).
    "tempo_length_0.mid": header() + chunk(b"MTrk", b"\x00\xff\x51\x00" + NOTE + EOT),
    "tempo_length_1.mid": header() + chunk(b"MTrk", b"\x00\xff\x51\x01\x07" + NOTE + EOT),
    # A header chunk of 12 bytes (it leaked when refusing it): read, the
    # bytes past the sixth skipped.
    "header_of_12_bytes.mid": chunk(b"MThd", struct.pack(">HHH", 0, 1, 96) + b"\x01" * 6)
    + chunk(b"MTrk", NOTE + EOT),
    # What our writer writes for a message 2^29 ticks or more in (it aborted
    # saving one): 960 ticks per quarter note, a note at tick 539136000 (280800
    # s, 78 hours), reached through two empty text events.
    "message_past_2_29.mid": header(division=960) + chunk(
        b"MTrk", BRIDGE * 2 + vlq(539136000 - 2 * 0x0FFFFFFF) + b"\x90\x3c\x64" + EOT),
    # A tempo map: changes in the first track (two at one tick: the last
    # applies), one in the third; notes in the second and third tracks.
    "tempo_map.mid": header(1, 3) + chunk(
        b"MTrk", b"\x00" + tempo(500000) + b"\x60" + tempo(250000) + b"\x60" + tempo(1000000)
        + b"\x00" + tempo(750000) + EOT) + chunk(
        b"MTrk", b"\x00\x90\x3c\x64\x30\x80\x3c\x00\x30\x90\x3e\x64\x04\x80\x3e\x00\x2c\x90\x40\x64"
        b"\x30\x80\x40\x00\x30\x90\x41\x64\x30\x80\x41\x00" + EOT) + chunk(
        b"MTrk", b"\x81\x70" + tempo(2000000) + b"\x00\x91\x30\x50" + EOT),
    # Times halfway between two samples at 44100 Hz (ticks 8 and 24 at 96
    # ticks per quarter note: 1837.5 and 5512.5).
    "halfway_times.mid": header() + chunk(b"MTrk", b"\x08\x90\x3c\x64\x10\x80\x3c\x00" + EOT),
    # At 1 tick per quarter note and 16.8 s per quarter note, 46 delta times
    # of 0x0FFFFFFF: the last message beyond 2^53 samples at 44100 Hz.
    "beyond_reach.mid": header(division=1) + chunk(
        b"MTrk", b"\x00" + tempo(0xFFFFFF) + b"\x00\x90\x3c\x64" + (MAX_DELTA + b"\x80\x3c\x00") * 46 + EOT),
    "tempo_of_zero.mid": header() + chunk(b"MTrk", b"\x00" + tempo(0) + NOTE + EOT),
    "tempo_length_4.mid": header() + chunk(b"MTrk", b"\x00\xff\x51\x04\x07\xa1\x20\x00" + NOTE + EOT),
    # An escape event (skipped, whatever it carries), system common and
    # real-time messages (read), an undefined status (refused).
    "escape_event.mid": header() + chunk(b"MTrk", b"\x00\xf7\x02\xf8\xfa" + NOTE + EOT),
    "system_messages.mid": header() + chunk(
        b"MTrk", b"\x00\xf1\x10\x00\xf3\x05\x00\xf6\x00\xf8\x00\xf9\x00\xfa\x00\xfb\x00\xfc\x00\xfd\x00\xfe" + EOT),
    "undefined_status.mid": header() + chunk(b"MTrk", b"\x00\xf4" + NOTE + EOT),
    # A status byte where a data byte belongs; running status after an
    # exclusive message; a delta time of five bytes.
    "status_in_data.mid": header() + chunk(b"MTrk", b"\x00\x90\x3c\x90" + EOT),
    "data_after_exclusive.mid": header() + chunk(b"MTrk", b"\x00\x90\x3c\x64\x00\xf0\x01\xf7\x00\x3c\x00" + EOT),
    "delta_of_five_bytes.mid": header() + chunk(b"MTrk", b"\x80\x80\x80\x80\x00\x90\x3c\x64" + EOT),
    # Format 2 (refused), a track past the header's count (not read), bytes
    # after the end-of-track event (not read), a file of no tracks.
    "format_2.mid": header(2, 1) + chunk(b"MTrk", NOTE + EOT),
    "extra_track.mid": header(1, 1) + chunk(b"MTrk", NOTE + EOT) + chunk(b"MTrk", b"\x00\x91\x40\x50" + EOT),
    "after_end_of_track.mid": header() + chunk(b"MTrk", NOTE + EOT + b"\x00\x90\x3d\x64"),
    "no_tracks.mid": header(0, 0),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "midi_file")
os.makedirs(folder, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
