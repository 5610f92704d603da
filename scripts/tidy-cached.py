#!/usr/bin/env python3
"""Runs clang-tidy over the src/ units of a build folder, skipping every unit whose clean result
is already cached.

A unit's key is a hash of its preprocessed text (comments and macro definitions kept, so a NOLINT
or a macro edit counts as a change), its compile flags, the committed .clang-tidy and the
clang-tidy version. The checkout's own folder is replaced by a placeholder in the text and the
flags, so a fresh clone in another folder finds the same keys. Only a unit that came out clean is
cached: one with a finding is checked again on every run until it is fixed.

usage: tidy-cached.py <build folder> <jobs>
"""

import concurrent.futures
import fcntl
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

TIDY = "clang-tidy-14"
ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
PLACEHOLDER = b"@ZAVOD_ROOT@"


def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    folder = os.path.join(base, "zavod-pos", "clang-tidy")
    os.makedirs(folder, exist_ok=True)
    return folder


def without_pch(args):
    """The precompiled header flags are left out: clang-tidy parses each file by itself, so a file
    that only compiles thanks to the precompiled header shows here too."""
    kept = []
    i = 0
    while i < len(args):
        if args[i] == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            i += 4  # -Xclang -include-pch -Xclang <file>
            continue
        kept.append(args[i])
        i += 1
    return kept


def preprocess_args(args, source):
    """The compile with its output and dependency files taken out, printing the preprocessed text."""
    out = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg == source:
            continue
        out.append(arg)
    return out + ["-E", "-P", "-C", "-dD", "-o", "-", source]


def unit_key(entry, salt):
    args = entry["arguments"]
    result = subprocess.run(preprocess_args(args, entry["file"]), cwd=entry["directory"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        return None  # let clang-tidy report why it does not parse
    digest = hashlib.sha256(salt)
    root = ROOT.encode()
    flags = [a for a in args if a != entry["file"]]
    digest.update(" ".join(flags).encode().replace(root, PLACEHOLDER))
    digest.update(b"\0")
    digest.update(entry["file"].encode().replace(root, PLACEHOLDER))
    digest.update(b"\0")
    digest.update(result.stdout.replace(root, PLACEHOLDER))
    return digest.hexdigest()


def main():
    build, jobs = sys.argv[1], int(sys.argv[2])
    src = os.path.join(ROOT, "src") + os.sep
    entries = []
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        if not entry["file"].startswith(src):
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        entries.append({"directory": entry["directory"], "file": entry["file"],
                        "arguments": without_pch(args)})

    version = subprocess.run([TIDY, "--version"], stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as config:
        salt = version + b"\0" + config.read() + b"\0"
    cache = cache_folder()
    started = time.monotonic()

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        keys = list(pool.map(lambda e: unit_key(e, salt), entries))
    todo = [(e, k) for e, k in zip(entries, keys) if k is None or not os.path.exists(os.path.join(cache, k))]
    print(f"clang-tidy: {len(entries)} files, {len(entries) - len(todo)} clean in the cache, "
          f"{len(todo)} to check (keys in {time.monotonic() - started:.0f} s)", flush=True)

    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "compile_commands.json"), "w") as db:
            json.dump([{"directory": e["directory"], "file": e["file"], "arguments": e["arguments"]}
                       for e, _ in todo], db)

        locks = os.path.join(cache, "locks")
        os.makedirs(locks, exist_ok=True)

        def check(item, wait):
            """Checks one unit unless another run, in this clone or another, is checking it now (then
            it is left for later when `wait` is false) or has found it clean since the keys were made."""
            entry, key = item
            if key is None:
                return run_tidy(entry, key)
            with open(os.path.join(locks, key), "w") as lock:
                try:
                    fcntl.flock(lock, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
                except BlockingIOError:
                    return entry["file"], None, ""
                if os.path.exists(os.path.join(cache, key)):
                    return entry["file"], True, ""
                return run_tidy(entry, key)

        def run_tidy(entry, key):
            result = subprocess.run([TIDY, "-quiet", "-p", work, entry["file"]],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
            text = re.sub(r"\x1b\[[0-9;]*m", "", result.stdout.decode(errors="replace"))
            # Findings are "file:line:col: warning|error:" lines of our own files.
            finding = re.search("^" + re.escape(src) + r".*: (warning|error):", text, re.MULTILINE) is not None
            clean = result.returncode == 0 and not finding
            if clean and key is not None:
                open(os.path.join(cache, key), "w").close()
            return entry["file"], clean, text

        def report(results):
            for file, clean, text in results:
                if clean is None:
                    yield file
                elif not clean:
                    failed.append(file)
                    lines = [l for l in text.splitlines()
                             if not re.match(r"^([0-9]+ warnings? generated|Suppressed [0-9]+ warnings)", l)]
                    print("\n".join(lines[:60]))

        failed = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            busy = set(report(pool.map(lambda item: check(item, False), todo)))
            later = [item for item in todo if item[0]["file"] in busy]
            list(report(pool.map(lambda item: check(item, True), later)))

    print(f"clang-tidy: {time.monotonic() - started:.0f} s")
    if failed:
        print(f"clang-tidy: findings in {len(failed)} files above")
        return 1
    print("clang-tidy: no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
