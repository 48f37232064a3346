#!/usr/bin/env python3
"""Prints each goal of the speed table with its ratio from one run of bench/run.sh."""
import json
import statistics
import sys
from pathlib import Path

out = Path(sys.argv[1])
runs = [b for f in sorted(out.glob("bench_*.json")) for b in json.loads(f.read_text())["benchmarks"]]


def median(name, key="real_time"):
    values = [b[key] for b in runs if b.get("run_name") == name and b.get("run_type") == "iteration"]
    if not values:
        sys.exit(f"no figures for {name}")
    return statistics.median(values)


def watched(file, key):
    values = []
    for line in (out / file).read_text().split("\n"):
        fields = dict(f.split("=") for f in line.split())
        if key in fields:
            values.append(float(fields[key]))
    return statistics.median(values)


copy = median("BM_Memcpy640x480")
rows = [
    ("full RebuildBackBuffer of the densest shipped level as dealt / memcpy 640x480x4",
     median("BM_RebuildCrowdedLevel") / copy, 3.0),
    ("288 cells, marker, DrawPathMarks of 36 cells / memcpy",
     median("BM_RebuildAllCellsAndPath") / copy, 5.0),
    ("whole paint of the main window on Xvfb / bare Qt window repaint (wall, X server synced)",
     median("BM_MainWindowPaint") / median("BM_BareWindowRepaint"), 1.2),
    ("matched pair with its repaints / memcpy (game thread's processor time)",
     median("BM_MatchedPair", "cpu_time") / median("BM_Memcpy640x480", "cpu_time"), 12.0),
    ("one-second clock tick with its repaint / memcpy (game thread's processor time)",
     median("BM_ClockTick", "cpu_time") / median("BM_Memcpy640x480", "cpu_time"), 0.5),
    ("worst CanConnect of the shipped levels, hidden trace window / no trace",
     median("BM_CanConnectWorstTraced") / median("BM_CanConnectWorstUntraced"), 2.0),
    ("start until the window is viewable / bare Qt program (median of 10, alternating)",
     watched("game_start.txt", "map_ms") / watched("bare_start.txt", "map_ms"), 1.2),
    ("resident memory 2 s after start / bare Qt program",
     watched("game_start.txt", "rss_kb") / watched("bare_start.txt", "rss_kb"), 1.3),
    ("processor time / wall time, start screen",
     watched("idle_start.txt", "cpu_share"), 0.005),
    ("processor time / wall time, running game",
     watched("idle_game.txt", "cpu_share"), 0.005),
]

print(f"baseline memcpy 640x480x4: {copy / 1000:.1f} us; "
      f"bare window repaint: {median('BM_BareWindowRepaint') / 1000:.1f} us; "
      f"bare start: {watched('bare_start.txt', 'map_ms'):.1f} ms, "
      f"{watched('bare_start.txt', 'rss_kb') / 1024:.1f} MiB")
print(f"one-pixel X request with its flush / memcpy (the floor under the clock tick): "
      f"{median('BM_OnePixelRequest', 'cpu_time') / median('BM_Memcpy640x480', 'cpu_time'):.2f}x")
width = max(len(r[0]) for r in rows)
met = 0
for label, ratio, goal in rows:
    ok = ratio <= goal
    met += ok
    shown = f"{ratio * 100:.3f}%" if goal < 0.1 else f"{ratio:.2f}x"
    want = f"{goal * 100:.1f}%" if goal < 0.1 else f"{goal:g}x"
    print(f"{label:<{width}}  {shown:>9}  goal <= {want:<6}  {'holds' if ok else 'MISSED'}")
print(f"{met} of {len(rows)} goals hold")
