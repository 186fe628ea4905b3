# gdb script for bench/click_walk.py: counts the calls into the layer's files (vcl/, without
# core/ and testing/) from a destination click (TForm1::DestinationClick) to the second tick
# (TForm1::Timer1Timer), that is the click's handler, the first tick's handler, both handlers'
# apply passes and everything Qt dispatches until the away display is drawn.
#
# A call is a hit of a breakpoint on a layer function. Code inlined into its caller is part of
# the caller: a hit in an inline frame is no call, and inline frames and frames of headers
# outside the tree (std::function, unique_ptr, Qt's templates) are skipped when the caller's
# file is decided. A call is an entry into its file when the caller's file is another. Entries
# are sorted by where they come from:
#   step   the caller is the program's own code (board/, lock/, info/, settings/): one step of
#          a handler's step list;
#   under  made while such a step runs (the step did more than record);
#   layer  the caller is another layer file: the layer's own work, the apply pass included;
#   qt     the caller is outside the program: Qt's own dispatch (event filters, style hints,
#          paint and resize events).
# Environment: WALK_ROOT (the source tree the program was built from), WALK_OUT (the result).
import collections
import json
import os
import re

import gdb

ROOT = os.path.realpath(os.environ["WALK_ROOT"]) + "/"
LAYER = ROOT + "vcl/"
OUT = os.environ["WALK_OUT"]
# Where the program's code is left for the layer's: a frame of one of these ends the search
# for a running step (the event loop or a handler's dispatch lies between).
BOUNDARIES = ("TApplication::Run", "DispatchEvent", "QCoreApplication::exec", "QEventLoop::exec",
              "QGuiApplication::exec", "QApplication::exec")

state = {"on": False, "ticks": 0}
calls = collections.Counter()
inline = collections.Counter()
entries = {kind: collections.Counter() for kind in ("step", "under", "layer", "qt")}
seq = []


def file_of(frame):
    """The file of the function the frame runs (a call's line may lie in an inlined header)."""
    try:
        function = frame.function()
        if function is not None and function.symtab is not None:
            return os.path.realpath(function.symtab.fullname())
        sal = frame.find_sal()
        if sal and sal.symtab:
            return os.path.realpath(sal.symtab.fullname())
    except Exception:
        pass
    return ""


def foreign_header(path):
    return path and not path.startswith(ROOT) and not path.endswith((".c", ".cc", ".cpp"))


def caller_of(frame):
    """The frame that made the call, inline frames and foreign headers taken as their caller's."""
    older = frame.older()
    while older is not None and (older.type() == gdb.INLINE_FRAME or foreign_header(file_of(older))):
        older = older.older()
    return older


def function_block(pc):
    block = gdb.block_for_pc(pc)
    while block is not None and block.function is None:
        block = block.superblock
    while block is not None and block.superblock is not None and \
            block.superblock.function is not None:
        block = block.superblock  # out of inlined blocks, to the function itself
    return block


def call_target(caller):
    """The function the caller's call instruction names (its block), or None."""
    pc = caller.pc()
    try:
        arch = caller.architecture()
        for back in (5, 6, 7, 2, 3):
            insn = arch.disassemble(pc - back, pc - 1, 1)[0]
            if insn["addr"] + insn["length"] != pc or not insn["asm"].startswith("call"):
                continue
            m = re.search(r"call\S*\s+(0x[0-9a-f]+)", insn["asm"])
            return function_block(int(m.group(1), 16)) if m else None
    except Exception:
        pass
    return None


def kind_of(path):
    if not path or not path.startswith(ROOT):
        return "outside"
    return "layer" if path.startswith(LAYER) else "program"


def running_step(frame):
    """The step of a handler's step list running below this frame (the layer function the
    program called), or None."""
    older, newer = frame, None
    while older is not None:
        name = older.name() or ""
        if any(name.startswith(b) for b in BOUNDARIES):
            return None
        if older.type() != gdb.INLINE_FRAME and kind_of(file_of(older)) == "program":
            return (newer.name() if newer is not None else name) or "?"
        if older.type() != gdb.INLINE_FRAME:
            newer = older
        older = older.older()
    return None


