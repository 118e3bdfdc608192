#!/usr/bin/env python3
"""Compile-speed benchmark of corvelc.

    bench/bench.py PATH/TO/corvelc [--runs N] [--scale K] [--shape NAME ...] [--keep DIR]
    bench/bench.py PATH/TO/corvelc --families [--quick | --check] [--jobs J] [--family TEXT ...] [--mode MODE ...]
                                              [--table FILE] [--verbose] [--keep DIR]

Writes programs of several shapes, each at three sizes (n, 2n and 4n), compiles every one with several sets of
options and prints, for each, the least CPU time of N runs (user plus system, of the compiler alone), its peak
resident memory, the size of its output and their growth from n to 4n; a time that grows about 4-fold is linear.
--scale multiplies every n; --keep writes the generated programs to a folder instead of a temporary one.

With --families it compiles instead the families of families.py, one or more for every construct of the language,
at their three sizes in every output mode, J at a time, and flags those whose time or memory grows faster than
their output; it ends with the line "N families, M flagged" and exits with 1 when M is not 0.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import families

TIME = shutil.which("time", path="/usr/bin:/bin") or sys.exit("bench.py needs GNU time in /usr/bin")

# Each shape maps a size to the text of one source file.


def many_functions(n):
    """One contract with n pairs of an internal helper and a public function that loops over storage."""
    body = "".join(f"""
    function mix{f}(uint a, uint b) internal pure returns (uint) {{
        uint r = a * {7 + f} + b;
        if (r % 3 == 0) r = r / 3 + {f};
        else r = (r ^ a) & 0xffffff;
        return r;
    }}
    function step{f}(uint key, uint amount, uint32 rounds) public returns (uint) {{
        require(amount > 0 && rounds < {100 + f});
        Entry storage e = entries[key];
        for (uint32 i = 0; i < rounds; i++) {{
            e.total += mix{f}(amount, i);
            if (e.total > level) level = e.total - amount;
        }}
        e.count += rounds;
        history.push(e.total);
        emit Changed(key, e.total);
        return e.total + history.length;
    }}
""" for f in range(n))
    return f"""pragma corvel >=0.4.0;
contract Functions {{
    struct Entry {{ uint64 stamp; uint32 count; uint total; }}
    mapping(uint => Entry) entries;
    uint[] history;
    uint level;
    event Changed(uint key, uint total);
{body}}}
"""


def long_expressions(n):
    """Eight functions, each returning one condition of n comparisons joined by `&&` and `||`. The operands of an
    arithmetic operator are evaluated right to left, so a long left-leaning sum needs a stack slot a term; the
    short-circuit operators keep the stack flat however long the chain."""
    def comparison(i):
        return [f"a * {i + 3} + b > uint(c)", f"(b << {i % 200}) ^ a != {i}", f"uint8(a) + uint8(b) <= {i % 256}",
                f"int(c) - {i} < int(a % {i + 2})", f"(c == {i} ? a : b) | {i} >= b / {i + 1}"][i % 5]

    def condition(seed):
        return " ".join(("(" if i == 0 else ("&& (" if (i + seed) % 3 else "|| (")) + comparison(i + seed) + ")"
                        for i in range(n))

    body = "".join(f"""
    function e{k}(uint a, uint b, uint16 c) public pure returns (bool) {{
        return {condition(k)};
    }}
""" for k in range(8))
    return f"pragma corvel >=0.4.0;\ncontract Expressions {{{body}}}\n"


def many_contracts(n):
    """n small contracts, each inheriting from a shared base and calling its neighbour."""
    contracts = "".join(f"""
contract Unit{c} is Owned {{
    uint public total;
    mapping(identity => uint) public shares;
    event Moved(identity indexed to, uint amount);
    function give(identity to, uint amount) public onlyOwner returns (uint) {{
        require(shares[msg.sender] >= amount);
        shares[msg.sender] -= amount;
        shares[to] += amount;
        total += {c + 1};
        emit Moved(to, amount);
        return total;
    }}
    function ask(Unit{max(c - 1, 0)} other) public view returns (uint) {{ return other.total() + {c}; }}
}}
""" for c in range(n))
    return f"""pragma corvel >=0.4.0;
contract Owned {{
    identity owner;
    modifier onlyOwner {{ require(msg.sender == owner); _; }}
    constructor() public {{ owner = msg.sender; }}
}}
{contracts}"""


def storage_heavy(n):
    """One contract with n packed state variables, n packed structs in mappings and arrays, and functions that copy
    them between storage and memory."""
    widths = [8, 16, 32, 64, 128, 256]
    variables = "".join(f"    uint{widths[v % len(widths)]} v{v};\n" for v in range(n))
    structs = "".join(f"""    struct S{s} {{ uint8 a; int16 b; bytes3 c; bool d; uint{widths[s % len(widths)]} e; uint[] f; }}
    mapping(uint => S{s}) m{s};
    S{s}[] l{s};
