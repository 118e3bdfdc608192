"""Families of programs, one for each construct of the language, for `bench.py --families`.

A family writes a program at any size n in one of four forms:

- `repeat`: the construct n times side by side in one scope;
- `nest`: the construct nested n deep, below the parser's depth limits;
- `chain`: n of it, each referring to the one before (dead code after a `return` and blocks that jump into each
  other among them);
- `limit`: nested far past a depth limit at every size, so that it must fail with `error` at a cost that does not
  depend on the depth; where the nesting is a chain of definitions that are all read first, its `nature` says so, and
  the cost may grow with the source.

In a template, `$i` stands for the index of the copy (0 to n - 1), `$p` for the one before (0 for the first), `$q`
for the one after and `$n` for n itself.
"""
from collections import namedtuple

Family = namedtuple("Family", "name form n build nature error natural_in", defaults=(None, None, None))
Family.__doc__ = """A family: its name, form, the n at which 4n takes about a second in the slowest mode, the function
that writes the program of size n, why its growth is the construct's own (then it is not flagged; for the `limit`
form, why its cost follows its source), for the `limit` form the text of the error it must end with and, where that
growth is only some modes' own, the names of those modes."""

# The modes that estimate gas: their path search is the one the gas-estimate output is defined by.
GAS_MODES = ("--gas", "--optimize --gas", "standard JSON")
# The modes that run the optimiser's common-subexpression step.
OPTIMISED_MODES = ("--optimize --bin", "--optimize --gas", "standard JSON")
# Why n conditions in a row cost the square in the gas estimate. A path that is not queued walks on through every
# join below its fork without meeting the highest-gas record of the join, so the path of each fork is followed to
# the end of the function; the meter's bound on steps ends the growth at a few hundred conditions.
BRANCHES_PRICED = "the gas estimate follows the path of each of the n forks to the end: n^2 / 2 items until its step bound"
# Why a run of statements that folds to a constant costs the square under the optimiser. The eliminator would fold the
# whole straight run at once, but a chunk ends after 2,000 items, a bound of this compiler that keeps the recursion of
# its code generator and its comparisons of places bounded; each round folds one chunk into what the round before
# left, and every round looks at the whole list. Folding sooner would give other code for every run longer than a
# chunk.
FOLDED_BY_CHUNKS = ("the value is a constant from the first statement on, and each round of the optimiser folds one "
                    "more chunk of 2,000 items of the run: n / 400 rounds over the whole list")
FOLDED = dict(nature=FOLDED_BY_CHUNKS, natural_in=OPTIMISED_MODES)

Program = namedtuple("Program", "sources arguments settings named urls json_arguments",
                     defaults=((), None, None, None, ()))
Program.__doc__ = """The sources of one program, by name, with the arguments that the command line adds before the
files, the settings that the JSON interface adds, and how many of the sources the command line names (all when
None); the others are read through the imports. The JSON interface is given every source's content, or, where `urls`
maps names to lists of URLs, only those sources, by their URLs, and reads them and what they import through the
allowed paths that `json_arguments` add to its command line."""

PRAGMA = "pragma corvel >=0.4.0;\n"
DEPTH_ERROR = "Maximum recursion depth reached during parsing."
# Why a chain of definitions past its limit costs the reading of its source, so that its growth is held against the
# source's.
DEFINITIONS_READ = "every definition of the chain is read before the depth of their nesting is checked"
STRUCT_DEPTH_ERROR = "Struct definitions are nested too deeply."
CONSTANT_DEPTH_ERROR = "Cyclic constant definition (or maximum recursion depth exhausted)."
# A library's identity for `--libraries` and the JSON interface: 64 hexadecimal digits, all of them digits.
IDENTITY = "0x" + "12" * 32


def fill(template, i, n=0):
    return (template.replace("$i", str(i)).replace("$p", str(max(i - 1, 0))).replace("$q", str(i + 1))
            .replace("$n", str(n)))


def each(n, template, separator="\n        "):
    """The template written n times; a template may also be a function of the index."""
    return separator.join(template(i) if callable(template) else fill(template, i, n) for i in range(n))


def nested(n, opening, inner, closing):
    """n openings, the inner text, and n closings in the reverse order."""
    return "".join(fill(opening, i, n) for i in range(n)) + inner + "".join(
        fill(closing, i, n) for i in reversed(range(n)))


def function(statements, members="", before="", head="function f(uint x) public returns (uint y)"):
    """A contract whose one function holds the statements."""
    return f"{PRAGMA}{before}contract C {{\n{members}\n    {head} {{\n        {statements}\n    }}\n}}\n"


def allowed(n):
    """n allowed paths, none of which holds a source."""
    return ",".join(f"/x/{i}" for i in range(n))


def contract(members, before=""):
    return f"{PRAGMA}{before}contract C {{\n    {members}\n}}\n"


def assembly(code, members=""):
    """A function whose body is one inline-assembly block."""
    return function(f"assembly {{\n            {code}\n        }}", members)


