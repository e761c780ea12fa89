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
- --check says whether the output is there, truly;
- where the name holds the output, it is what the old file was: mode, owner, attributes.

A stopped run may be followed by its resume, traced from what the stop really left: the two logs
are one, and nothing of the stopped run is taken as on the disk that it did not sync itself.

Usage: crash_states.py --cli CLI --reference REFERENCE_LINES [--faults LIBFAULTINJECTION]
                       [--only SCENARIO …] [--model MODEL …] [--jobs N]
Exit code 0 when every state of every scenario is recoverable; 1 otherwise, with each state that
is not, the operations that it lost and what was wrong.
"""
import argparse
import collections
import itertools
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

BLOCK = 4096
SECTOR = 512
# A write persists in part at any block boundary: each is a cut of it, up to this many blocks a
# write; a longer write is cut at its first and last eight blocks and at sixteen between
# (--exhaustive: at every block).
BLOCKS_CUT = 32
# Where the model reorders, any subset of up to this many pending operations persists (of more:
# every prefix, and every one left out); --exhaustive takes up to the second figure.
SUBSET_BOUND = 5
EXHAUSTIVE_SUBSET_BOUND = 10
# Every call that can change a file, its name, its length, its bytes, its identity or what of it
# is on the disk. Each is either modelled or makes the explorer stop and name it (Unmodelled):
# a trace with a hole in it would judge the program on operations it never saw.
TRACED = ("open,openat,openat2,creat,write,pwrite64,writev,pwritev,pwritev2,lseek,fallocate,ftruncate,truncate,"
          "rename,renameat,renameat2,link,linkat,unlink,unlinkat,symlink,symlinkat,mknod,mknodat,mkdir,mkdirat,"
          "rmdir,dup,dup2,dup3,fcntl,close,close_range,fsync,fdatasync,sync_file_range,syncfs,sync,msync,mmap,"
          "copy_file_range,sendfile,splice,tee,vmsplice,io_uring_setup,io_submit,"
          "fchmod,fchmodat,chmod,fchown,fchownat,chown,lchown,fsetxattr,setxattr,lsetxattr,fremovexattr,"
          "removexattr,lremovexattr")


class Unmodelled(Exception):
    """A call of the run that changes a file in a way no model here knows."""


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
        return self.kind in ("create", "rename", "exchange", "unlink", "link")

    def is_identity(self):
        return self.kind in ("mode", "owner", "xattr")

    def is_data(self):
        return self.kind in ("write", "truncate", "extend", "punch")

    def describe(self):
        if self.kind == "write":
            return "write of %s at %d, %d B" % (self.name, self.offset, len(self.data))
        if self.kind in ("truncate", "extend"):
            return "%s of %s to %d B" % (self.kind, self.name, self.size)
        if self.kind == "punch":
            return "hole in %s at %d, %d B" % (self.name, self.offset, self.length)
        if self.kind in ("rename", "link", "exchange"):
            return "%s %s -> %s" % (self.kind, self.source, self.target)
        if self.kind == "mode":
            return "mode of %s to %o" % (self.name, self.mode)
        if self.kind == "owner":
            return "owner of %s to %d:%d" % (self.name, self.uid, self.gid)
        if self.kind == "xattr":
            return "attribute %s of %s %s" % (self.attribute, self.name, "removed" if self.value is None else "set")
        if self.kind in ("create", "unlink"):
            return "%s %s" % (self.kind, self.target)
        if self.kind == "sync_file":
            return "%s of %s" % ("fdatasync" if self.datasync else "fsync", self.name)
        if self.kind == "sync_all":
            return "sync of the file system"
        if self.kind == "sync_folder":
            return "sync of the folder"
        return self.kind


IOV_BASE = re.compile(r'iov_base="((?:\\x[0-9a-f]{2})*)"')


class Description:
    """An open file of the run: which file (an inode number, or "folder") and where it writes.
    Descriptors that dup, dup2, dup3 or fcntl(F_DUPFD) made share it."""

    def __init__(self, inode, offset=0):
        self.inode = inode
        self.offset = offset


class Folder:
    """The folder's names as a log has left them: name -> inode number, and the next number."""

    def __init__(self, before):
        self.names = {name: index for index, name in enumerate(sorted(before))}
        self.next_inode = len(self.names)
        self.sizes = {index: len(before[name]) for name, index in self.names.items()}