""" for s in range(n))
    functions = "".join(f"""
    function touch{s}(uint key, uint8 x) public returns (uint) {{
        S{s} storage p = m{s}[key];
        p.a += x;
        p.b = int16(x) - {s};
        p.d = !p.d;
        p.f.push(p.e);
        v{s} = uint{widths[s % len(widths)]}(p.a + v{(s + 1) % n});
        S{s} memory copy = p;
        l{s}.push(copy);
        delete m{s}[key + 1];
        return copy.f.length + l{s}.length;
    }}
""" for s in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Storage {{\n{variables}{structs}{functions}}}\n"


def abi_v2_structs(n):
    """n functions of the version-2 coder taking and returning nested structs, dynamic arrays and strings."""
    functions = "".join(f"""
    function pass{f}(Outer o, uint[] xs, string s) public pure returns (Outer, uint, string) {{
        o.inner.a += uint8({f % 200});
        o.tags[0] = xs.length > 0 ? xs[0] : {f};
        return (o, xs.length + o.items.length, s);
    }}
    function make{f}(uint16 k) public pure returns (Inner[] memory out) {{
        out = new Inner[](k % 4 + 1);
        out[0] = Inner(uint8(k), int32(-{f}), "x");
    }}
""" for f in range(n))
    return f"""pragma corvel >=0.4.0;
pragma experimental ABIEncoderV2;
contract Coder {{
    struct Inner {{ uint8 a; int32 b; bytes c; }}
    struct Outer {{ Inner inner; uint[2] tags; Inner[] items; string name; }}
{functions}}}
"""


def doubled_modifiers(n):
    """One function under log2(n) modifiers that each run the rest twice, so its code holds n copies of a body of
    three storage writes to slots that are not constants."""
    modifiers = " m" * max(0, n.bit_length() - 1)
    return f"""pragma corvel >=0.4.0;
contract Modifiers {{
    modifier m() {{ _; _; }}
    function f(uint i) public{modifiers} {{
        assembly {{ sstore(i, 0) i := add(i, 1) sstore(i, 0) i := add(i, 1) sstore(i, 0) i := add(i, 1) }}
    }}
}}
"""


def storage_writes(n):
    """One function of n writes to constant storage slots."""
    writes = "".join(f"        s[{i}] = {i % 7 + 1};\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Writes {{\n    uint[{n}] s;\n    function f() public {{\n{writes}    }}\n}}\n"


def inline_array(n):
    """One function that builds an inline array of n elements in memory."""
    elements = ", ".join(["uint8(1)"] + ["1"] * (n - 1))
    return f"""pragma corvel >=0.4.0;
contract Inline {{
    function f() public pure returns (uint8) {{
        uint8[{n}] memory a = [{elements}];
        return a[1];
    }}
}}
"""


def branches(n):
    """One function of n `if` statements in a row."""
    ifs = "".join(f"        if (x == {i}) y += {i + 1};\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Branches {{\n    function f(uint x) public pure returns (uint y) {{\n{ifs}    }}\n}}\n"


def conditional_stores(n):
    """One function of n `if` statements in a row, each storing into a fixed-size array in storage: the index check
    in each body jumps forward to the store, which lies before the end of the `if`."""
    ifs = "".join(f"        if (x == {i}) s[{i % 100}] = x;\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Stores {{\n    uint[100] s;\n    function f(uint x) public {{\n{ifs}    }}\n}}\n"


def nested_structs(n):
    """A chain of n structs, each holding the one before, and a function that makes the outermost in memory."""
    structs = "".join(f"    struct S{i} {{ S{i - 1} a; }}\n" for i in range(1, n))
    return f"""pragma corvel >=0.4.0;
contract Nested {{
    struct S0 {{ uint a; }}
{structs}    function f() public pure {{ S{n - 1} memory s; s; }}
}}
"""


def public_functions(n):
    """One contract of n public functions that each return a constant."""
    functions = "".join(f"    function f{i}() public pure returns (uint) {{ return {i}; }}\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Publics {{\n{functions}}}\n"


def nested_inline_arrays(n):
    """An inline array nested n deep and indexed down to its one element again."""
    array = "[" * n + "1" + "]" * n
    return f"""pragma corvel >=0.4.0;
contract InlineNesting {{
    function f() public pure returns (uint8 x) {{
        x = {array}{"[0]" * n};
    }}
}}
"""


def coder_v2_nesting(n):
    """A chain of n structs, each holding the one before, passed through a function of the version-2 coder."""
    structs = "".join(f"    struct S{i} {{ S{i - 1} a; }}\n" for i in range(1, n))
    return f"""pragma corvel >=0.4.0;
pragma experimental ABIEncoderV2;
contract CoderNesting {{
    struct S0 {{ uint a; }}
{structs}    function f(S{n - 1} memory s) public pure returns (S{n - 1} memory) {{ return s; }}
}}
"""


def nested_pops(n):
    """Inline assembly that pushes n values and pops them again: the peephole step cancels one pair a pass."""
    body = " ".join(str(i % 7 + 1) for i in range(n)) + " " + " ".join(["pop"] * n)
    return f"""pragma corvel >=0.4.0;
