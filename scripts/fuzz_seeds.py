"""Seeds the corpora of the fuzz targets from the tests: Corvel sources, the assembly blocks found in them and in
the assembler tests, and standard JSON requests, both those of the command-line tests and ones built around each
source. A seed's first byte, where the target reads one, cycles through the settings. Beside each corpus it writes a
dictionary, TARGET.dict, of the words the target's language is made of, read from the compiler's own tables."""

import json
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
corpus = pathlib.Path(sys.argv[2])
test = root / "test"

ASSEMBLY_BLOCK = re.compile(r"\bassembly\s*(\{)")
CASE_HEADER = re.compile(r"^==== (file|stdin)(?:: (.*?))? ====$")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
RAW_STRING = re.compile(r'R"\((.*?)\)"', re.S)


def sources():
    for folder in ("diagnostics", "execution", "unit", "cli"):
        for path in sorted((test / folder).rglob("*.cvl")):
            yield path.read_text(errors="replace").split("\n// ----\n")[0]
    for path in sorted((root / "examples").rglob("*.cvl")):
        yield path.read_text(errors="replace")
    for name, text in case_sections(".cvl"):
        yield text
    for path in sorted((test / "unit").rglob("*.cpp")):
        text = path.read_text(errors="replace")
        for literal in RAW_STRING.findall(text):
            if "contract " in literal or "library " in literal:
                yield literal
        for literal in STRING_LITERAL.findall(text):
            if "contract " in literal or "library " in literal:
                try:
                    yield json.loads('"' + literal + '"')
                except ValueError:
                    pass


def case_sections(suffix):
    """The file and standard-input sections of the command-line cases whose name ends in `suffix`."""
    for path in sorted((test / "cli").glob("*.case")):
        name, lines = None, []
        for line in path.read_text(errors="replace").splitlines() + ["==== end ===="]:
            if line.startswith("==== "):
                if name is not None and (name.endswith(suffix) or (suffix == "stdin" and name == "stdin")):
                    yield name, "\n".join(lines) + "\n"
                header = CASE_HEADER.match(line)
                name = None if not header else (header.group(2) or "stdin")
                lines = []
            else:
                lines.append(line)


def balanced(text, start):
    depth = 0
    for index in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[index], 0)
        if depth == 0:
            return text[start : index + 1]
    return None


def assembly_blocks():
    for text in sources():
        for match in ASSEMBLY_BLOCK.finditer(text):
            block = balanced(text, match.start(1))
            if block:
                yield block
    for suffix in (".asm", ".plix"):
        for name, text in case_sections(suffix):
            yield text
    for path in sorted((test / "unit").rglob("*.cpp")):
        if path.parent.name not in ("plix", "plixcodegen", "assemblystack"):
            continue
        text = path.read_text(errors="replace")
        for literal in RAW_STRING.findall(text):
            if literal.lstrip().startswith("{"):
                yield literal
        for literal in STRING_LITERAL.findall(text):
            if literal.lstrip().startswith("{"):
                try:
                    yield json.loads('"' + literal + '"')
                except ValueError:
                    pass


def requests():
    for name, text in case_sections("stdin"):
        if text.lstrip().startswith("{"):
            yield text
    revisions = [None, "marnwick", "pelvaRidge", "lornaFell", "quevarium", "draventhal"]
    for index, text in enumerate(sources()):
        settings = {"outputSelection": {"*": {"*": ["*"], "": ["ast", "legacyAST"]}}}
        if index % 2:
            settings["optimizer"] = {"enabled": True, "runs": [1, 200, 10000][index % 3]}
        if revisions[index % len(revisions)]:
            settings["orvixVersion"] = revisions[index % len(revisions)]
        if index % 5 == 0:
            settings["metadata"] = {"useLiteralContent": True}
        yield json.dumps({"language": "Corvel", "sources": {"a.cvl": {"content": text}}, "settings": settings})


def write(target, seeds, flagged):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    unique = dict.fromkeys(seeds)
    for index, seed in enumerate(unique):
        data = seed.encode()
        if flagged:
            data = bytes([(index * 37) % 256]) + data
        (folder / f"seed-{index:05d}").write_bytes(data)
    print(f"{target}: {len(unique)} seeds")


TOKEN_TEXT = re.compile(r'\{Token::\w+, "\w+", "((?:[^"\\]|\\.)+)"')
BUILTIN_NAME = re.compile(r'Builtin\{"(\w+)"')
INSTRUCTION_NAME = re.compile(r'Row\{Instruction::\w+, "(\w+)"')
JSON_KEY = re.compile(r'"([A-Za-z][A-Za-z0-9]*)"\s*:')


def language_words():
    """Keywords and operators of the token table, the built-in names and the pragma words."""
    words = TOKEN_TEXT.findall((root / "libsource" / "Token.cpp").read_text())
    words += BUILTIN_NAME.findall((root / "libcorvel" / "analysis" / "GlobalContext.cpp").read_text())
    words += ["pragma corvel ^0.4.0;", "pragma experimental ABIEncoderV2;", "pragma experimental SMTChecker;"]
    words += ["uint8", "int8", "bytes32", "uint256[]", "memory", "storage", "calldata", "length", "push"]
    return words + assembly_words()


def assembly_words():
    """The instructions by their assembly names, and the words of the assembly dialects."""
    names = INSTRUCTION_NAME.findall((root / "liborvixasm" / "Instruction.cpp").read_text())
    words = [name.lower() for name in names]
    words += ["let", "function", "switch", "case", "default", "for", "break", "continue", ":=", "->", ":u256"]
    return words + [f"{family}{number}" for family, top in (("push", 32), ("dup", 16), ("swap", 16)) for number in (1, top)]


def request_words():
    """The keys of the requests in the tests, and the names of outputs, settings and languages."""
    words = []
    for text in requests():
        words += JSON_KEY.findall(text)
    return words + ['"Corvel"', '"Assembly"', '"*"', "null", "true", "false", "{}", "[]"]


def write_dictionary(target, words):
    unique = sorted(dict.fromkeys(word for word in words if word))
    escaped = (json.dumps(word) for word in unique)
    (corpus / f"{target}.dict").write_text("".join(f"{word}\n" for word in escaped))


write("CorvelSourceFuzzer", sources(), True)
write("AssemblySourceFuzzer", assembly_blocks(), True)
write("StandardJsonFuzzer", requests(), False)
write_dictionary("CorvelSourceFuzzer", language_words())
write_dictionary("AssemblySourceFuzzer", assembly_words())
write_dictionary("StandardJsonFuzzer", request_words() + language_words())