class Counting(gdb.Breakpoint):
    def __init__(self, location, line, entry=False):
        super().__init__(location, internal=True)
        self.line = line
        self.entry = entry  # at the function's own entry address: every hit is a call
        self.firsts = {}

    def first_in(self, frame):
        block = frame.block()
        while block is not None and block.function is None:
            block = block.superblock
        if block is None:
            return frame.pc()
        if block.start not in self.firsts:
            here = [int(l.address) for l in self.locations
                    if l.address is not None and block.start <= int(l.address) < block.end]
            self.firsts[block.start] = min(here) if here else frame.pc()
        return self.firsts[block.start]

    def stop(self):
        if not state["on"]:
            return False
        frame = gdb.newest_frame()
        if self.entry:
            # A function that begins with inlined code (a unique_ptr's, say) shows that code's
            # frame at its entry: the call is the function's own frame's.
            while frame is not None and frame.type() == gdb.INLINE_FRAME:
                frame = frame.older()
            if frame is None:
                return False
        here = file_of(frame)
        if not here.startswith(LAYER):
            return False
        name = os.path.relpath(here, LAYER)
        if frame.type() == gdb.INLINE_FRAME:
            inline[name] += 1
            return False
        # A function's line may also hold code of the function around it (a lambda defined
        # and inlined there) or later code of its own: only the function's own first address
        # on the line is its call.
        function = frame.function()
        if function is not None and function.line != self.line:
            return False
        if not self.entry and frame.pc() != self.first_in(frame):
            return False
        calls[name] += 1
        caller = caller_of(frame)
        there = file_of(caller) if caller is not None else ""
        if there == here:
            return False
        # Reached through a tail call (a jump at the end of the called function): the called
        # function is the caller's callee, and this one that function's.
        target = call_target(caller) if caller is not None else None
        mine = function_block(frame.pc())
        if target is not None and mine is not None and target.start != mine.start and \
                target.function.symtab is not None:
            there = os.path.realpath(target.function.symtab.fullname())
            if there == here:
                return False
        source = kind_of(there)
        step = None
        if source == "program":
            kind = "step"
        else:
            step = running_step(caller)
            if step is not None:
                kind = "under"
            else:
                kind = "layer" if source == "layer" else "qt"
        entries[kind][name] += 1
        seq.append((name, frame.name(), os.path.basename(there), kind, step))
        return False


class Start(gdb.Breakpoint):
    def stop(self):
        state["on"] = True
        return False


class Tick(gdb.Breakpoint):
    def stop(self):
        if state["on"]:
            state["ticks"] += 1
            if state["ticks"] == 2:
                state["on"] = False
                with open(OUT + ".part", "w") as out:
                    json.dump({"calls": calls, "inline": inline, "entries": entries, "seq": seq}, out)
                os.replace(OUT + ".part", OUT)
        return False


gdb.execute("set pagination off")
gdb.execute("set confirm off")
text = gdb.execute("info functions -q", to_string=True)
current = None
count = 0
missed = []   # (file, line) of functions no line breakpoint reached
symtabs = {}  # a file's symbol table, from any breakpoint in it
found_late = 0
for line in text.splitlines():
    m = re.match(r"^File (.*):$", line)
    if m:
        current = m.group(1)
        continue
    m = re.match(r"^(\d+):\s", line)
    if not (m and current):
        continue
    if not (current.startswith("vcl/") or current.startswith(LAYER)):
        continue
    if "/core/" in current or "/testing/" in current:
        continue
    line = int(m.group(1))
    try:
        bp = Counting("%s:%d" % (current, line), line)
    except Exception:
        continue
    for location in bp.locations:
        if location.address is not None and location.source:
            sal = gdb.find_pc_line(int(location.address))
            if sal.symtab is not None:
                symtabs.setdefault(os.path.realpath(sal.symtab.fullname()), sal.symtab)
    # Where the function's own line holds no code, gdb slides to a later line (a lambda in
    # its body, inlined in many places): those are not its calls; its entry address is.
    own = 0
    for location in bp.locations:
        if location.source and location.source[1] != line:
            location.enabled = False
        else:
            own += 1
    if not own:
        entries_at = set()
        for location in bp.locations:
            block = gdb.block_for_pc(int(location.address)) if location.address else None
            while block is not None:
                f = block.function
                if f is not None and f.line == line and not block.is_global:
                    if block.superblock is None or block.superblock.is_static or \
                            block.superblock.function is None:
                        # The function's entry, not its block's lowest address (a part
                        # split off as cold code may lie below the entry).
                        try:
                            entries_at.add(int(f.value().address))
                        except gdb.error:
                            entries_at.add(int(block.start))
                block = block.superblock
        bp.delete()
        for address in entries_at:
            try:
                Counting("*0x%x" % address, line, entry=True)
            except Exception:
                pass
        if not entries_at:
            # gdb slid past the whole function (its body starts with inlined code and its
            # first own line lies in another function): found by its symbol after the loop.
            missed.append((current, line))
            continue
    count += 1
for current, line in missed:
    path = os.path.realpath(current if os.path.isabs(current) else ROOT + current)
    symtab = symtabs.get(path)
    if symtab is None:
        continue
    addresses = set()
    for block in (symtab.global_block(), symtab.static_block()):
        for symbol in block:
            if symbol.is_function and symbol.line == line and symbol.symtab is not None and \
                    os.path.realpath(symbol.symtab.fullname()) == path:
                try:
                    addresses.add(int(symbol.value().address))
                except gdb.error:
                    pass
    for address in addresses:
        try:
            Counting("*0x%x" % address, line, entry=True)
        except Exception:
            pass
    count += bool(addresses)
    found_late += bool(addresses)
print("breakpoints", count, "of which found by symbol", found_late, flush=True)
Start("TForm1::DestinationClick", internal=True)
Tick("TForm1::Timer1Timer", internal=True)
gdb.execute("continue")