contract NestedPops {{
    function f() public pure {{ assembly {{ {body} }} }}
}}
"""


def index_chain(n):
    """An array of n dimensions in storage, indexed down to one element."""
    return f"""pragma corvel >=0.4.0;
contract IndexChain {{
    uint{"[]" * n} s;
    function f() public view returns (uint) {{ return s{"[0]" * n}; }}
}}
"""


def struct_tree(n):
    """Structs that each hold two of the one before, with n words in the outermost (n rounded down to a power of
    two): its copies between storage and memory and its deletion are written out word by word, and the interface
    description names every word."""
    levels = max(1, n.bit_length() - 1)
    structs = "".join(f"    struct S{i} {{ S{i - 1} a; S{i - 1} b; }}\n" for i in range(1, levels + 1))
    top = f"S{levels}"
    return f"""pragma corvel >=0.4.0;
pragma experimental ABIEncoderV2;
contract StructTree {{
    struct S0 {{ uint a; }}
{structs}    {top} s;
    function f({top} memory x) public returns ({top} memory) {{ {top} memory m = s; s = m; delete s; return x; }}
}}
"""


def empty_contracts(n):
    """n empty contracts in one source."""
    return "pragma corvel >=0.4.0;\n" + "".join(f"contract E{c} {{}}\n" for c in range(n))


def one_line_sources(n):
    """n sources of one line, each an empty contract."""
    return {f"s{i}.cvl": f"contract S{i} {{}}\n" for i in range(n)}


def import_chain(n):
    """n sources, each importing the next and holding a contract; the metadata of the first lists every source."""
    def source(i):
        imported = f'import "c{i + 1}.cvl";\n' if i + 1 < n else ""
        return f"pragma corvel >=0.4.0;\n{imported}contract C{i} {{ function f() public pure returns (uint) {{ return {i}; }} }}\n"
    return {f"c{i}.cvl": source(i) for i in range(n)}


def long_decimal(n):
    """A decimal literal of n digits, folded to a small constant."""
    digits = "".join(str((i * 7 + 3) % 10) for i in range(n - 1))
    return f"""pragma corvel >=0.4.0;
contract Decimal {{
    function f() public pure returns (uint) {{ return 9{digits} % 1000003; }}
}}
"""


def long_hexadecimal(n):
    """A hexadecimal literal of n digits, folded to a small constant."""
    digits = "".join("0123456789abcdef"[(i * 7 + 3) % 16] for i in range(n - 1))
    return f"""pragma corvel >=0.4.0;
contract Hexadecimal {{
    function f() public pure returns (uint) {{ return 0xf{digits} % 1000003; }}
}}
"""


def overloads(n):
    """n overloads of one internal function, each taking a fixed-size array of its own length, each called once."""
    functions = "".join(f"    function f(uint[{k}] memory a) internal pure returns (uint) {{ return a[0] + {k}; }}\n"
                        for k in range(1, n + 1))
    calls = "".join(f"    function g{k}() public pure returns (uint) {{ uint[{k}] memory a; return f(a); }}\n"
                    for k in range(1, n + 1))
    return f"pragma corvel >=0.4.0;\ncontract Overloads {{\n{functions}{calls}}}\n"


def event_overloads(n):
    """n overloads of one event, each taking a fixed-size array of its own length, each emitted once."""
    events = "".join(f"    event E(uint[{k}] a);\n" for k in range(1, n + 1))
    emits = "".join(f"    function g{k}() public {{ uint[{k}] memory a; emit E(a); }}\n" for k in range(1, n + 1))
    return f"pragma corvel >=0.4.0;\ncontract Events {{\n{events}{emits}}}\n"


def inheritance_chain(n):
    """n contracts, each inheriting from the one before and adding a state variable."""
    return "pragma corvel >=0.4.0;\ncontract C0 { uint v0; }\n" + "".join(
        f"contract C{i} is C{i - 1} {{ uint v{i}; }}\n" for i in range(1, n))


def overriding_chain(n):
    """n contracts, each inheriting from the one before and overriding its public function."""
    def contract(i):
        base = f" is C{i - 1}" if i else ""
        return f"contract C{i}{base} {{ function f() public pure returns (uint) {{ return {i}; }} }}\n"
    return "pragma corvel >=0.4.0;\n" + "".join(contract(i) for i in range(n))


def dead_jump_chain(n, pops=False):
    """Inline assembly of n blocks `jump(l{i+1}) l{i}: sstore(i, 1)`: every other block is dead and jumps into the
    next dead one. With `pops`, each block pushes and pops its number instead, which the optimiser removes."""
    body = "{i} pop" if pops else "sstore({i}, 1)"
    blocks = " ".join(f"jump(l{i + 1}) l{i}: " + body.format(i=i) for i in range(n))
    return f"""pragma corvel >=0.4.0;
