#!/usr/bin/env python3
"""Every crash state of a run that a persistence model allows, and whether each is recoverable.

A scenario's run of kombinace-cli is recorded under strace: every call that changes the folder
(creations, writes with their offsets and bytes, fallocate, ftruncate, rename, link, unlink, the
syncs of files and of the folder). From the folder as it was before the run and that log, the
crash states are built: the log cut after each call, and for each cut the operations that were
not yet synced lost or kept as the model allows (models.md says how). Each distinct state is put
in a scratch folder and checked:

- a name that held an old file holds it byte for byte, or the whole output;
- once the run has said "Dogenerováno!", the name holds the whole output (a split set: every new
  part, and no part of the old set left over);
- the resume command of the run's own arguments, the one the program prints, completes the output
  exactly, or (only where the old file or set is still whole) refuses and changes nothing;
- --check says whether the output is there, truly.

Usage: crash_states.py --cli CLI --reference REFERENCE_LINES [--faults LIBFAULTINJECTION]
                       [--only SCENARIO …] [--model MODEL …] [--jobs N]
Exit code 0 when every state of every scenario is recoverable; 1 otherwise, with each state that
is not, the operations that it lost and what was wrong.
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

BLOCK = 4096
# A write is kept in part at block boundaries: its first block, its halves and its last block.
PIECES_PER_WRITE = 4
TRACED = ("openat,creat,write,pwrite64,lseek,fallocate,ftruncate,rename,renameat,renameat2,"
          "link,linkat,unlink,unlinkat,fsync,fdatasync,close")


# --- Reading the log -----------------------------------------------------------------------

def decode(text):
    """The bytes of a string or a path as strace -xx prints them."""
    return bytes.fromhex(text.replace("\\x", ""))


def split_arguments(text):
    """The top-level arguments of a call, as written."""
    parts, depth, start, quoted = [], 0, 0, False
    for index, char in enumerate(text):
        if char == '"':
            quoted = not quoted
        elif quoted:
            continue
        elif char in "([{<":
            depth += 1
        elif char in ")]}>":
            depth -= 1
        elif char == "," and depth == 0:
            parts.append(text[start:index].strip())
            start = index + 1
    parts.append(text[start:].strip())
    return parts


FD = re.compile(r"^(-?\d+|AT_FDCWD)<([^>]*)>")


def descriptor(argument):
    """(number or None for AT_FDCWD, path) of an argument such as 4<\\x2f…>."""
    match = FD.match(argument)
    if not match:
        return None, None
    number = None if match.group(1) == "AT_FDCWD" else int(match.group(1))
    return number, decode(match.group(2)).decode("utf-8", "surrogateescape")


def string_argument(argument):
    # A string that strace cut short ends in "..."; -s is set so that none is.
    match = re.match(r'^"((?:\\x[0-9a-f]{2})*)"', argument)
    return decode(match.group(1)) if match else None


CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)(<[^>]*>)?")


def calls_of(trace):
    """The completed calls of a strace -f log in the order they returned: (name, arguments, result, result_path)."""
    pending = {}
    for line in trace.splitlines():
        match = re.match(r"^(\d+)\s+(.*)$", line)
        if not match:
            continue
        pid, rest = match.groups()
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[: -len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r"^<\.\.\. \w+ resumed>\s?(.*)$", rest)
        if resumed:
            rest = pending.pop(pid, "") + resumed.group(1)
        full = CALL.match(pid + " " + rest)
        if not full:
            continue
        _, name, arguments, result, result_fd = full.groups()
        result_path = descriptor(result + result_fd)[1] if result_fd else None
        yield name, split_arguments(arguments), int(result), result_path


class Op:
    """One change of the folder, or a sync, or a message of the program."""

    def __init__(self, kind, **fields):
        self.kind = kind
        self.__dict__.update(fields)

    def is_metadata(self):
        return self.kind in ("create", "rename", "unlink", "link")

    def is_data(self):
        return self.kind in ("write", "truncate", "extend", "punch")

    def describe(self):
        if self.kind == "write":
            return "write of %s at %d, %d B" % (self.name, self.offset, len(self.data))
        if self.kind in ("truncate", "extend"):
            return "%s of %s to %d B" % (self.kind, self.name, self.size)
        if self.kind == "punch":
            return "hole in %s at %d, %d B" % (self.name, self.offset, self.length)
        if self.kind in ("rename", "link"):
            return "%s %s -> %s" % (self.kind, self.source, self.target)
        if self.kind in ("create", "unlink"):
            return "%s %s" % (self.kind, self.target)
        if self.kind == "sync_file":
            return "sync of %s" % self.name
        if self.kind == "sync_folder":
            return "sync of the folder"
        return self.kind


def operations(trace, folder, before):
    """The log as operations on the folder's files; inodes are numbered, first the files that
    were there `before` (their names, sorted), as materialize numbers them."""
    folder = os.path.realpath(folder)
    names = {name: index for index, name in enumerate(sorted(before))}
    next_inode = len(names)
    files = {}     # descriptor -> inode, or "folder"
    offsets = {}
    labels = {inode: name for name, inode in names.items()}
    ops = []

    def inside(path):
        return os.path.dirname(path) == folder and os.path.basename(path) or None

    def relative(directory_argument, name_argument):
        _, directory = descriptor(directory_argument)
        name = string_argument(name_argument).decode("utf-8", "surrogateescape")
        return inside(os.path.normpath(os.path.join(directory or folder, name)))

    for call, arguments, result, result_path in calls_of(trace):
        if result < 0:
            continue
        if call == "openat":
            flags = arguments[2]
            if result_path == folder:
                files[result] = "folder"
                continue
            name = inside(result_path or "")
            if not name:
                continue
            if name not in names or ("O_CREAT" in flags and "O_EXCL" in flags):
                names[name] = next_inode
                labels[next_inode] = name
                next_inode += 1
                ops.append(Op("create", target=name, inode=names[name]))
            elif "O_TRUNC" in flags:
                ops.append(Op("truncate", inode=names[name], name=name, size=0))
            files[result] = names[name]
            offsets[result] = 0
        elif call in ("write", "pwrite64"):
            number, _ = descriptor(arguments[0])
            data = string_argument(arguments[1])[:result]
            if number == 2 and b"Dogenerov" in data:
                ops.append(Op("done"))
            if files.get(number) in (None, "folder"):
                continue
            inode = files[number]
            offset = int(arguments[3]) if call == "pwrite64" else offsets[number]
            ops.append(Op("write", inode=inode, name=labels[inode], offset=offset, data=data))
            if call == "write":
                offsets[number] = offset + result
        elif call == "lseek":
            number, _ = descriptor(arguments[0])
            if number in offsets:
                offsets[number] = result
        elif call == "ftruncate":
            number, _ = descriptor(arguments[0])
            if files.get(number) not in (None, "folder"):
                inode = files[number]
                ops.append(Op("truncate", inode=inode, name=labels[inode], size=int(arguments[1])))
        elif call == "fallocate":
            number, _ = descriptor(arguments[0])
            if files.get(number) in (None, "folder"):
                continue
            inode, mode = files[number], arguments[1]
            offset, length = int(arguments[2]), int(arguments[3])
            if "PUNCH_HOLE" in mode:
                ops.append(Op("punch", inode=inode, name=labels[inode], offset=offset, length=length))
            elif "KEEP_SIZE" not in mode:
                ops.append(Op("extend", inode=inode, name=labels[inode], size=offset + length))
        elif call in ("rename", "renameat", "renameat2", "link", "linkat"):
            if call in ("rename", "link"):
                source = inside(os.path.join(folder, string_argument(arguments[0]).decode()))
                target = inside(os.path.join(folder, string_argument(arguments[1]).decode()))
            else:
                source = relative(arguments[0], arguments[1])
                target = relative(arguments[2], arguments[3])
            if source and target and source in names:
                kind = "link" if call.startswith("link") else "rename"
                ops.append(Op(kind, source=source, target=target, inode=names[source], replaces=target in names))
                names[target] = names[source]
                labels[names[source]] = target
                if kind == "rename":
                    del names[source]
        elif call in ("unlink", "unlinkat"):
            target = (inside(os.path.join(folder, string_argument(arguments[0]).decode())) if call == "unlink"
                      else relative(arguments[0], arguments[1]))
            if target and target in names:
                ops.append(Op("unlink", target=target))
                del names[target]
        elif call in ("fsync", "fdatasync"):
            number, _ = descriptor(arguments[0])
            if files.get(number) == "folder":
                ops.append(Op("sync_folder"))
            elif number in files:
                ops.append(Op("sync_file", inode=files[number], name=labels[files[number]]))
        elif call == "close":
            number, _ = descriptor(arguments[0])
            files.pop(number, None)
            offsets.pop(number, None)
    return ops


# --- The persistence models ----------------------------------------------------------------

class Model:
    """What a crash keeps of what was not synced (models.md)."""

    def __init__(self, name, reorders, file_sync_commits_names, replace_orders_data):
        self.name = name
        # Unsynced operations may persist out of their order (one left out while later ones stay).
        self.reorders = reorders
        # A file's sync commits the journal: every change of names before it persists (ext4, NTFS).
        self.file_sync_commits_names = file_sync_commits_names
        # A rename over an existing file persists only after the renamed file's data (ext4's auto_da_alloc).
        self.replace_orders_data = replace_orders_data


MODELS = {
    "posix": Model("posix", reorders=True, file_sync_commits_names=False, replace_orders_data=False),
    "ext4-ordered": Model("ext4-ordered", reorders=False, file_sync_commits_names=True, replace_orders_data=True),
    "ntfs": Model("ntfs", reorders=False, file_sync_commits_names=True, replace_orders_data=False),
}


def pieces_of(op):
    """A write as the pieces a crash may keep of it, at block boundaries: its first block, its
    halves and its last block."""
    if op.kind != "write" or len(op.data) <= BLOCK:
        return [op]
    start, end = op.offset, op.offset + len(op.data)
    cuts = {start, end, (start // BLOCK + 1) * BLOCK, (end - 1) // BLOCK * BLOCK, (start + end) // 2 // BLOCK * BLOCK}
    cuts = sorted(cut for cut in cuts if start <= cut <= end)
    return [Op("write", inode=op.inode, name=op.name, offset=a, data=op.data[a - start:b - start])
            for a, b in zip(cuts, cuts[1:]) if b > a]


def variants(pending, reorders):
    """Which of the pending operations (indices, in order) a crash keeps: every prefix, and where
    the model reorders, every one left out with the others kept."""
    chosen = [frozenset(pending[:count]) for count in range(len(pending) + 1)]
    if reorders:
        chosen += [frozenset(pending[:index] + pending[index + 1:]) for index in range(len(pending))]
    return list(dict.fromkeys(chosen))


def crash_states(ops, model):
    """(cut, kept, pieces) for every crash state: `pieces` are the operations as a crash may keep
    them, the log is cut after `cut` of them (between two operations of the program), and `kept`
    are the indices of those that persist."""
    pieces, starts = [], {0}
    for op in ops:
        pieces.extend(pieces_of(op))
        starts.add(len(pieces))
    seen = set()
    for cut in sorted(starts):
        durable, pending_names, pending_data = set(), [], {}
        # Walking back from the cut: what a later sync covers persists.
        folder_synced, synced_files = False, set()
        for index in range(cut - 1, -1, -1):
            op = pieces[index]
            if op.kind == "sync_folder":
                folder_synced = True
            elif op.kind == "sync_file":
                synced_files.add(op.inode)
                folder_synced = folder_synced or model.file_sync_commits_names
            elif op.is_metadata():
                (durable.add(index) if folder_synced else pending_names.insert(0, index))
            elif op.is_data():
                (durable.add(index) if op.inode in synced_files else pending_data.setdefault(op.inode, []).insert(0, index))
        all_data = frozenset(i for indices in pending_data.values() for i in indices)
        for names in variants(pending_names, model.reorders):
            combinations = [all_data, frozenset()]
            for inode, indices in pending_data.items():
                others = all_data - frozenset(indices)
                for choice in variants(indices, model.reorders):
                    combinations += [others | choice, choice]
            for data in combinations:
                kept = durable | names | data
                if model.replace_orders_data:
                    kept |= {i for op_index in names if pieces[op_index].kind == "rename" and pieces[op_index].replaces
                             for i in all_data if i < op_index and pieces[i].inode == pieces[op_index].inode}
                key = (cut, frozenset(kept))
                if key not in seen:
                    seen.add(key)
                    yield cut, key[1], pieces


def materialize(snapshot, pieces, kept):
    """The folder (name -> bytes) that a crash with `kept` leaves."""
    names = {name: index for index, name in enumerate(sorted(snapshot))}
    contents = {index: bytearray(snapshot[name]) for name, index in names.items()}
    for index in sorted(kept):
        op = pieces[index]
        if op.kind == "create":
            names[op.target] = op.inode
            contents.setdefault(op.inode, bytearray())
        elif op.kind in ("rename", "link"):
            if op.source in names:
                names[op.target] = names[op.source]
                if op.kind == "rename":
                    del names[op.source]
        elif op.kind == "unlink":
            names.pop(op.target, None)
        elif op.is_data():
            data = contents.setdefault(op.inode, bytearray())
            if op.kind == "write":
                end = op.offset + len(op.data)
                if len(data) < end:
                    data.extend(b"\0" * (end - len(data)))
                data[op.offset:end] = op.data
            elif op.kind == "truncate":
                del data[op.size:]
                data.extend(b"\0" * (op.size - len(data)))
            elif op.kind == "extend":
                data.extend(b"\0" * max(0, op.size - len(data)))
            elif op.kind == "punch":
                end = min(len(data), op.offset + op.length)
                data[op.offset:end] = b"\0" * max(0, end - op.offset)
    return {name: bytes(contents[inode]) for name, inode in names.items()}


# --- Scenarios -----------------------------------------------------------------------------

class Scenario:
    def __init__(self, name, length, arguments, setup=None, split=None, faults=None, stops=False, windows=False,
                 models=None, in_place=False):
        # The file is completed where it is: every state between its beginning and the whole output is its own.
        self.in_place = in_place
        self.windows = windows
        self.models = models
        self.name = name
        self.length = length
        self.arguments = arguments        # after the length: the file name, and --split SIZE first
        self.setup = setup or (lambda folder, run: None)
        self.split = split
        self.faults = faults
        self.stops = stops

    def command(self):
        split = ["--split", self.split] if self.split else []
        return split + [str(self.length), "out.txt"]


def as_on_windows(ops):
    """The order of the Windows build's replacement, which Wine cannot show on a real disk, read
    from its code: the same creation, writes and flush of the new file, then ReplaceFileW in place
    of the rename, no folder to sync (Windows has none to open), and the new file opened again
    and flushed once in place (FlushFileBuffers), before the program says it is done."""
    windows = []
    for op in ops:
        if op.kind == "sync_folder":
            continue
        windows.append(op)
        if op.kind == "rename":
            windows.append(Op("sync_file", inode=op.inode, name=op.target))
    return windows


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def scenarios(reference):
    output = {n: reference(n) for n in (12, 13, 16)}
    swapped = output[12].translate(bytes.maketrans(b"Il", b"lI"))
    return [
        Scenario("a new file", 12, []),
        Scenario("over a longer file", 12, [], setup=lambda f, run: write(f + "/out.txt", output[13])),
        Scenario("over a shorter file", 12, [], setup=lambda f, run: write(f + "/out.txt", b"old\n")),
        Scenario("over a file as long", 12, [], setup=lambda f, run: write(f + "/out.txt", swapped)),
        Scenario("the resume of a stopped replacement", 12, ["--resume"],
                 setup=lambda f, run: (write(f + "/out.txt", b"old\n"),
                                       write(f + "/.out.txt.Ab3dEf.kombinace", output[12][:30000]))),
        Scenario("the resume of a stopped new file", 12, ["--resume"], in_place=True,
                 setup=lambda f, run: write(f + "/out.txt", output[12][:30000])),
        Scenario("a split set into new parts", 13, [], split="40K"),
        Scenario("a re-split over an older set of smaller parts", 13, [], split="40K",
                 setup=lambda f, run: run(["--split", "8K", "13", "out.txt"], f)),
        Scenario("over a longer file, stopped", 16, [], faults="write#1=SIGINT", stops=True,
                 setup=lambda f, run: write(f + "/out.txt", b"old\n" * 1000)),
        Scenario("a split set, stopped after its first part", 16, [], split="512K", faults="write#2=SIGINT",
                 stops=True),
        Scenario("over a longer file, in the order of Windows", 12, [], windows=True, models=["ntfs"],
                 setup=lambda f, run: write(f + "/out.txt", output[13])),
    ]


# --- Checking a state ----------------------------------------------------------------------

def is_part(name):
    return re.fullmatch(r"out\.\d+\.txt", name) is not None


def target_of(files, split):
    """What the output's names hold: the file, or the parts in order."""
    if split:
        return tuple((name, files[name]) for name in sorted(files) if is_part(name))
    return files.get("out.txt")