def expression(template, head="function f(uint x) public returns (uint y)", members=""):
    """Three families of one binary operator: n statements `y = x OP c`, one expression nested n deep to the right,
    and n statements `x = x OP c`, each using the value the one before left. A left-leaning expression of variables
    needs a stack slot a term and cannot grow past the reach of the stack."""
    return (lambda n: function(each(n, f"y = {template.replace('#', '$q')};"), members, head=head),
            lambda n: function("y = " + nested(n, template.split("#")[0] + "(", "x", ")") + ";", members, head=head),
            lambda n: function(each(n, f"x = {template.replace('#', '$q')};") + "\n        y = x;", members, head=head))


BINARY = [("add", "x + #"), ("subtract", "x - #"), ("multiply", "x * #"), ("divide", "x / #"), ("remainder", "x % #"),
          ("power", "x ** #"), ("and", "x & #"), ("or", "x | #"), ("xor", "x ^ #"), ("shift-left", "x << #"),
          ("shift-right", "x >> #")]
COMPARISON = [("equal", "=="), ("not-equal", "!="), ("less", "<"), ("greater", ">"), ("less-equal", "<="),
              ("greater-equal", ">=")]
COMPOUND = ["=", "+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=", "<<=", ">>="]


def operator_families():
    families = []
    for name, template in BINARY:
        repeat, nest, chain = expression(template)
        folded = FOLDED if name == "remainder" else {}
        families += [Family(f"expression.{name}", "repeat", 1900, repeat),
                     Family(f"expression.{name}", "nest", 90, nest),
                     Family(f"expression.{name}", "chain", 1900, chain, **folded)]
    for name, operator in COMPARISON:
        head = "function f(uint x) public returns (bool y)"
        families += [
            Family(f"expression.{name}", "repeat", 1600,
                   lambda n, o=operator: function(each(n, f"y = x {o} $i;"), head=head)),
            Family(f"expression.{name}", "nest", 90,
                   lambda n, o=operator: function("y = " + nested(n, f"(x {o} $i) == (", "true", ")") + ";", head=head)),
        ]
    for operator in COMPOUND:
        folded = FOLDED if operator in ("/=", "%=") else {}
        families.append(Family(f"expression.assign{operator}", "chain", 2500,
                               lambda n, o=operator: function(each(n, f"y {o} $q;")), **folded))
    return families