contract DeadJumps {{
    function f() public {{ assembly {{ {blocks} l{n}: }} }}
}}
"""


def dead_jump_pops(n):
    return dead_jump_chain(n, pops=True)


def dead_calls(n):
    """n internal functions, each returning and then, in dead code, calling the next; only the first is called."""
    functions = "".join(f"    function f{i}() internal pure returns (uint) {{ return {i}; f{i + 1}(); }}\n"
                        for i in range(n - 1))
    return f"""pragma corvel >=0.4.0;
contract DeadCalls {{
{functions}    function f{n - 1}() internal pure returns (uint) {{ return {n - 1}; }}
    function g() public pure returns (uint) {{ return f0(); }}
}}
"""


def call_chain(n):
    """A chain of n internal functions, each returning the one before called on its argument plus one."""
    functions = "".join(f"    function f{i}(uint x) internal pure returns (uint) {{ return f{i - 1}(x + 1); }}\n"
                        for i in range(1, n))
    return f"""pragma corvel >=0.4.0;
contract CallChain {{
    function f0(uint x) internal pure returns (uint) {{ return x; }}
{functions}    function g(uint x) public pure returns (uint) {{ return f{n - 1}(x); }}
}}
"""


def many_loops(n):
    """One function of n loops in a row, `while (x > i) x -= i + 1;`."""
    loops = "".join(f"        while (x > {i}) x -= {i + 1};\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\ncontract Loops {{\n    function f(uint x) public pure returns (uint) {{\n{loops}        return x;\n    }}\n}}\n"


def function_choice(n):
    """n internal functions, one of which n `if` statements put into one function-typed local, which is called."""
    helpers = "".join(f"    function h{i}(uint x) internal pure returns (uint) {{ return x + {i}; }}\n" for i in range(n))
    choices = "".join(f"        if (k == {i}) p = h{i};\n" for i in range(n))
    return f"""pragma corvel >=0.4.0;
contract Choice {{
{helpers}    function f(uint k, uint x) public pure returns (uint) {{
        function (uint) internal pure returns (uint) p = h0;
{choices}        return p(x);
    }}
}}
"""


def repeated_calls(n):
    """One internal helper called n times in one function."""
    calls = "".join(f"        x = h(x, {i});\n" for i in range(n))
    return f"""pragma corvel >=0.4.0;
contract Calls {{
    function h(uint x, uint i) internal pure returns (uint) {{ return x ^ i; }}
    function f(uint x) public pure returns (uint) {{
{calls}        return x;
    }}
}}
"""


def many_creations(n):
    """One function creating n distinct contracts."""
    contracts = "".join(f"contract K{i} {{ uint public v = {i}; }}\n" for i in range(n))
    creations = "".join(f"        new K{i}();\n" for i in range(n))
    return f"pragma corvel >=0.4.0;\n{contracts}contract Factory {{\n    function f() public {{\n{creations}    }}\n}}\n"


def repeated_using(n):
    """n copies of `using L for uint;` and n calls of the attached function."""
    usings = "    using L for uint;\n" * n
    calls = "".join(f"        x = x.f() + {i};\n" for i in range(n))
    return f"""pragma corvel >=0.4.0;