def check_state(scenario, snapshot, final, state, done, run):
    """What is wrong with a crash state; empty when it is recoverable."""
    problems = []
    old, new, now = target_of(snapshot, scenario.split), target_of(final, scenario.split), \
        target_of(state, scenario.split)
    had_old = bool(old) and not scenario.in_place
    if had_old and not scenario.split and now not in (old, new):
        problems.append("the name holds neither the old file nor the output (%d B)" % len(now or b""))
    if done and now != new:
        problems.append("after \"Dogenerováno!\" the output is not what the names hold")
    with tempfile.TemporaryDirectory(prefix="state-") as folder:
        for name, data in state.items():
            write(os.path.join(folder, name), data)
        check = run(["--check"] + scenario.command(), folder)
        if (check.returncode == 0) != (now == new):
            problems.append("--check answered %d where the output is %s" % (check.returncode,
                                                                             "whole" if now == new else "not"))
        resume = run(["--resume"] + scenario.command(), folder)
        after = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
        completed = target_of(after, scenario.split) == new
        leftovers = [name for name in after if name.endswith(".kombinace")]
        if resume.returncode == 0 and completed and not leftovers:
            return problems
        unchanged = after == state
        whole_old = (now == old) if had_old else (now is None or now == ())
        if resume.returncode != 0 and unchanged and whole_old:
            return problems
        problems.append("--resume (exit %d) %s: %s" % (
            resume.returncode, "left %s" % leftovers if completed else "did not complete the output",
            resume.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or ""))
    return problems


