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


def tick_with_waits():
    # The tick's processor time, and what the reader thread spent taking in the
    # server's answer while the benchmark waited for the next tick.
    return statistics.median(b["cpu_time"] + b["reader_ns"] for b in runs
                             if b.get("run_name") == "BM_ClockTickWithWaits/process_time"
                             and b.get("run_type") == "iteration")


def idle_ratio(file):
    bare = watched("idle_bare.txt", "cpu_share")
    # The watch counts nanoseconds: a bare share of 0 means it saw nothing run.
    if bare <= 0:
        sys.exit("no processor time measured for the bare program")
    return watched(file, "cpu_share") / bare


def levelcheck_ratio():
    times = {1: [], 4: []}
    differ = False
    for line in (out / "levelcheck.txt").read_text().split("\n"):
        fields = dict(f.split("=") for f in line.split())
        if "differ" in fields:
            differ = True
        elif "jobs" in fields:
            times[int(fields["jobs"])].append(float(fields["end"]) - float(fields["start"]))
    # Different printouts never hold, whatever the times.
    return float("inf") if differ else statistics.median(times[4]) / statistics.median(times[1])


def costliest_event():
    """The event of the scripted game whose median over the rounds is the largest.

    Each round plays the script once in a fresh program and names each event by
    its kind and place ("clock tick #7"), so an event's median over the rounds is
    what that event costs each time; one round's largest would be whichever of
    its hundred events a busy machine happened to slow. Returns (ns, name)."""
    rounds = [b for b in runs if b.get("run_name", "").startswith("BM_CostliestEvent") and b.get("run_type") == "iteration"]
    if not rounds or any(b.get("error_occurred") for b in rounds):
        sys.exit("no figures for BM_CostliestEvent: " + next((b.get("error_message", "") for b in rounds), ""))
    names = {k for b in rounds for k in b if k.startswith("event ")}
    medians = {k: statistics.median(b[k] for b in rounds if k in b) for k in names}
    worst = max(medians, key=medians.get)
    return medians[worst], worst[len("event "):]


copy = median("BM_Memcpy640x480")
copy_cpu = median("BM_Memcpy640x480", "cpu_time")
rows = [
    ("full RebuildBackBuffer of the densest shipped level as dealt / memcpy 640x480x4",
     median("BM_RebuildCrowdedLevel") / copy, 1.8),
    ("the paint after a deal, full rebuild and present, on Xvfb / bare Qt window repaint",
     median("BM_PaintAfterDeal") / median("BM_BareWindowRepaint"), 1.2),
    ("matched pair with its repaints / memcpy (game thread's processor time)",
     median("BM_MatchedPair", "cpu_time") / copy_cpu, 2.5),
    ("matched pair with its repaints / memcpy (wall, X server synced)",
     median("BM_MatchedPairSynced") / copy, 4.0),
    ("one-second clock tick with its waits for the server / memcpy (processor time)",
     tick_with_waits() / copy_cpu, 0.35),
    ("costliest single event of a scripted game (%s), game thread / memcpy" % costliest_event()[1],
     costliest_event()[0] / copy_cpu, 40.0),
    ("dead-board check after a match, worst board (96 stones, 528 searches, none joins) / memcpy",
     median("BM_DeadBoardCheckFullBoard") / copy, 5.0),
    ("worst CanConnect of the shipped levels, hidden trace window / no trace",
     median("BM_CanConnectWorstTraced") / median("BM_CanConnectWorstUntraced"), 1.2),
    ("start until the window is viewable / bare Qt program painting a picture (median of 10)",
     watched("game_start.txt", "map_ms") / watched("bare_start.txt", "map_ms"), 1.08),
    ("resident memory 2 s after start / that bare Qt program",
     watched("game_start.txt", "rss_kb") / watched("bare_start.txt", "rss_kb"), 1.15),
    ("idle processor time, start screen / bare Qt program repainting 16 x 16 once a second",
     idle_ratio("idle_start.txt"), 2.0),
    ("idle processor time, running game / that bare program",
     idle_ratio("idle_game.txt"), 2.0),
    ("tessik_levelcheck Default --deals 200, --jobs 4 / --jobs 1 (same printout)",
     levelcheck_ratio(), 0.3),
]

print(f"baseline memcpy 640x480x4: {copy / 1000:.1f} us; "
      f"bare window repaint: {median('BM_BareWindowRepaint') / 1000:.1f} us; "
      f"bare start: {watched('bare_start.txt', 'map_ms'):.1f} ms, "
      f"{watched('bare_start.txt', 'rss_kb') / 1024:.1f} MiB")
print(f"one-pixel X request with its flush / memcpy (the floor under the clock tick): "
      f"{median('BM_OnePixelRequest/process_time', 'cpu_time') / copy_cpu:.2f}x")
idle = [b[k] for b in runs if b.get("run_name", "").startswith("BM_CostliestEvent") for k in b if k.startswith("idle ")]
if idle:
    print(f"largest work the game queued for idle time in the scripted game / memcpy (not an event): "
          f"{statistics.median(idle) / copy_cpu:.1f}x")
width = max(len(r[0]) for r in rows)
met = 0
for label, ratio, goal in rows:
    ok = ratio <= goal
    met += ok
    shown = f"{ratio * 100:.3f}%" if goal < 0.1 else f"{ratio:.2f}x"
    want = f"{goal * 100:.1f}%" if goal < 0.1 else f"{goal:g}x"
    print(f"{label:<{width}}  {shown:>9}  goal <= {want:<6}  {'holds' if ok else 'MISSED'}")
print(f"{met} of {len(rows)} goals hold")