library L {{ function f(uint x) internal pure returns (uint) {{ return x + 1; }} }}
contract Using {{
{usings}    function g(uint x) public pure returns (uint) {{
{calls}        return x;
    }}
}}
"""


def wide_interface(n):
    """An interface function of n parameters."""
    parameters = ", ".join(f"uint p{i}" for i in range(n))
    return f"pragma corvel >=0.4.0;\ninterface Wide {{\n    function f({parameters}) external;\n}}\n"


def imports_not_allowed(n):
    """A source importing n others, with n allowed paths that match none of them (the folder of the sources given
    on the command line is allowed of itself)."""
    sources = {"main.cvl": "pragma corvel >=0.4.0;\n" + "".join(f'import "m{i}.cvl";\n' for i in range(n)) +
               "contract Main {}\n"}
    sources.update({f"m{i}.cvl": f"pragma corvel >=0.4.0;\ncontract M{i} {{}}\n" for i in range(n)})
    return sources, ["--allow-paths", ",".join(f"/nowhere/p{i}" for i in range(n))]


# name, generator, n at scale 1
SHAPES = [
    ("functions", many_functions, 100),
    ("expressions", long_expressions, 150),
    ("contracts", many_contracts, 50),
    ("storage", storage_heavy, 40),
    ("abiv2", abi_v2_structs, 40),
]

# Shapes whose gas estimates grew faster than the code: measured with GAS_MODES.
GAS_SHAPES = [
    ("modifiers", doubled_modifiers, 256),
    ("writes", storage_writes, 750),
    ("inline", inline_array, 500),
    ("branches", branches, 400),
    ("stores", conditional_stores, 200),
    ("nested", nested_structs, 500),
    ("publics", public_functions, 1000),
]

# Shapes that nest n deep: measured with DEPTH_MODES.
DEPTH_SHAPES = [
    ("inline-nesting", nested_inline_arrays, 127),
    ("coder-nesting", coder_v2_nesting, 100),
    ("index-chain", index_chain, 160),
    ("nested-pops", nested_pops, 2000),
    ("struct-tree", struct_tree, 256),
]

# Shapes of many contracts or sources, and of long literals: measured with SCALE_MODES. A generator that returns a
# mapping gives several sources, by name.
SCALE_SHAPES = [
    ("empty", empty_contracts, 1000),
    ("sources", one_line_sources, 1000),
    ("imports", import_chain, 250),
    ("decimal", long_decimal, 125000),
    ("hex", long_hexadecimal, 125000),
]

# Shapes of many declarations of one name and of long inheritance chains: measured with NAME_MODES.
NAME_SHAPES = [
    ("overloads", overloads, 250),
    ("events", event_overloads, 250),
    ("chain", inheritance_chain, 400),
    ("overriding", overriding_chain, 400),
]

COMBINED = "abi,asm,ast,bin,bin-runtime,devdoc,hashes,metadata,opcodes,srcmap,srcmap-runtime,userdoc"



class Standard:
    """A mode of the JSON interface: the sources go to --standard-json on standard input with these settings."""

    def __init__(self, selection, optimize=True):
        self.selection = selection
        self.optimize = optimize

    def input(self, paths, settings=None, urls=None):
        """The standard input; `settings` are added to those of the mode, and replace them where both name one. With
        `urls`, a map of names to lists of URLs, only those sources are given, by their URLs."""
        if urls is None:
            sources = {path.name: {"content": path.read_text()} for path in paths}
        else:
            sources = {name: {"urls": list(locations)} for name, locations in urls.items()}
        return json.dumps({
            "language": "Corvel",
            "sources": sources,
            "settings": {
                "optimizer": {"enabled": self.optimize, "runs": 200},
                "outputSelection": self.selection,
                **(settings or {}),
            },
        }).encode()


EVERY_OUTPUT = Standard({"*": {"*": ["*"], "": ["*"]}})
GAS_ESTIMATES = Standard({"*": {"*": ["orvix.gasEstimates"]}})

# name, the arguments before the files or the settings of the JSON interface
MODES = [
    ("--bin", ["--bin"]),
    ("--optimize --bin", ["--optimize", "--bin"]),
    ("--ast-json", ["--ast-json"]),
    ("--combined-json", ["--combined-json", COMBINED]),
    ("--standard-json", EVERY_OUTPUT),
]


# The same for GAS_SHAPES; standard JSON asks for the gas estimates alone.
GAS_MODES = [
    ("--gas", ["--gas"]),
    ("--ast", ["--ast"]),
    ("gasEstimates", GAS_ESTIMATES),
]


# The same for DEPTH_SHAPES.
DEPTH_MODES = [
    ("--bin", ["--bin"]),
    ("--optimize --bin", ["--optimize", "--bin"]),
    ("--ast-json", ["--ast-json"]),
    ("--ast-compact-json", ["--ast-compact-json"]),
]


# The same for NAME_SHAPES.
NAME_MODES = [
    ("--bin", ["--bin"]),
    ("--optimize --bin", ["--optimize", "--bin"]),
    ("--ast-json", ["--ast-json"]),
]


# The same for SCALE_SHAPES; standard JSON asks for every output but the gas estimates.
SCALE_MODES = [
    ("--bin", ["--bin"]),
    ("--combined-json", ["--combined-json", COMBINED]),
    ("--standard-json", Standard({"*": {"*": ["abi", "metadata", "orvix.assembly", "orvix.bytecode",
                                               "orvix.deployedBytecode"], "": ["ast"]}})),
]



# Shapes whose time or memory grew with the square or the cube of their length where their output grows with it or
# not at all, each with the modes it was slow in. A generator that returns a pair gives the sources and arguments
# for the command line; only the first source is named there, the others are read through its imports.
COST_SHAPES = [
    ("dead-jumps", dead_jump_chain, 200, [("--optimize --bin", ["--optimize", "--bin"])]),
    ("dead-jumps-unoptimised", dead_jump_chain, 1500, [("--bin", ["--bin"])]),
    ("dead-jump-pops", dead_jump_pops, 2000, [("--optimize --bin", ["--optimize", "--bin"])]),
    ("dead-calls", dead_calls, 16000, [("--bin", ["--bin"])]),
    ("call-chain", call_chain, 400, [("--gas", ["--gas"]), ("--optimize --gas", ["--optimize", "--gas"]),
                                     ("gasEstimates", Standard(GAS_ESTIMATES.selection, optimize=False))]),
    ("loops", many_loops, 3200, [("--gas", ["--gas"])]),
    ("function-choice", function_choice, 3200, [("--gas", ["--gas"])]),
    ("repeated-calls", repeated_calls, 1000, [("--ast", ["--ast"])]),
    ("creations", many_creations, 1600, [("--bin", ["--bin"])]),
    ("using", repeated_using, 4000, [("--bin", ["--bin"])]),
    ("wide-interface", wide_interface, 64000, [("--bin", ["--bin"])]),
    ("allowed-paths", imports_not_allowed, 500, [("--bin", ["--bin"])]),
]


Run = collections.namedtuple("Run", "seconds memory size diagnostics ok")
Run.__doc__ = "CPU seconds, peak MiB, bytes of output, diagnostics and success of one compilation."


def measure(corvelc, mode, paths, extra=(), named=None, settings=None, timeout=None, urls=None, json_extra=()):
    """The Run of one compilation: `extra` goes to the command line before the files, `settings` to the JSON
    interface, and the command line names the first `named` files (all when None). The JSON interface is given the
    sources by the URLs of `urls` where that is not None, and its command line takes `json_extra`. One stopped after
    `timeout` seconds has an infinite time and memory.

    A child forked from this script starts with the script's own resident set, so the peak is taken by GNU time,
    whose child starts small; its CPU time is counted with the compiler's and adds about half a millisecond."""
    with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as output, \
            tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as peak:
        if isinstance(mode, Standard):
            given.write(mode.input(paths, settings, urls))
            given.seek(0)
            command = [corvelc, "--standard-json", *json_extra]
        else:
            command = [corvelc, *mode, *extra, *(path.name for path in (paths if named is None else paths[:named]))]
        # In the sources' folder, so that imports name them as the standard input does; in a process group of its
        # own, so that a timeout stops the compiler with GNU time.
        try:
            child = subprocess.Popen([TIME, "-f", "%M", "-o", peak.name, *command], stdin=given, stdout=output,
                                     stderr=errors, cwd=paths[0].parent, start_new_session=True)
        except OSError as error:
            return Run(0.0, 0.0, 0, f"cannot run: {error}", False)
        stopped = []
        timer = threading.Timer(timeout or 0, lambda: stopped.append(os.killpg(child.pid, signal.SIGKILL)))
        if timeout:
            timer.start()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = status
        timer.cancel()
        if stopped:
            return Run(float("inf"), float("inf"), 0, f"stopped after {timeout} s", False)
        errors.seek(0)
        diagnostics = errors.read().decode(errors="replace")
        size = output.tell()
        if isinstance(mode, Standard):
            # The JSON interface reports errors in its output and still exits with 0.
            output.seek(0)
            text = output.read().decode(errors="replace")
            try:
                failures = [error["formattedMessage"] for error in json.loads(text).get("errors", [])
                            if error["severity"] == "error"]
            except RecursionError:
                # Too deep a tree for the reader of this script: the errors' severities are found in the text.
                failures = ["an error"] if re.search(r'"severity"\s*:\s*"error"', text) else []
            except ValueError:
                failures = ["unreadable output"]
            diagnostics += "".join(failures)
            status = status or len(failures)
        lines = peak.read().split()
        memory = int(lines[-1]) / 1024 if lines and lines[-1].isdigit() else float("nan")
        return Run(usage.ru_utime + usage.ru_stime, memory, size, diagnostics, not status)