def explore(cli, faults, scenario, model_names, jobs):
    def run(arguments, folder, env=None):
        return subprocess.run([cli] + arguments, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, env=env, timeout=120)

    with tempfile.TemporaryDirectory(prefix="crash-") as work:
        folder = os.path.join(work, "run")
        os.mkdir(folder)
        scenario.setup(folder, run)
        snapshot = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
        trace = os.path.join(work, "trace")
        # The fault module goes to the program only, never to strace.
        preload = ["-E", "LD_PRELOAD=" + faults, "-E", "KOMBINACE_FAULTS=" + scenario.faults] if scenario.faults else []
        # Under AddressSanitizer: the module comes before its runtime, and LeakSanitizer cannot run under strace.
        sanitizer = os.environ.get("ASAN_OPTIONS", "")
        preload += ["-E", "ASAN_OPTIONS=" + (sanitizer + ":" if sanitizer else "") + "verify_asan_link_order=0:detect_leaks=0"]
        traced = subprocess.run(["strace", "-f", "-y", "-qq", "-xx", "-s", "67108864", "-e", "trace=" + TRACED,
                                 "-o", trace] + preload + [cli] + scenario.arguments + scenario.command(), cwd=folder,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=300)
        said = traced.stderr.decode("utf-8", "replace")
        ops = operations(open(trace).read(), folder, snapshot)
        # The run went as the scenario says: to its end, or stopped with a command that completes it.
        ended = any(op.kind == "done" for op in ops)
        if ended == scenario.stops or (scenario.stops and "Dokončíte ho příkazem" not in said):
            return None, "the traced run did not %s: %s" % ("stop" if scenario.stops else "end",
                                                           said.strip().splitlines()[-1:])
        if scenario.windows:
            ops = as_on_windows(ops)
        # The output the states are judged against: the program's own files after a clean run
        # elsewhere, proven against the reference lines.
        clean = os.path.join(work, "clean")
        os.mkdir(clean)
        run(scenario.command(), clean)
        final = {name: open(os.path.join(clean, name), "rb").read() for name in os.listdir(clean)}
        results = []
        for model_name in scenario.models or model_names:
            model = MODELS[model_name]
            states, distinct = 0, {}
            for cut, kept, pieces in crash_states(ops, model):
                states += 1
                state = materialize(snapshot, pieces, kept)
                done = any(p.kind == "done" for p in pieces[:cut])
                key = hashlib.sha256(repr((sorted((n, hashlib.sha256(d).hexdigest()) for n, d in state.items()),
                                           done)).encode()).hexdigest()
                if key not in distinct:
                    lost = [pieces[i].describe() for i in range(cut) if i not in kept
                            and (pieces[i].is_data() or pieces[i].is_metadata())]
                    distinct[key] = (cut, state, done, lost, pieces)
            with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
                checked = list(pool.map(lambda item: (item, check_state(scenario, snapshot, final, item[1],
                                                                        item[2], run)), distinct.values()))
            failures = [(item, problems) for item, problems in checked if problems]
            results.append((model_name, states, len(distinct), failures, len(ops)))
        return results, final


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--faults", default="")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--model", nargs="*", default=["posix", "ext4-ordered"])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    arguments = parser.parse_args()
    arguments.cli = os.path.abspath(arguments.cli)
    arguments.reference = os.path.abspath(arguments.reference)
    arguments.faults = os.path.abspath(arguments.faults) if arguments.faults else ""
    if shutil.which("strace") is None:
        print("crash_states: strace is missing", file=sys.stderr)
        return 1

    def reference(n):
        return subprocess.run([arguments.reference, str(n)], stdout=subprocess.PIPE, check=True).stdout

    failed = 0
    for scenario in scenarios(reference):
        if arguments.only and not any(word in scenario.name for word in arguments.only):
            continue
        if scenario.faults and not arguments.faults:
            print("%s: needs the fault module (--faults); not run" % scenario.name)
            continue
        results, final = explore(arguments.cli, arguments.faults, scenario, arguments.model, arguments.jobs)
        if results is None:
            print("%s: %s" % (scenario.name, final))
            failed += 1
            continue
        whole = b"".join(data for name, data in sorted(final.items()) if name == "out.txt" or is_part(name))
        if whole != reference(scenario.length):
            print("%s: the program's clean run is not the reference output" % scenario.name)
            failed += 1
        for model_name, states, distinct, failures, operations_count in results:
            print("%-48s %-13s %4d operations, %6d crash states, %5d distinct, %d not recoverable"
                  % (scenario.name, model_name, operations_count, states, distinct, len(failures)))
            kinds = {}
            for (cut, state, done, lost, pieces), problems in failures:
                kind = "%s, losing %s" % (problems[0].split(":")[0].split(" (")[0],
                                          lost[0].split(" of ")[0].split(" .")[0].split(" out")[0] if lost else "nothing")
                kinds[kind] = kinds.get(kind, 0) + 1
            for kind, count in sorted(kinds.items()):
                print("    %4d × %s" % (count, kind))
            for (cut, state, done, lost, pieces), problems in failures[:3]:
                print("    after %d of %d operations (last: %s), lost: %s" % (
                    cut, len(pieces), pieces[cut - 1].describe() if cut else "none", "; ".join(lost[:4]) or "none"))
                for problem in problems:
                    print("        " + problem)
            failed += bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
