#!/usr/bin/env python3
"""Writes the desk's two notification sounds, dingdong.wav and msg.wav.

Both are our own: short sine chimes with a soft decay, 16-bit mono 22050 Hz.
Run from anywhere; the files land beside this script.
"""
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.45, decay=4.0):
    count = int(RATE * seconds)
    attack = int(RATE * 0.005)
    out = []
    for i in range(count):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / attack if attack else 1.0)
        # A little of the octave makes it a chime rather than a beep.
        s = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out.append(volume * env * s / 1.3)
    return out


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


# New order: the classic two-tone "ding-dong", E6 then C6.
write("dingdong.wav", tone(1318.5, 0.35) + tone(1046.5, 0.6))
# Chat message: one short, higher blip.
write("msg.wav", tone(1568.0, 0.18, volume=0.35, decay=10.0))