def least(corvelc, mode, paths, runs, extra=(), named=None):
    """The time, memory and output of the run of least CPU time among `runs`; exits when a compilation fails."""
    samples = [measure(corvelc, mode, paths, extra, named) for _ in range(runs)]
    if not samples[0].ok:
        sys.exit(f"{' '.join(mode) if isinstance(mode, list) else '--standard-json'} failed on {paths[0]}:\n"
                 f"{samples[0].diagnostics[-2000:]}")
    return min(samples)[:3]


def write_sources(folder, name, size, texts):
    """Writes the sources of one program and gives their paths."""
    if isinstance(texts, str):
        texts = {f"{name}_{size}.cvl": texts}
    place = folder / f"{name}_{size}" if len(texts) > 1 else folder
    place.mkdir(parents=True, exist_ok=True)
    paths = [place / file for file in texts]
    for path, text in zip(paths, texts.values()):
        path.write_text(text)
    return paths, sum(text.count("\n") for text in texts.values())


def growth(figures):
    """The ratios from the first to the last of a row of figures."""
    return [large / small if small else float("nan") for small, large in zip(figures[0], figures[-1])]


def run_shapes(corvelc, options, folder):
    groups = [(SHAPES, MODES), (GAS_SHAPES, GAS_MODES), (DEPTH_SHAPES, DEPTH_MODES), (SCALE_SHAPES, SCALE_MODES),
              (NAME_SHAPES, NAME_MODES)]
    groups += [([(name, generate, base)], modes) for name, generate, base, modes in COST_SHAPES]
    for shapes, modes in groups:
        chosen = [shape for shape in shapes if not options.shape or shape[0] in options.shape]
        if not chosen:
            continue
        print(f"{'shape':22} {'n':>6} {'lines':>6}  " + "  ".join(f"{mode:>30}" for mode, _ in modes))
        print(f"{'':37}" + "  ".join(f"{'s':>10} {'MiB':>9} {'KiB out':>9}" for _ in modes))
        for name, generate, base in chosen:
            n = max(1, round(base * options.scale))
            rows = []
            for size in (n, 2 * n, 4 * n):
                texts, extra = generate(size), ()
                if isinstance(texts, tuple):
                    texts, extra = texts
                paths, lines = write_sources(folder, name, size, texts)
                named = 1 if extra else None
                figures = [least(corvelc, arguments, paths, options.runs, extra, named) for _, arguments in modes]
                rows.append(figures)
                print(f"{name:22} {size:6} {lines:6}  " +
                      "  ".join(f"{seconds:10.3f} {memory:9.1f} {out / 1024:9.1f}" for seconds, memory, out in figures))
            ratios = [growth([[figure[k] for figure in row] for row in rows]) for k in range(3)]
            print(f"{'':22} {'growth n to 4n':>13}  " + "  ".join(
                f"{time:10.2f} {memory:9.2f} {out:9.2f}" for time, memory, out in zip(*ratios)))