def operations(trace, folder, before, inherited=None, after=None):
    """The log as operations on the folder's files; inodes are numbered, first the files that
    were there `before` (their names, sorted), as materialize numbers them. `inherited` names the
    file that the standard descriptors reach when the run starts (a shell's redirection), if any.
    `after` is the Folder an earlier log of the same folder left (a run that a resume follows):
    this log goes on from it, and it is updated. A call that changes a file of the folder in a
    way not modelled here raises Unmodelled."""
    folder = os.path.realpath(folder)
    state = after or Folder(before)
    names = state.names
    next_inode = state.next_inode
    files = {}     # descriptor -> Description
    labels = {inode: name for name, inode in names.items()}
    sizes = state.sizes
    ops = []
    umask = os.umask(0)
    os.umask(umask)
    if inherited and inherited not in names:
        # Made by the shell just before the run, as a redirection makes it: nothing synced it.
        names[inherited] = next_inode
        labels[next_inode] = inherited
        ops.append(Op("create", target=inherited, inode=next_inode, mode=0o666 & ~umask))
        next_inode += 1

    def inside(path):
        return os.path.dirname(path) == folder and os.path.basename(path) or None

    def relative(directory_argument, name_argument):
        _, directory = descriptor(directory_argument)
        name = string_argument(name_argument).decode("utf-8", "surrogateescape")
        return inside(os.path.normpath(os.path.join(directory or folder, name)))

    def by_path(argument):
        return inside(os.path.join(folder, string_argument(argument).decode("utf-8", "surrogateescape")))

    def touches_folder(path):
        return bool(path) and (path == folder or os.path.dirname(path) == folder
                               or os.path.dirname(path.split(" (deleted)")[0]) == folder)

    def file_of(argument):
        """The Description of a descriptor argument, for a file of the folder; None otherwise."""
        number, path = descriptor(argument)
        if number in files:
            return files[number]
        name = inside(path or "")
        # A descriptor the run did not open: one it was given (standard output into a file).
        if name and inherited and name == inherited and number in (0, 1, 2) and name in names:
            files[number] = Description(names[name])
            return files[number]
        if touches_folder(path):
            raise Unmodelled("a descriptor of %s that the run was given or opened unseen" % path)
        return None

    def create(name, mode):
        nonlocal next_inode
        names[name] = next_inode
        labels[next_inode] = name
        next_inode += 1
        ops.append(Op("create", target=name, inode=names[name], mode=mode & ~umask & 0o7777))

    def write_to(description, data, offset):
        inode = description.inode
        # An overwrite of bytes the file holds, which ext4 does not keep in order.
        ops.append(Op("write", inode=inode, name=labels[inode], offset=offset, data=data,
                      overwrite=offset < sizes.get(inode, 0)))
        sizes[inode] = max(sizes.get(inode, 0), offset + len(data))

    for call, arguments, result, result_path in calls_of(trace):
        if result < 0:
            continue
        if call in ("open", "openat", "openat2", "creat"):
            if call == "creat":
                flags, mode = "O_CREAT|O_WRONLY|O_TRUNC", arguments[1]
            elif call == "open":
                flags, mode = arguments[1], arguments[2] if len(arguments) > 2 else "0"
            elif call == "openat2":
                raise Unmodelled("openat2 (its flags are not read)")
            else:
                flags, mode = arguments[2], arguments[3] if len(arguments) > 3 else "0"
            if result_path == folder and "O_TMPFILE" not in flags:
                files[result] = Description("folder")
                continue
            if "O_TMPFILE" in flags:
                if touches_folder(result_path or ""):
                    raise Unmodelled("openat with O_TMPFILE")
                continue
            name = inside(result_path or "")
            if not name:
                continue
            if name not in names or ("O_CREAT" in flags and "O_EXCL" in flags):
                create(name, int(mode, 8) if mode.isdigit() else 0o666)
            elif "O_TRUNC" in flags:
                ops.append(Op("truncate", inode=names[name], name=name, size=0))
                sizes[names[name]] = 0
            if "O_APPEND" in flags:
                raise Unmodelled("%s of %s with O_APPEND" % (call, name))
            files[result] = Description(names[name])
        elif call in ("write", "pwrite64", "writev", "pwritev", "pwritev2"):
            number, _ = descriptor(arguments[0])
            if call in ("write", "pwrite64"):
                data = string_argument(arguments[1])[:result]
            else:
                data = b"".join(decode(base) for base in IOV_BASE.findall(arguments[1]))[:result]
            if number == 2 and number not in files and (b"Dogenerov" in data or "Soubor už je úplný".encode() in data):
                ops.append(Op("done"))
            description = file_of(arguments[0])
            if description is None or description.inode == "folder":
                continue
            positioned = call in ("pwrite64", "pwritev", "pwritev2")
            offset = int(arguments[3]) if positioned else description.offset
            if call == "pwritev2" and arguments[4] not in ("0", "RWF_DSYNC", "RWF_SYNC"):
                raise Unmodelled("pwritev2 with %s" % arguments[4])
            write_to(description, data, offset)
            if call == "pwritev2" and arguments[4] != "0":
                ops.append(Op("sync_file", inode=description.inode, name=labels[description.inode],
                              datasync=arguments[4] == "RWF_DSYNC"))
            if not positioned:
                description.offset = offset + result
        elif call == "lseek":
            description = file_of(arguments[0])
            if description is not None:
                description.offset = result
                # Where a file's holes are looked for, its bytes are confirmed.
                if arguments[2] in ("SEEK_HOLE", "SEEK_DATA") and description.inode != "folder":
                    ops.append(Op("confirm", inode=description.inode, name=labels[description.inode]))
        elif call in ("ftruncate", "truncate"):
            if call == "truncate":
                name = by_path(arguments[0])
                if name in names:
                    ops.append(Op("truncate", inode=names[name], name=name, size=int(arguments[1])))
                    sizes[names[name]] = int(arguments[1])
                continue
            description = file_of(arguments[0])
            if description is not None and description.inode != "folder":
                inode = description.inode
                ops.append(Op("truncate", inode=inode, name=labels[inode], size=int(arguments[1])))
                sizes[inode] = int(arguments[1])
        elif call == "fallocate":
            description = file_of(arguments[0])
            if description is None or description.inode == "folder":
                continue
            inode, mode = description.inode, arguments[1]
            offset, length = int(arguments[2]), int(arguments[3])
            if mode == "FALLOC_FL_KEEP_SIZE|FALLOC_FL_PUNCH_HOLE":
                ops.append(Op("punch", inode=inode, name=labels[inode], offset=offset, length=length))
            elif mode == "0":
                ops.append(Op("extend", inode=inode, name=labels[inode], size=offset + length))
            elif mode != "FALLOC_FL_KEEP_SIZE":
                raise Unmodelled("fallocate with %s" % mode)
        elif call in ("rename", "renameat", "renameat2", "link", "linkat"):
            if call in ("rename", "link"):
                source, target = by_path(arguments[0]), by_path(arguments[1])
            else:
                source = relative(arguments[0], arguments[1])
                target = relative(arguments[2], arguments[3])
            flags = arguments[4] if call in ("renameat2", "linkat") and len(arguments) > 4 else "0"
            if not (source or target):
                continue
            if not (source and target and source in names):
                raise Unmodelled("%s across the folder's edge" % call)
            if call == "linkat" and flags != "0":
                raise Unmodelled("linkat with %s" % flags)
            if call == "renameat2" and flags == "RENAME_EXCHANGE":
                ops.append(Op("exchange", source=source, target=target, inode=names[source]))
                names[source], names[target] = names[target], names[source]
                labels[names[source]], labels[names[target]] = source, target
                continue
            if call == "renameat2" and flags not in ("0", "RENAME_NOREPLACE"):
                raise Unmodelled("renameat2 with %s" % flags)
            kind = "link" if call.startswith("link") else "rename"
            ops.append(Op(kind, source=source, target=target, inode=names[source], replaces=target in names))
            names[target] = names[source]
            labels[names[source]] = target
            if kind == "rename":
                del names[source]
        elif call in ("unlink", "unlinkat"):
            target = by_path(arguments[0]) if call == "unlink" else relative(arguments[0], arguments[1])
            if target and target in names:
                ops.append(Op("unlink", target=target))
                del names[target]
        elif call in ("fsync", "fdatasync"):
            description = file_of(arguments[0])
            if description is None:
                continue
            if description.inode == "folder":
                ops.append(Op("sync_folder", datasync=call == "fdatasync"))
            else:
                ops.append(Op("sync_file", inode=description.inode, name=labels[description.inode],
                              datasync=call == "fdatasync"))
        elif call in ("syncfs", "sync"):
            if call == "sync" or file_of(arguments[0]) is not None:
                ops.append(Op("sync_all"))
        elif call == "sync_file_range":
            # Writeback started, nothing promised after a power cut (models.md).
            file_of(arguments[0])
        elif call in ("dup", "dup2", "dup3") or (call == "fcntl" and arguments[1].startswith("F_DUPFD")):
            number, _ = descriptor(arguments[0])
            if number in files:
                files[result] = files[number]
            elif file_of(arguments[0]) is not None:
                files[result] = files[number]
        elif call == "close":
            number, _ = descriptor(arguments[0])
            files.pop(number, None)
        elif call == "close_range":
            low, high = int(arguments[0]), int(arguments[1], 0)
            for number in [n for n in files if low <= n <= high]:
                del files[number]
        elif call == "mmap":
            if len(arguments) > 4 and "PROT_WRITE" in arguments[2] and "MAP_SHARED" in arguments[3] \
                    and file_of(arguments[4]) is not None:
                raise Unmodelled("mmap of a file of the folder, shared and writable")
        elif call in ("copy_file_range", "sendfile", "splice", "tee", "vmsplice"):
            destination = arguments[2] if call in ("copy_file_range", "splice") else arguments[0]
            if call == "vmsplice" or file_of(destination) is not None:
                raise Unmodelled(call)
        elif call in ("io_uring_setup", "io_submit", "msync"):
            raise Unmodelled(call)
        elif call in ("fchmod", "chmod", "fchmodat"):
            inode = identity_target(call, arguments, file_of, by_path, relative, names)
            if inode is not None:
                mode_argument = arguments[2] if call == "fchmodat" else arguments[1]
                ops.append(Op("mode", inode=inode, name=labels[inode], mode=int(mode_argument, 8) & 0o7777))
        elif call in ("fchown", "chown", "lchown", "fchownat"):
            inode = identity_target(call, arguments, file_of, by_path, relative, names)
            if inode is not None:
                uid, gid = (arguments[2], arguments[3]) if call == "fchownat" else (arguments[1], arguments[2])
                ops.append(Op("owner", inode=inode, name=labels[inode], uid=int(uid), gid=int(gid)))
        elif call in ("fsetxattr", "setxattr", "lsetxattr", "fremovexattr", "removexattr", "lremovexattr"):
            inode = identity_target(call, arguments, file_of, by_path, relative, names)
            if inode is not None:
                attribute = string_argument(arguments[1]).decode()
                value = string_argument(arguments[2])[:int(arguments[3])] if "set" in call else None
                ops.append(Op("xattr", inode=inode, name=labels[inode], attribute=attribute, value=value))
        elif call in ("symlink", "symlinkat", "mknod", "mknodat", "mkdir", "mkdirat", "rmdir"):
            path_argument = arguments[-1] if call.startswith("symlink") else arguments[1 if call.endswith("at") else 0]
            if call in ("symlinkat",):
                name = relative(arguments[1], arguments[2])
            elif call.endswith("at"):
                name = relative(arguments[0], arguments[1])
            else:
                name = by_path(path_argument)
            if name:
                raise Unmodelled("%s of %s" % (call, name))
    state.next_inode = next_inode
    return ops