# One family for each construct and form; `operator_families` adds those of the operators.
FAMILIES = [
    # Statements.
    Family("statement.expression", "repeat", 2700, lambda n: function(each(n, "y += $i;"))),
    Family("statement.block", "repeat", 1700, lambda n: function(each(n, "{ y += $i; }"))),
    Family("statement.block", "nest", 240, lambda n: function(nested(n, "{ y += $i; ", "", "}"))),
    Family("statement.if", "repeat", 350, lambda n: function(each(n, "if (x == $i) y += $q;")),
           nature=BRANCHES_PRICED, natural_in=GAS_MODES),
    Family("statement.if", "nest", 140, lambda n: function(nested(n, "if (x > $i) { y += $i; ", "", "}"))),
    Family("statement.if-else", "repeat", 730, lambda n: function(each(n, "if (x == $i) y += $q; else y -= $i;"))),
    Family("statement.else-if", "chain", 290, lambda n: function(each(n, "if (x == $i) y = $q; else", " ") + " y = 0;")),
    Family("statement.while", "repeat", 750, lambda n: function(each(n, "while (x > $i) x -= $q;"))),
    Family("statement.while", "nest", 120, lambda n: function(nested(n, "while (x > $i) { x -= 1; ", "", "}"))),
    Family("statement.do-while", "repeat", 530, lambda n: function(each(n, "do { x -= $q; } while (x > $i);"))),
    Family("statement.do-while", "nest", 150, lambda n: function(nested(n, "do { x -= 1; ", "", "} while (x > $i);"))),
    Family("statement.for", "repeat", 540, lambda n: function(each(n, "for (; x > $i; x--) y++;"))),
    Family("statement.for", "nest", 120, lambda n: function(nested(n, "for (; x > $i; x--) { y++; ", "", "}"))),
    Family("statement.break", "repeat", 1300,
           lambda n: function("while (x > 0) {\n            " + each(n, "if (x == $i) break;", "\n            ") +
                              "\n            x--;\n        }")),
    Family("statement.break", "nest", 150, lambda n: function(nested(n, "while (x > $i) { if (y == $i) break; ", "", "}"))),
    Family("statement.continue", "repeat", 910,
           lambda n: function("for (; x > 0; x--) {\n            " + each(n, "if (y == $i) continue;", "\n            ") +
                              "\n            y++;\n        }")),
    Family("statement.return", "repeat", 1100, lambda n: function(each(n, "if (x == $i) return $q;"))),
    Family("statement.return", "chain", 2800, lambda n: function("return x;\n        " + each(n, "y += $i;"))),
    Family("statement.dead-loops", "chain", 520,
           lambda n: function("return x;\n        " + each(n, "while (x > $i) x -= $q;"))),
    Family("statement.throw", "repeat", 1200, lambda n: function(each(n, "if (x == $i) throw;"))),
    Family("statement.emit", "repeat", 480, lambda n: function(each(n, "emit E(x, $i);"), "    event E(uint a, uint b);")),
    Family("statement.tuple", "repeat", 920, lambda n: function(each(n, "(y, x) = (x, y + $i);"))),
    Family("statement.tuple", "nest", 100, lambda n: function("y = " + nested(n, "(", "x", ")") + ";")),
    Family("statement.assembly", "repeat", 3400, lambda n: function(each(n, "assembly { y := add(y, $i) }"))),
    Family("statement.placeholder", "repeat", 8700,
           lambda n: function("y = x + 1;", f"    modifier m() {{ {each(n, '_;', ' ')} }}",
                              head="function f(uint x) public m returns (uint y)")),
    # The stack holds every local of a function from its start, so one function can declare only a few.
    Family("statement.declaration", "repeat", 210,
           lambda n: contract(each(n, "function f$i(uint x) public pure returns (uint) { uint a = x + $i; uint b = a * a; "
                                      "var c = b; (uint d, uint e) = (c, a); return d + e; }", "\n    "))),

    # Calls, members, indices, conversions, literals.
    Family("expression.internal-call", "repeat", 470,
           lambda n: function(each(n, "x = h(x, $i);") + "\n        y = x;",
                              "    function h(uint a, uint b) internal pure returns (uint) { return a ^ b; }")),
    Family("expression.internal-call", "nest", 100,
           lambda n: function("y = " + nested(n, "h(", "7", ", $i)") + ";",
                              "    function h(uint a, uint b) internal pure returns (uint) { return a ^ b; }"),
           nature="each call keeps the return addresses of the calls around it below its arguments, and the gas "
                  "figures of the tree join the n calls' states at h: each of the 2n joins makes a union of tags at "
                  "each of the n heights, n^2 / 2 unions of up to n tags, against a tree that prints n^2 characters",
           natural_in=("--ast",)),
    Family("expression.internal-call", "chain", 160,
           lambda n: contract(each(n, "function f$q(uint x) internal pure returns (uint) { return f$i(x + 1); }", "\n    ") +
                              "\n    function f0(uint x) internal pure returns (uint) { return x; }"
                              f"\n    function g(uint x) public pure returns (uint) {{ return f{n}(x); }}")),
    Family("expression.dead-call", "chain", 990,
           lambda n: contract(each(n, "function f$i() internal pure returns (uint) { return $i; f$q(); }", "\n    ") +
                              f"\n    function f{n}() internal pure returns (uint) {{ return 0; }}"
                              "\n    function g() public pure returns (uint) { return f0(); }")),
    Family("expression.external-call", "repeat", 230,
           lambda n: function(each(n, "y += this.g(x, $i);"),
                              "    function g(uint a, uint b) external pure returns (uint) { return a + b; }")),
    Family("expression.external-call", "nest", 60,
           lambda n: function("y = " + nested(n, "this.g(", "7", ", $i)") + ";",
                              "    function g(uint a, uint b) external pure returns (uint) { return a + b; }")),
    Family("expression.named-arguments", "repeat", 420,
           lambda n: function(each(n, "x = h({b: $i, a: x});") + "\n        y = x;",
                              "    function h(uint a, uint b) internal pure returns (uint) { return a ^ b; }")),
    Family("expression.function-value", "repeat", 420,
           lambda n: function("function (uint) internal pure returns (uint) p = h0;\n        " +
                              each(n, "if (x == $i) p = h$i;") + "\n        y = p(x);",
                              each(n, "function h$i(uint a) internal pure returns (uint) { return a + $i; }", "\n    "))),
    Family("expression.builtin-call", "repeat", 160,
           lambda n: function(each(n, "y ^= uint(keccak256(abi.encodePacked(x + $i)));"))),
    Family("expression.require", "repeat", 520, lambda n: function(each(n, 'require(x != $i, "no $i");'))),
    Family("expression.conditional", "repeat", 540, lambda n: function(each(n, "y = x > $i ? y + $i : y;"))),
    Family("expression.conditional", "nest", 100,
           lambda n: function("y = " + nested(n, "x == $i ? $i : (", "0", ")") + ";")),
    Family("expression.not", "nest", 450,
           lambda n: function("y = " + nested(n, "!", "(x > 1)", "") + " ? 1 : 0;")),
    Family("expression.bit-not", "nest", 450, lambda n: function("y = " + nested(n, "~", "x", "") + ";")),
    Family("expression.negate", "nest", 100,
           lambda n: function("y = uint(" + nested(n, "-(", "int(x)", ")") + ");")),
    Family("expression.increment", "repeat", 1700, lambda n: function(each(n, "y++; ++x;"))),
    Family("expression.delete", "repeat", 1700, lambda n: function(each(n, "delete y; y = $i;"))),
    Family("expression.and-or", "chain", 250,
           lambda n: function("y = " + each(n, "(x > $i)", " && ") + " || " + each(n, "(x == $i)", " || ") + " ? 1 : 0;"),
           nature=BRANCHES_PRICED, natural_in=GAS_MODES),
    Family("expression.and-or", "nest", 60,
           lambda n: function("y = " + nested(n, "x > $i && (x == $i || ", "true", ")") + " ? 1 : 0;")),
    Family("expression.member", "repeat", 1200,
           lambda n: function(each(n, "y += s.m$i;"), "    struct S { " + each(n, "uint m$i;", " ") + " }\n    S s;")),
    Family("expression.member", "chain", 250,
           lambda n: function("y = s" + ".a" * n + ".v;",
                              "    struct T0 { uint v; }\n    " + each(n, "struct T$q { T$i a; }", "\n    ") +
                              f"\n    T{n} s;")),
    Family("expression.builtin-member", "repeat", 760,
           lambda n: function(each(n, "y += uint(msg.sender) + block.number + msg.value;"))),
    Family("expression.index", "repeat", 970, lambda n: function(each(n, "y += a[$i % 100];"), "    uint[100] a;")),
    Family("expression.index", "nest", 100, lambda n: function("y = " + nested(n, "a[", "1", "]") + ";", "    uint[] a;")),
    Family("expression.mapping", "repeat", 220, lambda n: function(each(n, "m[x + $i] = y;"), "    mapping(uint => uint) m;"),
           nature="each store is compared with every slot known in its block, and the difference of two hashes is a new "
                  "expression that no rule folds: n^2 / 2 expressions", natural_in=OPTIMISED_MODES),
    Family("expression.mapping", "nest", 300,
           lambda n: function("y = m" + "[x]" * n + ";", "    " + nested(n, "mapping(uint => ", "uint", ")") + " m;")),
    Family("expression.conversion", "repeat", 930, lambda n: function(each(n, "y += uint(uint8(x + $i));"))),
    Family("expression.conversion", "nest", 45,
           lambda n: function("y = " + nested(n, "uint(uint8(", "x", "))") + ";")),
    Family("expression.new-array", "repeat", 500,
           lambda n: function(each(n, "y += new uint[](x + $i).length;"))),
    Family("expression.new-contract", "repeat", 110,
           lambda n: function(each(n, "y += uint(identity(new K$i()));"),
                              before=each(n, "contract K$i { uint public v = $i; }", "\n") + "\n")),
    Family("expression.new-contract", "chain", 13,
           lambda n: PRAGMA + "contract K0 { }\n" + each(n, "contract K$q { function make() public returns (K$i) { return new K$i(); } }", "\n") + "\n"),
    Family("expression.inline-array", "repeat", 130, lambda n: function(each(n, "y += [x, $i, 1][1];")),
           nature="the bound check of each statement folds, but its block alone comes out no shorter and is kept, so the "
                  "blocks join the one before one statement every two rounds of the optimiser, and each round analyses "
                  "the joined block anew: n^2 items until the joined blocks fill a chunk of 2,000 items, by 128 statements",
           natural_in=OPTIMISED_MODES),
    Family("expression.inline-array", "nest", 60, lambda n: function("y = " + "[" * n + "1" + "]" * n + "[0]" * n + ";")),
    Family("expression.this", "repeat", 750, lambda n: function(each(n, "y += uint(identity(this)) + $i;"))),
    Family("literal.decimal", "repeat", 3100, lambda n: function(each(n, "y += $i;"))),
    Family("literal.decimal-digits", "repeat", 94000,
           lambda n: function("y = 9" + "".join(str((i * 7 + 3) % 10) for i in range(n)) + " % 1000003;"),
           nature="reading n digits into a number, and in the JSON tree writing them back in the name of the literal's "
                  "type, costs what the number library's multiplication of n-digit numbers costs: n^1.6"),
    Family("literal.hexadecimal", "repeat", 3200, lambda n: function(each(n, "y ^= 0x$i$i;"))),
    Family("literal.fraction", "repeat", 1000, lambda n: function(each(n, "y += $i.5 * 2;"))),
    Family("literal.fraction", "chain", 250, lambda n: function("y = x * ((" + each(n, "$q.5 / 2", " + ") + ") * 4);")),
    Family("literal.constant-sum", "chain", 500, lambda n: function("y = x + (" + each(n, "$q", " + ") + ");")),
    Family("literal.exponent", "repeat", 1500, lambda n: function(each(n, lambda i: f"y += 2e{i % 70} % 1000;"))),
    Family("literal.unit", "repeat", 1400, lambda n: function(each(n, "y += $i days + $i quarn;"))),
    Family("literal.string", "repeat", 300, lambda n: function(each(n, 's = "text $i\\n";'), "    string s;")),
    Family("literal.string-length", "repeat", 540000,
           lambda n: function('s = "' + "ab" * (n // 2) + '";', "    string s;")),
    Family("literal.hex-string", "repeat", 300, lambda n: function(each(n, lambda i: f'b = hex"00ff{i:04x}";'), "    bytes b;")),
    Family("literal.bool", "repeat", 420, lambda n: function(each(n, "if (true != (x == $i)) y++;")),
           nature=BRANCHES_PRICED, natural_in=GAS_MODES),
    Family("literal.identity", "repeat", 340,
           lambda n: function(each(n, "if (msg.sender == identity($i)) y++;")),
           nature=BRANCHES_PRICED, natural_in=GAS_MODES),

    # Declarations.
    Family("declaration.state-variable", "repeat", 810, lambda n: contract(each(n, "uint v$i = $i;", "\n    "))),
    Family("declaration.state-variable", "chain", 720,
           lambda n: contract("uint v0 = 1;\n    " + each(n, "uint v$q = v$i + 1;", "\n    "))),
    Family("declaration.public-variable", "repeat", 840, lambda n: contract(each(n, "uint public v$i;", "\n    "))),
    Family("declaration.constant", "repeat", 1800,
           lambda n: function(each(n, "y += c$i;"), each(n, "    uint constant c$i = $i;", "\n"))),
    Family("declaration.constant", "chain", 250,
           lambda n: function(f"y = c{n};", "    uint constant c0 = 1;\n" + each(n, "    uint constant c$q = c$i + 1;", "\n"))),
    Family("declaration.function", "repeat", 550,
           lambda n: contract(each(n, "function f$i(uint x) public pure returns (uint) { return x + $i; }", "\n    "))),
    Family("declaration.internal-function", "repeat", 430,
           lambda n: contract(each(n, "function h$i(uint x) internal pure returns (uint) { return x * $q; }", "\n    ") +
                              "\n    function f(uint x) public pure returns (uint) {\n        " + each(n, "x = h$i(x);") +
                              "\n        return x;\n    }")),
    Family("declaration.overload", "repeat", 200,
           lambda n: contract(each(n, "function h(uint[$q] memory a) internal pure returns (uint) { return a[0]; }", "\n    ") +
                              "\n    " + each(n, "function g$i() public pure returns (uint) { uint[$q] memory a; return h(a); }", "\n    ")),
           nature="each of the n calls names h, and the name is resolved to the list of all n overloads, one list for "
                  "each reference: n^2 entries"),
    Family("declaration.modifier", "repeat", 450,
           lambda n: contract("uint s;\n    " + each(n, "modifier m$i(uint a) { s += a; _; }", "\n    ") + "\n    " +
                              each(n, "function f$i() public m$i($i) { s++; }", "\n    "))),
    Family("declaration.modifier", "chain", 250,
           lambda n: contract("uint s;\n    " + each(n, "modifier m$i() { s += $i; _; }", "\n    ") +
                              "\n    function f() public " + each(n, "m$i", " ") + " { s++; }")),
    Family("declaration.event", "repeat", 540,
           lambda n: contract(each(n, "event E$i(uint indexed a, uint b);", "\n    ") + "\n    function f(uint x) public {\n        " +
                              each(n, "emit E$i(x, $i);") + "\n    }")),
    Family("declaration.event-parameters", "repeat", 7500,
           lambda n: contract("event E(" + each(n, "uint p$i", ", ") + ");")),
    Family("declaration.function-parameters", "repeat", 5000,
           lambda n: PRAGMA + "interface I {\n    function f(" + each(n, "uint p$i", ", ") + ") external;\n}\n"),
    Family("declaration.struct", "repeat", 350,
           lambda n: contract(each(n, "struct S$i { uint a; uint b; }\n    S$i s$i;", "\n    ") +
                              "\n    function f(uint x) public {\n        " + each(n, "s$i = S$i(x, $i);") + "\n    }")),
    Family("declaration.struct-members", "repeat", 68,
           lambda n: contract("struct S { " + each(n, "uint m$i;", " ") + " }\n    S s;\n"
                              "    function f() public { S memory m = s; m.m0 = 1; s = m; delete s; }"),
           nature="the copies load, store and clear the n members in one block, and each store is compared with every "
                  "slot known in the block: the square of the block's length, until it fills a chunk of 2,000 items",
           natural_in=OPTIMISED_MODES),
    Family("declaration.struct", "chain", 200,
           lambda n: contract("struct S0 { uint a; }\n    " + each(n, "struct S$q { S$i a; uint b; }", "\n    ") +
                              f"\n    S{n} s;\n    function f() public {{ S{n} memory m = s; s = m; }}")),
    Family("declaration.enum", "repeat", 540,
           lambda n: contract(each(n, "enum E$i { A$i, B$i }", "\n    ") + "\n    function f(uint x) public pure returns (uint y) {\n        " +
                              each(n, "y += uint(E$i(x % 2));") + "\n    }")),
    Family("declaration.enum-values", "repeat", 18000,
           lambda n: contract("enum E { " + each(n, "V$i", ", ") + " }\n    function f(uint8 x) public pure returns (E) { return E(x); }")),
    Family("declaration.contract", "repeat", 180,
           lambda n: PRAGMA + each(n, "contract C$i { uint v; function f(uint x) public returns (uint) { v += x; return v + $i; } }", "\n") + "\n"),
    Family("declaration.contract", "chain", 31,
           lambda n: PRAGMA + "contract C0 { function f() public pure returns (uint) { return 0; } }\n" +
           each(n, "contract C$q is C$i { function f() public pure returns (uint) { return super.f() + $q; } }", "\n") + "\n",
           nature="the code of each contract holds the f of every base, reached through super: n^2 / 2 functions in all, "
                  "generated in every mode"),
    Family("declaration.constructor", "chain", 100,
           lambda n: PRAGMA + "contract C0 { uint public v; constructor(uint a) public { v = a; } }\n" +
           each(n, "contract C$q is C$i { constructor(uint a) C$i(a + 1) public { } }", "\n") + "\n",
           nature="the creation code of each contract runs the constructor of every base: n^2 / 2 in all"),
    Family("declaration.fallback", "repeat", 500,
           lambda n: PRAGMA + each(n, "contract C$i { uint public s; function() external payable { s += msg.value + $i; } }",
                                   "\n") + "\n"),
    Family("declaration.bases", "repeat", 350,
           lambda n: PRAGMA + each(n, "contract B$i { uint v$i; }", "\n") + "\ncontract C is " + each(n, "B$i", ", ") + " { }\n"),
    Family("declaration.interface", "repeat", 320,
           lambda n: PRAGMA + each(n, "interface I$i { function f(uint a) external returns (uint); }", "\n") +
           "\ncontract C {\n    function g(identity t, uint x) public returns (uint y) {\n        " +
           each(n, "y += I$i(t).f(x);") + "\n    }\n}\n"),
    Family("declaration.interface-functions", "repeat", 2200,
           lambda n: PRAGMA + "interface I {\n    " + each(n, "function f$i(uint a) external returns (uint);", "\n    ") + "\n}\n"),
    Family("declaration.library", "repeat", 230,
           lambda n: PRAGMA + each(n, "library L$i { function f(uint a) internal pure returns (uint) { return a + $i; } }", "\n") +
           "\ncontract C {\n    function g(uint x) public pure returns (uint) {\n        " + each(n, "x = L$i.f(x);") +
           "\n        return x;\n    }\n}\n"),
    Family("declaration.public-library", "repeat", 300,
           lambda n: PRAGMA + each(n, "library L$i { function f(uint a) public pure returns (uint) { return a + $i; } }", "\n") +
           "\ncontract C {\n    function g(uint x) public pure returns (uint) {\n        " + each(n, "x = L$i.f(x);") +
           "\n        return x;\n    }\n}\n"),
    Family("declaration.library", "chain", 200,
           lambda n: PRAGMA + "library L0 { function f(uint a) internal pure returns (uint) { return a; } }\n" +
           each(n, "library L$q { function f(uint a) internal pure returns (uint) { return L$i.f(a) + 1; } }", "\n") +
           f"\ncontract C {{ function g(uint x) public pure returns (uint) {{ return L{n}.f(x); }} }}\n"),
    Family("declaration.using", "repeat", 440,
           lambda n: PRAGMA + "library L { function f(uint x) internal pure returns (uint) { return x + 1; } }\n"
           "contract C {\n    " + each(n, "using L for uint;", "\n    ") + "\n    function g(uint x) public pure returns (uint) {\n        " +
           each(n, "x = x.f() + $i;") + "\n        return x;\n    }\n}\n"),
    Family("declaration.using-libraries", "repeat", 240,
           lambda n: PRAGMA + each(n, "library L$i { function f$i(uint x) internal pure returns (uint) { return x + $i; } }", "\n") +
           "\ncontract C {\n    " + each(n, "using L$i for uint;", "\n    ") +
           "\n    function g(uint x) public pure returns (uint) {\n        " + each(n, "x = x.f$i();") + "\n        return x;\n    }\n}\n"),
    Family("declaration.function-type", "repeat", 240,
           lambda n: contract(each(n, "function (uint) external returns (uint) v$i;", "\n    ") +
                              "\n    function f(function (uint) external returns (uint) g) public {\n        " +
                              each(n, "v$i = g;") + "\n    }")),
    Family("declaration.doc-comment", "repeat", 300,
           lambda n: contract(each(n, "/// @notice Adds $i.\n    /// @dev Returns x + $i.\n    /// @param x a number\n"
                                      "    /// @return the sum\n    function f$i(uint x) public pure returns (uint) { return x + $i; }", "\n    "),
                              "/// @title Many\n/// @author someone\n")),
    Family("declaration.doc-comment-lines", "repeat", 37000,
           lambda n: contract("/**\n" + each(n, "     * @dev line $i of the description", "\n") +
                              "\n     */\n    function f() public pure returns (uint) { return 1; }")),
    Family("declaration.pragma", "repeat", 5000,
           lambda n: each(n, lambda i: f"pragma corvel >=0.4.{i % 20} <0.5.0;", "\n") + "\ncontract C { }\n"),
    Family("declaration.import", "repeat", 530,
           lambda n: Program({"main.cvl": PRAGMA + each(n, 'import "m$i.cvl";', "\n") + "\ncontract Main { }\n",
                              **{f"m{i}.cvl": f"{PRAGMA}contract M{i} {{ }}\n" for i in range(n)}}, named=1)),
    Family("declaration.import", "chain", 120,
           lambda n: Program({f"m{i}.cvl": PRAGMA + (f'import "m{i + 1}.cvl";\n' if i + 1 < n else "") +
                              f"contract M{i} {{ function f() public pure returns (uint) {{ return {i}; }} }}\n"
                              for i in range(n)}, named=1),
           nature="the metadata of each contract lists and hashes every source after its own, and each source sees "
                  "every name of those: n^2 / 2 in all"),
    Family("declaration.import-aliases", "repeat", 560,
           lambda n: Program({"main.cvl": PRAGMA + "import {" + each(n, "M$i as A$i", ", ") + '} from "m.cvl";\n'
                              "import \"m.cvl\" as Whole;\nimport * as Every from \"m.cvl\";\ncontract Main { }\n",
                              "m.cvl": PRAGMA + each(n, "contract M$i { }", "\n") + "\n"}, named=1)),

    # Inline assembly.
    Family("assembly.block", "repeat", 6500, lambda n: assembly(each(n, "{ y := add(y, $i) }", " "))),
    Family("assembly.block", "nest", 220, lambda n: assembly(nested(n, "{ y := add(y, $i) ", "", "}"))),
    Family("assembly.let", "repeat", 2100, lambda n: assembly(each(n, "{ let v := add(x, $i) y := add(y, v) }", " "))),
    Family("assembly.let", "chain", 6500,
           lambda n: assembly("let v0 := x " + each(n, "let v$q := add(v$i, 1)", " ") + f" sstore(0, v{n})")),
    Family("assembly.assignment", "chain", 6800, lambda n: assembly(each(n, "x := mul(x, $q)", " ") + " y := x")),
    Family("assembly.expression", "nest", 240, lambda n: assembly("y := " + nested(n, "add(x, ", "x", ")"))),
    Family("assembly.instructions", "repeat", 6600, lambda n: assembly(each(n, "y $i add =: y", " "))),
    Family("assembly.literal", "repeat", 3900, lambda n: assembly(each(n, 'y := xor(y, $i) y := xor(y, "t$i")', " "))),
    Family("assembly.function", "repeat", 560,
           lambda n: assembly(each(n, "function g$i(a) -> b { b := add(a, $i) }", " ") + " " + each(n, "y := g$i(y)", " "))),
    Family("assembly.function", "chain", 1500,
           lambda n: assembly("function g0(a) -> b { b := a } " + each(n, "function g$q(a) -> b { b := g$i(add(a, 1)) }", " ") +
                              f" y := g{n}(x)")),
    Family("assembly.function", "nest", 150,
           lambda n: assembly(nested(n, "function g$i(a$i) -> b$i { ", "", "b$i := add(a$i, $i) } ") + "y := g0(x)")),
    Family("assembly.labels", "chain", 690, lambda n: assembly(each(n, "jump(l$i) l$i: sstore($i, 1)", " "))),
    Family("assembly.dead-jumps", "chain", 690, lambda n: assembly(each(n, "jump(l$q) l$i: sstore($i, 1)", " ") + f" l{n}:")),
    Family("assembly.dead-jump-pops", "chain", 3000, lambda n: assembly(each(n, "jump(l$q) l$i: $i pop", " ") + f" l{n}:")),
    Family("assembly.backward-jumps", "chain", 1500,
           lambda n: assembly(f"jump(l{n - 1}) " + each(n, "l$i: sstore($i, 1) jump(l$p)", " ").replace("jump(l0)", "jump(end)", 1) +
                              " end:")),
    Family("assembly.switch", "repeat", 820, lambda n: assembly(each(n, "switch x case $i { y := $q } default { y := add(y, 1) }", " "))),
    Family("assembly.switch-cases", "repeat", 1800,
           lambda n: assembly("switch x " + each(n, "case $i { y := $q }", " ") + " default { y := 0 }")),
    Family("assembly.switch", "nest", 120,
           lambda n: assembly(nested(n, "switch calldatasize() case $i { sstore($i, 1) } default { ", "", "}"))),
    Family("assembly.for", "repeat", 1000, lambda n: assembly(each(n, "for { } lt(y, $i) { y := add(y, 1) } { }", " "))),
    Family("assembly.for", "nest", 210,
           lambda n: assembly(nested(n, "for { } lt(x, $i) { x := add(x, 1) } { ", "y := add(y, 1) ", "}"))),
    Family("assembly.if", "repeat", 680, lambda n: assembly(each(n, "if eq(x, $i) { y := $q }", " ")),
           nature=BRANCHES_PRICED, natural_in=GAS_MODES),
    Family("assembly.if", "nest", 250, lambda n: assembly(nested(n, "if gt(x, $i) { y := add(y, 1) ", "", "}"))),
    Family("assembly.variable-access", "repeat", 5100,
           lambda n: assembly(each(n, "sstore(s_slot, add(sload(s_slot), $i))", " "), "    uint s;")),

    # Lists on the command line and in the JSON interface.
    Family("option.sources", "repeat", 250,
           lambda n: Program({f"s{i}.cvl": f"{PRAGMA}contract S{i} {{ function f() public pure returns (uint) {{ return {i}; }} }}\n"
                              for i in range(n)})),
    Family("option.remappings", "repeat", 12600,
           lambda n: Program({"main.cvl": PRAGMA + 'import "r0/m.cvl";\ncontract Main { }\n',
                              "m.cvl": PRAGMA + "contract M { }\n"},
                             [f"r{i}/=" for i in range(n)], {"remappings": [f"r{i}/=" for i in range(n)]}, named=1)),
    Family("option.remapped-imports", "repeat", 150,
           lambda n: Program({"main.cvl": PRAGMA + each(n, 'import "r$i/m$i.cvl";', "\n") + "\ncontract Main { }\n",
                              **{f"m{i}.cvl": f"{PRAGMA}contract M{i} {{ }}\n" for i in range(n)}},
                             [f"r{i}/=" for i in range(n)], {"remappings": [f"r{i}/=" for i in range(n)]}, named=1),
           nature="the metadata of each of the n contracts lists every remapping, and every mode makes it"),
    Family("option.libraries", "repeat", 97,
           lambda n: Program({"main.cvl": PRAGMA + each(n, "library L$i { function f(uint a) public pure returns (uint) { return a + $i; } }", "\n") +
                              "\ncontract C {\n    function g(uint x) public pure returns (uint) {\n        " +
                              each(n, "x = L$i.f(x);") + "\n        return x;\n    }\n}\n"},
                             ["--libraries", ",".join(f"L{i}:{IDENTITY}" for i in range(n))],
                             {"libraries": {"main.cvl": {f"L{i}": IDENTITY for i in range(n)}}}),
           nature="the metadata of each of the n + 1 contracts lists every library given, used or not, and every mode "
                  "makes it"),
    # One argument of a command holds at most 128 KiB on Linux: 10,000 paths fill more than half of it, so these two
    # cannot be scaled much further.
    Family("option.allow-paths", "repeat", 2500,
           lambda n: Program({"main.cvl": PRAGMA + 'import "m.cvl";\ncontract Main { }\n', "m.cvl": PRAGMA + "contract M { }\n"},
                             ["--allow-paths", allowed(n)], named=1, urls={"main.cvl": ["main.cvl"]},
                             json_arguments=["--allow-paths", allowed(n) + ",."])),
    Family("option.allow-paths-imports", "repeat", 500,
           lambda n: Program({"main.cvl": PRAGMA + each(n, 'import "m$i.cvl";', "\n") + "\ncontract Main { }\n",
                              **{f"m{i}.cvl": f"{PRAGMA}contract M{i} {{ }}\n" for i in range(n)}},
                             ["--allow-paths", allowed(n)], named=1, urls={"main.cvl": ["main.cvl"]},
                             json_arguments=["--allow-paths", allowed(n) + ",."])),
    # Each URL but the last names no file; the JSON interface tries them in turn and warns of each one that fails.
    Family("option.urls", "repeat", 8000,
           lambda n: Program({"main.cvl": PRAGMA + "contract Main { }\n"}, named=1,
                             urls={"main.cvl": [f"missing{i}.cvl" for i in range(n)] + ["main.cvl"]},
                             json_arguments=["--allow-paths", "."])),
    Family("option.output-selection", "repeat", 300,
           lambda n: Program({"main.cvl": PRAGMA + each(n, "contract C$i { function f() public pure returns (uint) { return $i; } }", "\n") + "\n"},
                             settings={"outputSelection": {"main.cvl": {
                                 **{f"C{i}": ["abi", "orvix.bytecode", "orvix.gasEstimates", "metadata"] for i in range(n)},
                                 "": ["ast"]}}})),

    # Past the depth limits: the error must cost the same however deep the source goes on.
    Family("limit.parentheses", "limit", 3000, lambda n: function("y = " + "(" * n + "x" + ")" * n + ";"), error=DEPTH_ERROR),
    Family("limit.blocks", "limit", 3000, lambda n: function("{" * n + "}" * n), error=DEPTH_ERROR),
    Family("limit.else-if", "limit", 3000, lambda n: function(each(n, "if (x == $i) y = $q; else", " ") + " y = 0;"),
           error=DEPTH_ERROR),
    Family("limit.not", "limit", 6000, lambda n: function("y = " + "!" * n + "(x > 1) ? 1 : 0;"), error=DEPTH_ERROR),
    Family("limit.calls", "limit", 3000,
           lambda n: function("y = " + "h(" * n + "x" + ")" * n + ";",
                              "    function h(uint a) internal pure returns (uint) { return a; }"), error=DEPTH_ERROR),
    Family("limit.mapping-types", "limit", 3000,
           lambda n: contract(nested(n, "mapping(uint => ", "uint", ")") + " m;"), error=DEPTH_ERROR),
    Family("limit.assembly-blocks", "limit", 3000, lambda n: assembly("{" * n + "}" * n), error=DEPTH_ERROR),
    Family("limit.assembly-expression", "limit", 3000, lambda n: assembly("y := " + "add(x, " * n + "x" + ")" * n),
           error=DEPTH_ERROR),
    Family("limit.operator-chain", "limit", 3000, lambda n: function("y = " + " + ".join(["x"] * n) + ";"),
           error=DEPTH_ERROR),
    Family("limit.struct-nesting", "limit", 1500,
           lambda n: contract("struct S0 { uint a; }\n    " + each(n, "struct S$q { S$i a; }", "\n    ") +
                              f"\n    S{n} s;"), nature=DEFINITIONS_READ, error=STRUCT_DEPTH_ERROR),
    Family("limit.constants", "limit", 1500,
           lambda n: contract("uint constant c0 = 1;\n    " + each(n, "uint constant c$q = c$i + 1;", "\n    ") +
                              f"\n    uint public v = c{n};"), nature=DEFINITIONS_READ, error=CONSTANT_DEPTH_ERROR),
] + operator_families()