# The modes of every family.
FAMILY_MODES = [
    ("--bin", ["--bin"]),
    ("--optimize --bin", ["--optimize", "--bin"]),
    ("--asm", ["--asm"]),
    ("--ast", ["--ast"]),
    ("--ast-json", ["--ast-json"]),
    ("--gas", ["--gas"]),
    ("--optimize --gas", ["--optimize", "--gas"]),
    ("--abi", ["--abi"]),
    ("--metadata", ["--metadata"]),
    ("--userdoc --devdoc", ["--userdoc", "--devdoc"]),
    ("standard JSON", EVERY_OUTPUT),
]

# A family is flagged when its time or memory grows more than GROWTH-fold from the first size to the last while its
# output grows less than the time or memory by a margin of MARGIN; a time under FLOOR seconds at the last size is too
# short to tell. The error of a family past a depth limit must cost the same at every depth: it may grow at most
# LIMIT_GROWTH-fold.
GROWTH = 6
MARGIN = 1.5
FLOOR = 0.1
LIMIT_GROWTH = 2
# How many more times, at most, a flagged growth is measured at every size.
REMEASUREMENTS = 5


def family_programs(family, sizes, folder):
    """Writes the family's program at each size and gives, for each, its paths and the program."""
    programs = []
    for size in sizes:
        program = family.build(size)
        if not isinstance(program, families.Program):
            program = families.Program({"c.cvl": program} if isinstance(program, str) else program)
        paths, _ = write_sources(folder / f"{family.name}.{family.form}" / str(size), "c", size, program.sources)
        programs.append((paths, program))
    return programs


Flag = collections.namedtuple("Flag", "reason growth")
Flag.__doc__ = "Why a family is flagged in one mode, and whether for a growth (which a second measurement may undo)."


def natural(family, mode_name):
    """Why the family's growth in this mode is the construct's own, or None. A family past a depth limit whose nature
    is given is judged against the growth of its source instead."""
    if family.form == "limit":
        return None
    return family.nature if family.natural_in is None or mode_name in family.natural_in else None


def source_growth(programs):
    """How much the sources grow from the first size to the last."""
    lengths = [sum(len(text) for text in program.sources.values()) for _, program in programs]
    return lengths[-1] / lengths[0]


def verdict(family, mode_name, runs, programs):
    """The Flag of a family's runs at its sizes in one mode, or None."""
    if family.form == "limit":
        if any(run.ok or family.error not in run.diagnostics for run in runs):
            return Flag(f"does not end with \"{family.error}\"", False)
        if family.nature:
            limit, what = max(LIMIT_GROWTH, MARGIN * source_growth(programs)), "its source"
        else:
            limit, what = LIMIT_GROWTH, "the depth past the limit"
    else:
        failed = [run for run in runs if not run.ok]
        if failed:
            return Flag("fails: " + (failed[0].diagnostics.strip().splitlines() or ["no diagnostics"])[0][:200], False)
        output = runs[-1].size / runs[0].size if runs[0].size else float("inf")
        limit, what = max(GROWTH, MARGIN * output), "its output"
    first, last = runs[0], runs[-1]
    grown = []
    if last.seconds >= FLOOR and last.seconds / max(first.seconds, 1e-3) > limit:
        grown.append("time")
    if last.memory / first.memory > limit:
        grown.append("memory")
    if not grown or natural(family, mode_name):
        return None
    return Flag(f"{' and '.join(grown)} grow faster than {what}", True)


def describe(family, sizes, mode_name, runs, reason):
    def cells(values, form):
        return " ".join(form.format(value) for value in values)

    seconds, memory, output = ([run[k] for run in runs] for k in range(3))
    line = (f"{family.name + ' ' + family.form:42} {mode_name:18} n {cells(sizes, '{:>6}')}  s {cells(seconds, '{:7.3f}')}"
            f"  MiB {cells(memory, '{:5.0f}')}  KiB {cells([o / 1024 for o in output], '{:8.1f}')}")
    if len(runs) > 1:
        line += (f"  growth s {seconds[-1] / max(seconds[0], 1e-3):5.1f} MiB {memory[-1] / memory[0]:4.1f}"
                 f" out {output[-1] / output[0] if output[0] else float('inf'):5.1f}")
    nature = natural(family, mode_name)
    return line + (f"  FLAGGED: {reason}" if reason else f"  (by nature: {nature})" if nature else "")