def identity_target(call, arguments, file_of, by_path, relative, names):
    """The inode whose mode, owner or attributes a call changes, for a file of the folder."""
    if call.startswith("f") and not call.endswith("at"):
        description = file_of(arguments[0])
        if description is None:
            return None
        if description.inode == "folder":
            raise Unmodelled("%s of the folder" % call)
        return description.inode
    name = relative(arguments[0], arguments[1]) if call.endswith("at") else by_path(arguments[0])
    return names.get(name) if name else None


# --- The persistence models ----------------------------------------------------------------

class Model:
    """What a crash keeps of what was not synced (models.md)."""

    def __init__(self, name, reorders, file_sync_commits_names, replace_orders_data, folder_datasync_syncs_names,
                 journals_lengths=False, unordered_overwrites=False):
        self.name = name
        # Unsynced operations may persist out of their order (one left out while later ones stay).
        self.reorders = reorders
        # A file's sync commits the journal: every change of names and of identity before it
        # persists (ext4, NTFS).
        self.file_sync_commits_names = file_sync_commits_names
        # A rename over an existing file persists only after the renamed file's data (ext4's auto_da_alloc).
        self.replace_orders_data = replace_orders_data
        # fdatasync of a folder puts its names on the disk as fsync does (Linux's file systems);
        # POSIX promises it for fsync only.
        self.folder_datasync_syncs_names = folder_datasync_syncs_names
        # A file's length (a cut, an extension) is journaled with the names, not kept with its data.
        self.journals_lengths = journals_lengths
        # Writes over bytes a file holds persist in no order, appends in order.
        self.unordered_overwrites = unordered_overwrites


