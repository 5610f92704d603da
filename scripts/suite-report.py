#!/usr/bin/env python3
"""Summarises a run of scripts/run-suite.sh from CTest's JUnit files (one entry a test process)
and GoogleTest's XML files (one a process, one entry a case).

Prints the cases that passed only when their process ran a second time, with their first
failure; the processes that failed without writing their cases (a crash or a timeout) with the end
of their output; the slowest cases; and the summary line.

usage: suite-report.py <suite-results folder>
"""

import glob
import os
import statistics
import sys
import xml.etree.ElementTree as ET


def processes(folder, name):
    """CTest's verdict for every test process of one run: name -> (failed, output)."""
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return {}
    found = {}
    for entry in ET.parse(path).getroot().iter("testcase"):
        status = entry.get("status", "run")
        if status in ("disabled", "notrun") and entry.find("failure") is None:
            continue
        failed = status == "fail" or entry.find("failure") is not None
        found[entry.get("name")] = (failed, entry.findtext("system-out") or "")
    return found


def cases(folder, name):
    """GoogleTest's results of one run: "Suite.Case [process]" -> (failed, seconds, message)."""
    found = {}
    for path in glob.glob(os.path.join(folder, name, "*.xml")):
        process = os.path.basename(path)[:-4]
        zone = process.split("@", 1)[1].rsplit("-", 1)[0] if "@" in process else ""
        for entry in ET.parse(path).getroot().iter("testcase"):
            if entry.get("status", "run") != "run":
                continue
            key = f"{entry.get('classname')}.{entry.get('name')}" + (f"@{zone}" if zone else "")
            failures = entry.findall("failure")
            message = "\n".join(f.get("message", "") for f in failures)
            found[key] = (bool(failures), float(entry.get("time", "0")), message)
    return found


def tail(text, lines=15):
    return [f"    {line}" for line in text.strip().splitlines()[-lines:]]


def main():
    folder = sys.argv[1]
    first_processes, second_processes = processes(folder, "first.xml"), processes(folder, "second.xml")
    first_cases, second_cases = cases(folder, "first"), cases(folder, "second")

    # A case's final result is its second run's where its process ran again.
    final = dict(first_cases)
    final.update(second_cases)
    retried = sorted(n for n, (failed, _, _) in first_cases.items()
                     if failed and n in second_cases and not second_cases[n][0])
    if retried:
        print(f"run-suite: {len(retried)} cases passed only on their second run:")
        for name in retried:
            print(f"  {name}; its first failure:")
            print("\n".join(tail(first_cases[name][2])))

    # Processes that failed in their last run without any failed case to show for it.
    last_processes = dict(first_processes)
    last_processes.update(second_processes)
    broken = sorted(n for n, (failed, _) in last_processes.items() if failed)
    failed_cases = sorted(n for n, (failed, _, _) in final.items() if failed)
    for name in broken:
        print(f"run-suite: test process {name} failed; the end of its output:")
        print("\n".join(tail(last_processes[name][1], 25)))
    for name in failed_cases:
        print(f"run-suite: {name} failed:")
        print("\n".join(tail(final[name][2])))

    times = sorted(((seconds, name) for name, (_, seconds, _) in first_cases.items()), reverse=True)
    if times:
        print("run-suite: the slowest cases:")
        for seconds, name in times[:5]:
            print(f"  {seconds:7.2f} s  {name}")
        median = statistics.median(seconds for seconds, _ in times)
        print(f"run-suite: {len(times)} cases in {len(first_processes)} processes, "
              f"median {median:.3f} s a case")
    processes_failed = len([n for n in broken if n])
    print(f"suite: {len(final) - len(failed_cases)} passed, {len(failed_cases)} failed"
          + (f", {processes_failed} test processes failed" if processes_failed else ""))


if __name__ == "__main__":
    main()