def run_families(corvelc, options, folder):
    """Compiles every family at its three sizes in every mode and prints the flagged ones (all with --verbose)."""
    chosen = [family for family in families.FAMILIES
              if not options.family or any(pattern in family.name for pattern in options.family)]
    modes = [mode for mode in FAMILY_MODES if not options.mode or mode[0] in options.mode]
    scale = options.scale * (0.25 if options.quick else 1)
    timeout = 30 if options.quick else 120
    print(f"{len(chosen)} families, {len(modes)} modes, {options.jobs} compilations at a time", flush=True)
    start = time.monotonic()
    plans = []
    for family in chosen:
        n = family.n if family.form == "limit" else max(1, round(family.n * scale))
        sizes = ((n,) if family.form == "limit" else (2,)) if options.check else (n, 2 * n, 4 * n)
        plans.append((family, sizes, family_programs(family, sizes, folder)))

    def compile_least(paths, program, mode, runs):
        samples = [measure(corvelc, mode, paths, program.arguments, program.named, program.settings, timeout,
                           program.urls, program.json_arguments)
                   for _ in range(runs)]
        return min(samples, key=lambda run: run.seconds)

    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        rows = [[family, sizes, programs, name, mode,
                 [pool.submit(compile_least, paths, program, mode, options.runs) for paths, program in programs]]
                for family, sizes, programs in plans for name, mode in modes]
        for done, row in enumerate(rows, 1):
            row[5] = [job.result() for job in row[5]]
            if done % 100 == 0 or done == len(rows):
                print(f"{done} of {len(rows)} families and modes, {time.monotonic() - start:.0f} s", file=sys.stderr,
                      flush=True)
    # A flagged growth is measured again at every size, up to REMEASUREMENTS times and until it is no longer flagged,
    # before it is believed, one compilation at a time and the sizes in turn: the grid's own load, or a slow spell of
    # the machine during the runs of one size, is what most often makes a small first size look slow or a large last
    # one.
    for row in rows:
        for _ in range(REMEASUREMENTS):
            if not (verdict(row[0], row[3], row[5], row[2]) or Flag("", False)).growth:
                break
            row[5] = [min(run, compile_least(paths, program, row[4], 1), key=lambda run: run.seconds)
                      for run, (paths, program) in zip(row[5], row[2])]

    flagged = set()
    for family, sizes, programs, name, _, runs in rows:
        flag = verdict(family, name, runs, programs)
        if flag:
            flagged.add((family.name, family.form))
        if flag or options.verbose:
            print(describe(family, sizes, name, runs, flag and flag.reason), flush=True)
    if options.table:
        with open(options.table, "w") as table:
            table.write("family\tform\tmode\tn\tseconds\tMiB\tbytes\tok\n")
            for family, sizes, _, name, _, runs in rows:
                for size, run in zip(sizes, runs):
                    table.write(f"{family.name}\t{family.form}\t{name}\t{size}\t{run.seconds:.4f}\t{run.memory:.1f}"
                                f"\t{run.size}\t{int(run.ok)}\n")
    print(f"{time.monotonic() - start:.0f} s")
    print(f"{len(chosen)} families, {len(flagged)} flagged")
    return 1 if flagged else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvelc")
    parser.add_argument("--runs", type=int, help="compilations of each program, the least time counts "
                                                   "(default 3, with --families 1)")
    parser.add_argument("--scale", type=float, default=1.0)
    every = SHAPES + GAS_SHAPES + DEPTH_SHAPES + SCALE_SHAPES + NAME_SHAPES + [shape[:3] for shape in COST_SHAPES]
    parser.add_argument("--shape", action="append", choices=[name for name, _, _ in every])
    parser.add_argument("--keep", type=Path)
    parser.add_argument("--families", action="store_true", help="measure the families of every construct")
    parser.add_argument("--quick", action="store_true", help="the families at a quarter of their sizes")
    parser.add_argument("--check", action="store_true", help="compile each family once at a small size")
    parser.add_argument("--jobs", type=int, default=8, help="compilations run at a time with --families")
    parser.add_argument("--family", action="append", help="only the families whose name holds this text")
    parser.add_argument("--mode", action="append", choices=[name for name, _ in FAMILY_MODES])
    parser.add_argument("--table", type=Path, help="write every figure of the families to this file")
    parser.add_argument("--verbose", action="store_true", help="print every family in every mode")
    options = parser.parse_args()
    corvelc = os.path.abspath(options.corvelc)

    with tempfile.TemporaryDirectory() as temporary:
        folder = options.keep or Path(temporary)
        folder.mkdir(parents=True, exist_ok=True)
        if options.families:
            options.runs = options.runs or 1
            return run_families(corvelc, options, folder)
        options.runs = options.runs or 3
        run_shapes(corvelc, options, folder)
        return 0


if __name__ == "__main__":
    sys.exit(main())