MODELS = {
    "posix": Model("posix", reorders=True, file_sync_commits_names=False, replace_orders_data=False,
                   folder_datasync_syncs_names=False),
    "ext4-ordered": Model("ext4-ordered", reorders=False, file_sync_commits_names=True, replace_orders_data=True,
                          folder_datasync_syncs_names=True, journals_lengths=True, unordered_overwrites=True),
    "ntfs": Model("ntfs", reorders=False, file_sync_commits_names=True, replace_orders_data=False,
                  folder_datasync_syncs_names=True, journals_lengths=True),
}


def pieces_of(op, exhaustive=False):
    """A write as the pieces a crash may keep of it: cut at its block boundaries (BLOCKS_CUT), and
    its last block torn at a sector too, since even a single block is not written at once."""
    if op.kind != "write" or len(op.data) <= SECTOR:
        return [op]
    start, end = op.offset, op.offset + len(op.data)
    boundaries = list(range((start // BLOCK + 1) * BLOCK, end, BLOCK))
    if len(boundaries) > BLOCKS_CUT and not exhaustive:
        boundaries = boundaries[:8] + [boundaries[int(8 + i * (len(boundaries) - 16) / 16)] for i in range(16)] \
            + boundaries[-8:]
    last_block = max(start, (end - 1) // BLOCK * BLOCK)
    torn = last_block + max(SECTOR, (end - last_block) // 2 // SECTOR * SECTOR)
    cuts = sorted({start, end, torn if start < torn < end else end} | set(boundaries))
    return [Op("write", inode=op.inode, name=op.name, offset=a, data=op.data[a - start:b - start],
               overwrite=op.overwrite)
            for a, b in zip(cuts, cuts[1:]) if b > a]


def spread(items, count):
    """`count` of the items, spread evenly over them, the first and the last among them."""
    if len(items) <= count:
        return list(items)
    return [items[i * (len(items) - 1) // (count - 1)] for i in range(count)]


def variants(pending, reorders, unordered=(), bound=SUBSET_BOUND, sample=None):
    """Which of the pending operations (indices, in order) a crash keeps: every prefix; where the
    model reorders, every subset (of up to `bound`; of more, every one left out with the
    others kept); and each of `unordered` (overwrites, which ext4 does not keep in order) left
    out of every prefix that holds it."""
    if sample:
        # A run too long to take every choice: a spread of prefixes and of single losses.
        chosen = [frozenset(pending[:count]) for count in spread(range(len(pending) + 1), sample)]
        if reorders:
            chosen += [frozenset(pending[:index] + pending[index + 1:]) for index in spread(range(len(pending)), sample)]
        return list(dict.fromkeys(chosen))
    chosen = [frozenset(pending[:count]) for count in range(len(pending) + 1)]
    if reorders and len(pending) <= bound:
        chosen += [frozenset(subset) for size in range(len(pending) + 1)
                   for subset in itertools.combinations(pending, size)]
    elif reorders:
        chosen += [frozenset(pending[:index] + pending[index + 1:]) for index in range(len(pending))]
    for index in unordered:
        position = pending.index(index)
        chosen += [frozenset(pending[:count]) - {index} for count in range(position + 1, len(pending) + 1)]
    return list(dict.fromkeys(chosen))


# Where two files hold pending data, each combination of up to this many choices of each persists.
PAIRED_CHOICES = 4


def crash_states(ops, model, exhaustive=False, sample=None):
    """(cut, kept, pieces) for every crash state: `pieces` are the operations as a crash may keep
    them, the log is cut after `cut` of them (between two operations of the program), and `kept`
    are the indices of those that persist."""
    pieces, starts = [], {0}
    for op in ops:
        pieces.extend(pieces_of(op, exhaustive))
        starts.add(len(pieces))
    seen = set()
    for cut in (spread(sorted(starts), sample) if sample else sorted(starts)):
        durable, pending_names, pending_data = set(), [], {}
        # Walking back from the cut: what a later sync covers persists. A file's mode, owner and
        # attributes persist with a later fsync of it (fdatasync leaves them out), or with the
        # journal's commit where a sync commits it.
        folder_synced, synced_files, fully_synced_files, everything = False, set(), set(), False
        for index in range(cut - 1, -1, -1):
            op = pieces[index]
            if op.kind == "sync_all":
                everything = True
            elif op.kind == "sync_folder":
                folder_synced = folder_synced or not op.datasync or model.folder_datasync_syncs_names
            elif op.kind == "sync_file":
                synced_files.add(op.inode)
                if not op.datasync:
                    fully_synced_files.add(op.inode)
                folder_synced = folder_synced or model.file_sync_commits_names
            elif everything:
                durable.add(index)
            elif op.is_metadata() or (model.journals_lengths and op.kind in ("truncate", "extend")):
                (durable.add(index) if folder_synced else pending_names.insert(0, index))
            elif op.is_identity():
                committed = op.inode in fully_synced_files or (model.file_sync_commits_names and folder_synced)
                (durable.add(index) if committed else pending_names.insert(0, index))
            elif op.is_data():
                (durable.add(index) if op.inode in synced_files else pending_data.setdefault(op.inode, []).insert(0, index))
        all_data = frozenset(i for indices in pending_data.values() for i in indices)
        bound = EXHAUSTIVE_SUBSET_BOUND if exhaustive else SUBSET_BOUND
        for names in variants(pending_names, model.reorders, bound=bound, sample=sample):
            combinations = [all_data, frozenset()]
            choices = {}
            for inode, indices in pending_data.items():
                others = all_data - frozenset(indices)
                unordered = [i for i in indices if model.unordered_overwrites and getattr(pieces[i], "overwrite", False)]
                choices[inode] = variants(indices, model.reorders, unordered, bound, sample)
                for choice in choices[inode]:
                    combinations += [others | choice, choice]
            # Two files' data kept in part at once (a few choices of each, spread over their range).
            for first, second in itertools.combinations(sorted(choices), 2):
                combinations += [a | b for a in spread(choices[first], PAIRED_CHOICES)
                                 for b in spread(choices[second], PAIRED_CHOICES)]
            for data in combinations:
                kept = durable | names | data
                if model.replace_orders_data:
                    kept |= {i for op_index in names if pieces[op_index].kind == "rename" and pieces[op_index].replaces
                             for i in all_data if i < op_index and pieces[i].inode == pieces[op_index].inode}
                key = (cut, frozenset(kept))
                if key not in seen:
                    seen.add(key)
                    yield cut, key[1], pieces


class Laid:
    """A crash state, made from the log only when it is wanted."""

    def __init__(self, snapshot, pieces, kept, identities):
        self.arguments = (snapshot, pieces, kept, identities)

    def state(self):
        return materialize(*self.arguments)


def materialize(snapshot, pieces, kept, identities):
    """The folder that a crash with `kept` leaves: (name -> bytes, name -> Identity), from the
    files and identities of the folder before the run."""
    names = {name: index for index, name in enumerate(sorted(snapshot))}
    contents = {index: bytearray(snapshot[name]) for name, index in names.items()}
    who = {index: identities[name] for name, index in names.items()}
    for index in sorted(kept):
        op = pieces[index]
        if op.kind == "create":
            names[op.target] = op.inode
            contents.setdefault(op.inode, bytearray())
            who.setdefault(op.inode, Identity(op.mode, os.getuid(), os.getgid(), ()))
        elif op.kind in ("rename", "link"):
            if op.source in names:
                names[op.target] = names[op.source]
                if op.kind == "rename":
                    del names[op.source]
        elif op.kind == "exchange":
            if op.source in names and op.target in names:
                names[op.source], names[op.target] = names[op.target], names[op.source]
        elif op.kind == "unlink":
            names.pop(op.target, None)
        elif op.is_identity():
            old = who.get(op.inode, Identity(0o600, os.getuid(), os.getgid(), ()))
            if op.kind == "mode":
                who[op.inode] = old._replace(mode=op.mode)
            elif op.kind == "owner":
                who[op.inode] = old._replace(uid=op.uid if op.uid != -1 else old.uid,
                                             gid=op.gid if op.gid != -1 else old.gid)
            else:
                attributes = dict(old.attributes)
                if op.value is None:
                    attributes.pop(op.attribute, None)
                else:
                    attributes[op.attribute] = op.value
                who[op.inode] = old._replace(attributes=tuple(sorted(attributes.items())))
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
    return ({name: bytes(contents[inode]) for name, inode in names.items()},
            {name: who.get(inode, Identity(0o600, os.getuid(), os.getgid(), ())) for name, inode in names.items()},
            dict(names))


# --- Identity ------------------------------------------------------------------------------

# A file's mode (permission bits), owner, group and extended attributes (its ACL among them).
Identity = collections.namedtuple("Identity", "mode uid gid attributes")
# The program's own marks, which say how a file is being written, not what it is.
OWN_MARKS = ("user.kombinace.inplace", "user.kombinace.replaces")


def identity_of(path):
    status = os.lstat(path)
    attributes = tuple(sorted((name, os.getxattr(path, name, follow_symlinks=False))
                              for name in os.listxattr(path, follow_symlinks=False)))
    return Identity(status.st_mode & 0o7777, status.st_uid, status.st_gid, attributes)


def give_identity(path, identity, file_named=lambda value: value):
    """Puts an identity on a file a state is made of, as far as this process may. A replacement's
    mark names its old file by device and inode: `file_named` says which file of the state that is."""
    os.chmod(path, identity.mode & 0o777)
    if os.geteuid() == 0:
        os.chown(path, identity.uid, identity.gid)
    for name, value in identity.attributes:
        try:
            os.setxattr(path, name, file_named(value) if name == "user.kombinace.replaces" else value)
        except OSError:
            pass


def lay_out(folder, state, traced_inodes):
    """Makes a state's files in the folder, with their identities. They are new files here: a mark
    that named one of the traced run's files by its inode is made to name the same file here."""
    files, identities, inodes = state
    for name, data in files.items():
        write(os.path.join(folder, name), data)
    here = {}
    for name, inode in inodes.items():
        status = os.stat(os.path.join(folder, name))
        here.setdefault(inode, ("%d:%d" % (status.st_dev, status.st_ino)).encode())
    for name in files:
        give_identity(os.path.join(folder, name), identities[name],
                      lambda value: here.get(traced_inodes.get(value.decode(errors="replace")), b"0:0"))


def as_replaced(identity):
    """What the output under an old file's name is to be: the old file's identity, without its
    set-id bits and without the program's marks."""
    return identity._replace(mode=identity.mode & ~0o6000,
                             attributes=tuple(item for item in identity.attributes if item[0] not in OWN_MARKS))


def without_marks(identity):
    return identity._replace(attributes=tuple(item for item in identity.attributes if item[0] not in OWN_MARKS))


# --- Scenarios -----------------------------------------------------------------------------

class Scenario:
    def __init__(self, name, length, arguments, setup=None, split=None, faults=None, stops=False, windows=False,
                 models=None, in_place=False, to_standard_output=False, killed=False, writes_over=False,
                 then_resume=False, exhaustive_only=False, closed_folder=False, as_user=None, sample=None):
        # A run too long for every state: this many cuts, and choices of each, spread over it.
        self.sample = sample
        # The folder takes no new file during the run (chattr +i; root only).
        self.closed_folder = closed_folder
        # The run is made as this user (strace -u; root only), in a folder open to every user.
        self.as_user = as_user
        # Too long to explore in every test run (--exhaustive).
        self.exhaustive_only = exhaustive_only
        # The stopped run is followed by its resume, traced from what the stop left.
        self.then_resume = then_resume
        # The old file is written over where it is (a run in place): until the first line is
        # written, a resume may refuse it as it is, whole.
        self.writes_over = writes_over
        # The run writes standard output, which the shell opened as out.txt, new.
        self.to_standard_output = to_standard_output
        # The run is killed (SIGKILL): it says nothing, and its own arguments with --resume complete it.
        self.killed = killed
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

    def traced_command(self):
        return [str(self.length), "-"] if self.to_standard_output else self.command()


def unconfirmed_when_done(ops, before, split):
    """The output's names that held a file the program had not confirmed whole (looked for its
    holes after its last change) when it said it was done."""
    names = {name: index for index, name in enumerate(sorted(before))}
    changed, confirmed = {}, {}
    for position, op in enumerate(ops):
        if op.kind == "create":
            names[op.target] = op.inode
        elif op.kind == "rename":
            names[op.target] = names.pop(op.source, op.inode)
        elif op.kind == "exchange":
            names[op.source], names[op.target] = names.get(op.target), names.get(op.source)
        elif op.kind == "unlink":
            names.pop(op.target, None)
        elif op.is_data():
            changed[op.inode] = position
        elif op.kind == "confirm":
            confirmed[op.inode] = position
        elif op.kind == "done":
            held = [name for name in names if (is_part(name) if split else name == "out.txt")]
            return [name for name in held
                    if names[name] in changed and confirmed.get(names[name], -1) < changed[names[name]]]
    return []


def as_on_windows(ops):
    """The order of the Windows build's replacement, which Wine cannot show on a real disk, read
    from its code: the same creation, writes and flush of the new file, then ReplaceFileW in place
    of the rename, no folder to sync (Windows has none to open), and the new file opened again
    and flushed once in place (FlushFileBuffers), before the program says it is done."""
    windows = []
    swapped_out = set()
    for op in ops:
        if op.kind == "sync_folder":
            continue
        # Linux swaps the names and then removes the old file under the new one's; Windows has
        # no swap and replaces.
        if op.kind == "exchange":
            op = Op("rename", source=op.source, target=op.target, inode=op.inode, replaces=True)
            swapped_out.add(op.source)
        elif op.kind == "unlink" and op.target in swapped_out:
            swapped_out.discard(op.target)
            continue
        # ReplaceFileW is no single step: where it could not move the new file in (its
        # ERROR_UNABLE_TO_MOVE_REPLACEMENT), the old one is gone already; the program then moves
        # the new file in itself.
        if op.kind == "rename" and op.replaces:
            windows.append(Op("unlink", target=op.target))
            windows.append(Op("rename", source=op.source, target=op.target, inode=op.inode, replaces=False))
        else:
            windows.append(op)
        if op.kind == "rename":
            windows.append(Op("sync_file", inode=op.inode, name=op.target, datasync=False))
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
        Scenario("standard output into a file the shell made", 12, [], to_standard_output=True),
        Scenario("the resume of a complete file", 12, ["--resume"], in_place=True,
                 setup=lambda f, run: write(f + "/out.txt", output[12])),
        Scenario("over a longer file, stopped by SIGTERM", 16, [], faults="write#1=SIGTERM", stops=True,
                 setup=lambda f, run: write(f + "/out.txt", b"old\n" * 1000)),
        Scenario("over a longer file, killed", 16, [], faults="write#1=SIGKILL", stops=True, killed=True,
                 setup=lambda f, run: write(f + "/out.txt", b"old\n" * 1000)),
        Scenario("over a longer file, its sync failing", 12, [], faults="fdatasync=EIO", stops=True,
                 setup=lambda f, run: write(f + "/out.txt", output[13])),
        # A stop, and then its resume from what the stop left, in one log.
        Scenario("a new file, killed, then resumed", 16, [], faults="write#1=SIGKILL", stops=True, killed=True,
                 then_resume=True),
        Scenario("a new file, killed before its sync, then resumed", 16, [], faults="fdatasync#1=SIGKILL", stops=True,
                 killed=True, then_resume=True),
        Scenario("over a longer file, killed before its sync, then resumed", 16, [], faults="fdatasync#1=SIGKILL",
                 stops=True, killed=True, then_resume=True, setup=lambda f, run: write(f + "/out.txt", b"old\n" * 1000)),
        Scenario("a split set, stopped, then resumed", 16, [], split="512K", faults="write#2=SIGINT", stops=True,
                 then_resume=True),
        # Long enough for the write-behind (32 MiB a window: sync_file_range and posix_fadvise,
        # which promise nothing after a power cut).
        Scenario("a new file long enough for the write-behind", 21, [], exhaustive_only=True, sample=12),
        # A file whose identity cannot go to a new one is written in place, with a mark.
        Scenario("in place over a longer file", 12, [], faults="fchmod#1=EPERM", in_place=True, writes_over=True,
                 setup=lambda f, run: write(f + "/out.txt", output[13])),
        Scenario("in place in a folder that takes no new file", 12, [], in_place=True, writes_over=True,
                 closed_folder=True, setup=lambda f, run: write(f + "/out.txt", output[13])),
        Scenario("in place over another user's file", 12, [], in_place=True, writes_over=True, as_user="nobody",
                 setup=lambda f, run: (write(f + "/out.txt", output[13]), os.chmod(f + "/out.txt", 0o666),
                                       os.chmod(f, 0o777))),
        Scenario("in place over a longer file, stopped", 16, [], faults="fchmod#1=EPERM,write#1=SIGINT",
                 stops=True, in_place=True, writes_over=True, setup=lambda f, run: write(f + "/out.txt", output[13] * 2)),
    ]


# --- Checking a state ----------------------------------------------------------------------

def is_part(name):
    return re.fullmatch(r"out\.\d+\.txt", name) is not None


def target_of(files, split):
    """What the output's names hold: the file, or the parts in order."""
    if split:
        return tuple((name, files[name]) for name in sorted(files) if is_part(name))
    return files.get("out.txt")


def check_state(scenario, before, final, state, done, run):
    """What is wrong with a crash state; empty when it is recoverable. `before`, `final` and
    `state` are (files, identities): the folder before the run, after a clean run, and the state."""
    (snapshot, identities_before, traced_inodes), (final, final_identities), (state, identities, inodes) = \
        before, final, state
    problems = []
    old, new, now = target_of(snapshot, scenario.split), target_of(final, scenario.split), \
        target_of(state, scenario.split)
    had_old = bool(old) and not scenario.in_place
    # Between ReplaceFileW's removal of the old file and the move of the new one, the name holds
    # nothing while the whole output waits beside it; the resume must put it there.
    waiting = now is None and any(name.endswith(".kombinace") and data == new for name, data in state.items())
    if had_old and not scenario.split and now not in (old, new) and not waiting:
        problems.append("the name holds neither the old file nor the output (%d B)" % len(now or b""))
    if done and now != new:
        problems.append("after \"Dogenerováno!\" the output is not what the names hold")
    # The output under the name is what the old file was (or what a new file is).
    expected = None
    if not scenario.split:
        expected = as_replaced(identities_before["out.txt"]) if had_old or scenario.writes_over \
            else without_marks(final_identities["out.txt"])
    if expected and now == new and without_marks(identities["out.txt"]) != expected:
        problems.append("the output under the name is not what the old file was: %s, not %s"
                        % (without_marks(identities["out.txt"]), expected))
    with tempfile.TemporaryDirectory(prefix="state-") as folder:
        lay_out(folder, (state, identities, inodes), traced_inodes)
        check = run(["--check"] + scenario.command(), folder)
        # A file that a run in place marked is not finished until the mark goes, whatever its bytes.
        finished = now == new and not (scenario.split is None and "out.txt" in identities
                                       and dict(identities["out.txt"].attributes).get("user.kombinace.inplace"))
        if (check.returncode == 0) != finished:
            problems.append("--check answered %d where the output is %s" % (check.returncode,
                                                                             "finished" if finished else "not"))
        resume = run(["--resume"] + scenario.command(), folder)
        after = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
        completed = target_of(after, scenario.split) == new
        leftovers = [name for name in after if name.endswith(".kombinace")]
        if completed and expected and without_marks(identity_of(os.path.join(folder, "out.txt"))) != expected:
            problems.append("--resume completed the output, but not as what the old file was: %s, not %s"
                            % (without_marks(identity_of(os.path.join(folder, "out.txt"))), expected))
            return problems
        if resume.returncode == 0 and completed and not leftovers:
            return problems
        unchanged = after == state
        whole_old = (now == old) if had_old or scenario.writes_over else (now is None or now == ())
        if resume.returncode != 0 and unchanged and whole_old:
            return problems
        problems.append("--resume (exit %d) %s: %s" % (
            resume.returncode, "left %s" % leftovers if completed else "did not complete the output",
            resume.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or ""))
    return problems


def reachable_by_everyone(path):
    """Whether any user may run the program at `path`: it, and every folder above it, open to others."""
    path = os.path.realpath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def explore(cli, faults, scenario, model_names, jobs, exhaustive=False):
    def run(arguments, folder, env=None):
        return subprocess.run([cli] + arguments, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, env=env, timeout=120)

    with tempfile.TemporaryDirectory(prefix="crash-") as work:
        folder = os.path.join(work, "run")
        os.mkdir(folder)
        scenario.setup(folder, run)
        snapshot = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
        identities = {name: identity_of(os.path.join(folder, name)) for name in snapshot}
        traced_inodes = {}
        for index, name in enumerate(sorted(snapshot)):
            status = os.stat(os.path.join(folder, name))
            traced_inodes["%d:%d" % (status.st_dev, status.st_ino)] = index
        trace = os.path.join(work, "trace")
        # The fault module goes to the program only, never to strace, and before whatever the
        # explorer was itself given to preload (a shim that changes the program's calls): it
        # sees the program's own calls, and the shim what the system is then asked.
        given = os.environ.get("LD_PRELOAD", "")
        chained = ":".join(part for part in (faults if scenario.faults else "", given) if part)
        preload = ["-E", "LD_PRELOAD=" + chained] if chained else []
        if scenario.faults:
            preload += ["-E", "KOMBINACE_FAULTS=" + scenario.faults]
        # Under AddressSanitizer: the module comes before its runtime, and LeakSanitizer cannot run under strace.
        sanitizer = os.environ.get("ASAN_OPTIONS", "")
        preload += ["-E", "ASAN_OPTIONS=" + (sanitizer + ":" if sanitizer else "") + "verify_asan_link_order=0:detect_leaks=0"]
        output = open(os.path.join(folder, "out.txt"), "wb") if scenario.to_standard_output else subprocess.DEVNULL
        user = ["-u", scenario.as_user] if scenario.as_user else []
        if (scenario.closed_folder or scenario.as_user) and os.geteuid() != 0:
            return None, "skipped: it needs root"
        traced_cli = cli
        if scenario.as_user:
            # The user runs a copy of the program where every user reaches it (a checkout in a
            # folder of root's own is closed to others).
            os.chmod(work, 0o755)
            traced_cli = os.path.join(work, "kombinace-cli")
            shutil.copy2(cli, traced_cli)
            if not reachable_by_everyone(traced_cli):
                return None, "skipped: %s cannot reach a copy of the program in %s" % (scenario.as_user, work)
        if scenario.closed_folder and subprocess.run(["chattr", "+i", folder], stderr=subprocess.DEVNULL).returncode:
            return None, "skipped: the folder cannot be made immutable here"
        try:
            traced = subprocess.run(["strace", "-f", "-y", "-qq", "-xx", "-s", "67108864", "-e", "trace=" + TRACED,
                                     "-o", trace] + user + preload + [traced_cli] + scenario.arguments
                                    + scenario.traced_command(), cwd=folder, stdin=subprocess.DEVNULL,
                                    stdout=output, stderr=subprocess.PIPE, timeout=300)
        finally:
            if scenario.closed_folder:
                subprocess.run(["chattr", "-i", folder])
        if scenario.to_standard_output:
            output.close()
        said = traced.stderr.decode("utf-8", "replace")
        names = Folder(snapshot)
        try:
            ops = operations(open(trace).read(), folder, snapshot,
                             inherited="out.txt" if scenario.to_standard_output else None, after=names)
        except Unmodelled as call:
            return None, "the run made a call that no model here knows, so its states cannot be built: %s" % call
        # The run went as the scenario says: to its end, or stopped with a command that completes it.
        ended = any(op.kind == "done" for op in ops)
        if ended == scenario.stops or (scenario.stops and not scenario.killed and "Dokončíte ho příkazem" not in said):
            return None, "the traced run did not %s: %s" % ("stop" if scenario.stops else "end",
                                                           said.strip().splitlines()[-1:])
        if scenario.writes_over and "přepisuji na místě" not in said:
            return None, "the traced run did not write in place: %s" % said.strip().splitlines()[-1:]
        # Then the resume the stop calls for, from what the stop really left and with nothing of it
        # taken as on the disk that the stopped run did not sync: one log, as if no reboot came
        # between them, so that the syncs a resume owes for what it inherits are explored.
        stop_operations = len(ops)
        if scenario.then_resume:
            resumed = subprocess.run(["strace", "-f", "-y", "-qq", "-xx", "-s", "67108864", "-e", "trace=" + TRACED,
                                      "-o", trace + "-resume"] + ([ "-E", "LD_PRELOAD=" + given] if given else [])
                                     + preload[-2:] + [cli, "--resume"] + scenario.command(), cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     timeout=300)
            try:
                ops += operations(open(trace + "-resume").read(), folder, snapshot, after=names)
            except Unmodelled as call:
                return None, "the resume made a call that no model here knows: %s" % call
            if not any(op.kind == "done" for op in ops):
                return None, "the traced resume did not end: %s" % resumed.stderr.decode("utf-8", "replace").strip().splitlines()[-1:]
        # "Dogenerováno!" only once the output is seen whole: on a file system on a disk the
        # program looks for its holes (in memory it counts its pages, which no call shows).
        on_disk = subprocess.run(["stat", "-f", "-c", "%T", folder], stdout=subprocess.PIPE,
                                 text=True).stdout.strip() not in ("tmpfs", "ramfs")
        # Standard output is the shell's file, written where the shell left it, and not confirmed.
        if on_disk and not scenario.to_standard_output and unconfirmed_when_done(ops, snapshot, scenario.split):
            return None, "the run said it was done before it confirmed %s whole" % \
                ", ".join(unconfirmed_when_done(ops, snapshot, scenario.split))
        if scenario.windows:
            ops = as_on_windows(ops)
        # The output the states are judged against: the program's own files after a clean run
        # elsewhere, proven against the reference lines.
        clean = os.path.join(work, "clean")
        os.mkdir(clean)
        run(scenario.command(), clean)
        final = {name: open(os.path.join(clean, name), "rb").read() for name in os.listdir(clean)}
        final_identities = {name: identity_of(os.path.join(clean, name)) for name in final}
        results = []
        for model_name in scenario.models or model_names:
            model = MODELS[model_name]
            states, distinct = 0, {}
            for cut, kept, pieces in crash_states(ops, model, exhaustive, scenario.sample):
                states += 1
                state = materialize(snapshot, pieces, kept, identities)
                done = any(p.kind == "done" for p in pieces[:cut])
                key = hashlib.sha256(repr((sorted((n, hashlib.sha256(d).hexdigest()) for n, d in state[0].items()),
                                           sorted(state[1].items()), sorted(state[2].items()), done)).encode()).hexdigest()
                if key not in distinct:
                    lost = [pieces[i].describe() for i in range(cut) if i not in kept
                            and (pieces[i].is_data() or pieces[i].is_metadata() or pieces[i].is_identity())]
                    # Made again when it is checked: thousands of states' files would not fit in memory.
                    distinct[key] = (cut, Laid(snapshot, pieces, kept, identities), done, lost, pieces)
            with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
                checked = list(pool.map(lambda item: (item, check_state(scenario, (snapshot, identities, traced_inodes),
                                                                        (final, final_identities),
                                                                        item[1].state(), item[2], run)),
                                        distinct.values()))
            failures = [(item, problems) for item, problems in checked if problems]
            results.append((model_name, states, len(distinct), failures, len(ops)))
            if exhaustive and scenario.then_resume:
                results.append(resumes_after_power_cuts(cli, faults, scenario, model_name, ops[:stop_operations],
                                                        distinct.values(), (snapshot, identities, traced_inodes),
                                                        exhaustive))
        return results, final


def resumes_after_power_cuts(cli, faults, scenario, model_name, stop, states, before, exhaustive):
    """For each state a power cut during the stopped run leaves, its resume traced from there (what
    survived the cut is on the disk) and its own crash states explored: a results row."""
    snapshot, identities, traced_inodes = before
    stop_pieces = sum(len(pieces_of(op, exhaustive)) for op in stop)
    totals, distinct_total, failures = 0, 0, []
    for cut, laid, done, lost, pieces in list(states):
        if cut > stop_pieces or done:
            continue
        files, state_identities, inodes = laid.state()

        def setup(folder, run, laid=(files, state_identities, inodes)):
            lay_out(folder, laid, traced_inodes)

        old_whole = not scenario.split and "out.txt" in snapshot and files.get("out.txt") == snapshot["out.txt"]
        derived = Scenario("%s, resumed after a power cut" % scenario.name, scenario.length, ["--resume"],
                           setup=setup, split=scenario.split, in_place=not old_whole, models=[model_name])
        results, _ = explore(cli, faults, derived, [model_name], 1, False)
        # A state whose resume refuses it has been judged as it is already (it must then be as it was).
        if results is None and _.startswith("the traced run did not end"):
            continue
        if results is None:
            failures.append(((cut, (files, state_identities, inodes), done, lost, pieces),
                             ["the resume after a power cut could not be explored: %s" % _]))
            continue
        for _, states_count, distinct_count, nested_failures, _ in results:
            totals += states_count
            distinct_total += distinct_count
            failures += nested_failures
    return (model_name + ", each power cut's resume", totals, distinct_total, failures, len(stop))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--faults", default="")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--model", nargs="*", default=["posix", "ext4-ordered"])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--exhaustive", action="store_true",
                        help="cut every write at every block, and explore the scenarios too long for every test run")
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
        if scenario.exhaustive_only and not arguments.exhaustive:
            continue
        results, final = explore(arguments.cli, arguments.faults, scenario, arguments.model, arguments.jobs,
                                 arguments.exhaustive)
        if results is None:
            print("%s: %s" % (scenario.name, final))
            failed += not final.startswith("skipped:")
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
