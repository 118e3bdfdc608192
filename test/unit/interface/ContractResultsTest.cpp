/*
 * Checks what a finished compilation hands out for each contract: creation and runtime code,
 * metadata, names, ABI and link references. Results are looked up by "source:contract" or by the
 * contract name alone. Settings such as remappings, libraries and optimiser runs are given before
 * compiling, because they are written into the metadata, whose hash in turn ends the runtime code.
 * Several tests therefore compare exact bytes or exact JSON text, where one changed character
 * matters.
 */
#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/Version.h>

#include <libcorvel/ast/AST.h>

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>
#include <libcore/HivelHash.h>
#include <libcore/JSON.h>
#include <libcore/Keccak256.h>

#include <json/json.h>

#include <test/unit/ExceptionComments.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

using dev::test::commentOf;

namespace
{

// It becomes part of the source text, so a test that hashes a source or expects its literal
// content has to include it.
string const c_pragma = "pragma corvel >=0.0;\n";

/// Compiles the sources (each given the version pragma) and expects success.
void compileAll(CompilerStack& _compiler, vector<pair<string, string>> const& _sources)
{
    for (auto const& [name, text] : _sources)
        _compiler.addSource(name, c_pragma + text);
    // An ASSERT needs a function returning void and leaves just this helper; the calling test goes
    // on after a failure.
    ASSERT_TRUE(_compiler.compile());
}

bytes bytesOf(string const& _text)
{
    return bytes(_text.begin(), _text.end());
}

bool endsWith(bytes const& _code, bytes const& _tail)
{
    // The size is compared first, since otherwise the start of the comparison would lie before the
    // beginning of a shorter code.
    return _code.size() >= _tail.size() && equal(_tail.begin(), _tail.end(), _code.end() - ptrdiff_t(_tail.size()));
}

// A parse failure is recorded as a test failure, but the function still returns whatever the value
// holds, so the caller carries on.
Json::Value parsed(string const& _text)
{
    Json::Value json;
    EXPECT_TRUE(jsonParseStrict(_text, json)) << _text;
    return json;
}

} // namespace

TEST(ContractResults, RuntimeCodeEndsInTheHashOfItsMetadata)
{
    struct Case
    {
        string pragma;
        bool experimental;
    };
    for (Case const& c :
         {Case{"", false}, Case{"pragma experimental SMTChecker;\n", false}, Case{"pragma experimental ABIEncoderV2;\n", true}})
    {
        CompilerStack compiler;
        compileAll(compiler, {{"a.cvl", c.pragma + "contract C { function f() public pure returns (uint) { return 7; } }"}});
        // Hashes the exact metadata text handed out, so the text must not be reformatted between
        // code generation and this call.
        h256 const hash = hivelHash(compiler.metadata("C"));
        // a1/a2: a map of one or two pairs; 65 "hvlr0": a 5-byte text; 58 20: a 32-byte byte string.
        bytes tail{c.experimental ? uint8_t(0xa2) : uint8_t(0xa1), 0x65};
        tail += bytesOf("hvlr0");
        tail += bytes{0x58, 0x20};
        tail += hash.asBytes();
        if (c.experimental)
        {
            // Follows the same scheme as 65 above: 6c announces a text of 12 bytes, the length of
            // "experimental".
            tail += bytes{0x6c};
            tail += bytesOf("experimental");
            tail += bytes{0xf5};
        }
        // The last two bytes give the length of the map before them, high byte first, not counting
        // themselves. One pair takes 1 + 1 + 5 + 2 + 32 = 41 bytes, which is 0x29; the second adds
        // 1 + 12 + 1 = 14, giving 55 or 0x37. With the two length bytes the tails are 43 and 57
        // bytes long.
        tail += c.experimental ? bytes{0x00, 0x37} : bytes{0x00, 0x29};
        EXPECT_EQ(tail.size(), c.experimental ? 57u : 43u);
        EXPECT_TRUE(endsWith(compiler.runtimeObject("C").bytecode, tail)) << c.pragma;
        // The creation code carries the runtime code, tail included.
        bytes const& creation = compiler.object("C").bytecode;
        EXPECT_NE(search(creation.begin(), creation.end(), tail.begin(), tail.end()), creation.end()) << c.pragma;
    }
}

TEST(ContractResults, MetadataOfOneContractWithDefaultSettings)
{
    string const source = c_pragma + "contract Token {}";
    CompilerStack compiler;
    compiler.addSource("a.cvl", source);
    ASSERT_TRUE(compiler.compile());
    string const expected = "{\"compiler\":{\"version\":\"" + VersionStringStrict +
                            "\"},\"language\":\"Corvel\",\"output\":{\"abi\":[],\"devdoc\":{\"methods\":{}},"
                            "\"userdoc\":{\"methods\":{}}},\"settings\":{\"compilationTarget\":{\"a.cvl\":\"Token\"},"
                            "\"libraries\":{},\"optimizer\":{\"enabled\":false,\"runs\":200},\"orvixVersion\":"
                            "\"quevarium\",\"remappings\":[]},\"sources\":{\"a.cvl\":{\"keccak256\":\"0x" +
                            toHex(keccak256(source).asBytes()) + "\",\"urls\":[\"hvlr://" + toHex(hivelHash(source).asBytes()) +
                            "\"]}},\"version\":1}";
    EXPECT_EQ(compiler.metadata("a.cvl:Token"), expected);
}

TEST(ContractResults, MetadataSettingsAndSources)
{
    h256 const identity(bytes(32, 0xab));
    // Builds a new compiler on each call, so equal results cannot come from state kept between
    // runs. The metadata and the hex code are returned in one string, split later at the first
    // "|", which therefore must not occur in the metadata.
    auto const compileWith = [&](bool _literal, unsigned _runs)
    {
        CompilerStack compiler(
            [](string const& _path) {
                // The flag is true for x/lib.cvl alone, which is what b/lib.cvl becomes under the
                // remapping b=x.
                return ReadCallback::Result{_path == "x/lib.cvl", c_pragma + "library Lib {}"};
            });
        // Given out of order and with a duplicate on purpose: the metadata is expected to list
        // them sorted, once each, and with the empty context written as a leading colon.
        compiler.setRemappings({"b=x", "a=y", "a=y"});
        compiler.useMetadataLiteralSources(_literal);
        compiler.addSource("main.cvl", c_pragma + "import \"b/lib.cvl\"; contract Main {}");
        compiler.addSource("other.cvl", c_pragma + "contract Other {}");
        // No source refers to this library, yet it has to appear among the libraries of the
        // metadata.
        compiler.setLibraries({{"Unused", identity}});
        compiler.setOptimiserSettings(true, _runs);
        EXPECT_TRUE(compiler.compile());
        return compiler.metadata("Main") + "|" + toHex(compiler.runtimeObject("Main").bytecode);
    };

    string const hashed = compileWith(false, 200);
    Json::Value const meta = parsed(hashed.substr(0, hashed.find('|')));
    EXPECT_EQ(jsonCompactPrint(meta["settings"]["remappings"]), "[\":a=y\",\":b=x\"]");
    string digits;
    for (int i = 0; i < 32; ++i)
        digits += "ab";
    EXPECT_EQ(jsonCompactPrint(meta["settings"]["libraries"]), "{\"Unused\":\"0x" + digits + "\"}");
    EXPECT_EQ(jsonCompactPrint(meta["settings"]["optimizer"]), "{\"enabled\":true,\"runs\":200}");
    // Lists the contract's own source and what it imports. other.cvl was compiled in the same run
    // but is not part of Main.
    EXPECT_EQ(meta["sources"].getMemberNames(), (vector<string>{"main.cvl", "x/lib.cvl"}));
    EXPECT_TRUE(meta["sources"]["x/lib.cvl"].isMember("urls"));
    EXPECT_FALSE(meta["sources"]["x/lib.cvl"].isMember("content"));

    string const literal = compileWith(true, 200);
    Json::Value const literalMeta = parsed(literal.substr(0, literal.find('|')));
    EXPECT_EQ(literalMeta["sources"]["x/lib.cvl"]["content"].asString(), c_pragma + "library Lib {}");
    EXPECT_FALSE(literalMeta["sources"]["x/lib.cvl"].isMember("urls"));

    // The same inputs give the same bytes; the runs alone change the metadata and so the code's tail.
    EXPECT_EQ(compileWith(false, 200), hashed);
    string const otherRuns = compileWith(false, 201);
    // Cutting at the separator compares the bytecodes alone; the metadata differs anyway, by its
    // runs value.
    EXPECT_NE(otherRuns.substr(otherRuns.find('|')), hashed.substr(hashed.find('|')));
}

TEST(ContractResults, MetadataSettingsOfEachContractAndCompilation)
{
    CompilerStack compiler;
    compileAll(compiler, {{"a.cvl", "contract A {} contract B {}"}});
    // Cuts out the settings member as text. This relies on sources being the key right after
    // settings; the comma between them is not part of the result.
    auto const settingsOf = [&](string const& _name)
    {
        string const meta = compiler.metadata(_name);
        // Called for its check that the text is valid JSON; the returned value is not needed.
        parsed(meta);
        size_t const begin = meta.find("\"settings\":");
        size_t const end = meta.find(",\"sources\":");
        EXPECT_TRUE(begin != string::npos && end != string::npos && begin < end) << meta;
        return meta.substr(begin, end - begin);
    };
    // The part both contracts share, from the libraries to the brace closing the settings. In
    // front of it stands the compilation target, which differs between A and B.
    string const defaults =
        "\"libraries\":{},\"optimizer\":{\"enabled\":false,\"runs\":200},\"orvixVersion\":\"quevarium\",\"remappings\":[]}";
    EXPECT_EQ(settingsOf("A"), "\"settings\":{\"compilationTarget\":{\"a.cvl\":\"A\"}," + defaults);
    EXPECT_EQ(settingsOf("B"), "\"settings\":{\"compilationTarget\":{\"a.cvl\":\"B\"}," + defaults);

    // A later compilation of the same sources writes the settings it was given.
    compiler.reset(true);
    compiler.setRemappings({"r=s"});
    compiler.setLibraries({{"L", h256(bytes(32, 0x01))}});
    compiler.setOptimiserSettings(true, 7);
    ASSERT_TRUE(compiler.compile());
    string identity;
    for (int i = 0; i < 32; ++i)
        identity += "01";
    EXPECT_EQ(settingsOf("B"), "\"settings\":{\"compilationTarget\":{\"a.cvl\":\"B\"},\"libraries\":{\"L\":\"0x" + identity +
                                   "\"},\"optimizer\":{\"enabled\":true,\"runs\":7},\"orvixVersion\":\"quevarium\","
                                   "\"remappings\":[\":r=s\"]}");
}

TEST(ContractResults, LookupAndNames)
{
    CompilerStack compiler;
    // Token exists in two sources, one source name contains a colon itself, and z.cvl has no
    // contract at all.
    for (auto const& [name, text] : vector<pair<string, string>>{{"a.cvl", "contract Token {} contract A2 {}"},
                                                                 {"b.cvl", "contract Token { function f() public {} }"},
                                                                 {"dir/c.cvl", "contract Vault {}"},
                                                                 {"lib:x.cvl", "contract L {}"},
                                                                 {"z.cvl", ""}})
        compiler.addSource(name, c_pragma + text);
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.contractNames(); }), "Parsing was not successful.");
    ASSERT_TRUE(compiler.parseAndAnalyze());

    EXPECT_EQ(compiler.contractNames(),
              (vector<string>{"a.cvl:A2", "a.cvl:Token", "b.cvl:Token", "dir/c.cvl:Vault", "lib:x.cvl:L"}));
    // z.cvl sorts last but has no contract, so the last name comes from the source before it.
    EXPECT_EQ(compiler.lastContractName(), "lib:x.cvl:L");
    // A contract name that occurs once is used as it is, like Vault. Token occurs twice, so the
    // source name is put in front, with the characters unfit for a file name turned into
    // underscores.
    EXPECT_EQ(compiler.filesystemFriendlyName("a.cvl:Token"), "a_cvl_Token");
    EXPECT_EQ(compiler.filesystemFriendlyName("b.cvl:Token"), "b_cvl_Token");
    EXPECT_EQ(compiler.filesystemFriendlyName("dir/c.cvl:Vault"), "Vault");
    // After analysis the ABI is already available, while the bytecode is still empty and the three
    // accessors below throw. The plain name finds the Token of a.cvl, whose ABI is empty; the one
    // in b.cvl has f().
    EXPECT_EQ(compiler.contractABI("Token"), Json::Value(Json::arrayValue));
    // Compares addresses: a second request returns the same stored object and does not build a new
    // one.
    EXPECT_EQ(&compiler.contractABI("b.cvl:Token"), &compiler.contractABI("b.cvl:Token"));
    EXPECT_EQ(compiler.object("Token").bytecode, bytes());
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.contractDefinition("Token"); }), "Compilation was not successful.");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.methodIdentifiers("Token"); }), "Compilation was not successful.");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.metadata("Token"); }), "Compilation was not successful.");

    ASSERT_TRUE(compiler.compile());
    EXPECT_EQ(compiler.contractDefinition("Token").sourceUnitName(), "a.cvl");
    EXPECT_EQ(jsonCompactPrint(compiler.methodIdentifiers("b.cvl:Token")), "{\"f()\":\"26121ff0\"}");
    EXPECT_EQ(jsonCompactPrint(compiler.methodIdentifiers("Token")), "{}");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.object("x.cvl:Missing"); }), "Contract \"x.cvl:Missing\" not found.");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.object("L"); }), "Contract \"L\" not found.");
    EXPECT_FALSE(compiler.object("lib:x.cvl:L").bytecode.empty());
    EXPECT_EQ(compiler.positionFromSourceLocation(SourceLocation(0, 6, make_shared<string>("a.cvl"))), make_tuple(1, 1, 1, 7));

    CompilerStack empty;
    empty.addSource("e.cvl", c_pragma);
    // Sources without contracts still compile; it is the lookups that throw, with a message of
    // their own instead of "not found".
    ASSERT_TRUE(empty.compile());
    EXPECT_EQ(commentOf<CompilerError>([&] { empty.lastContractName(); }), "No compiled contracts found.");
    EXPECT_EQ(commentOf<CompilerError>([&] { empty.object("C"); }), "No compiled contracts found.");
}

TEST(ContractResults, WhichContractsAreCompiled)
{
    CompilerStack compiler;
    compiler.setRequestedContractNames({"A"});
    compileAll(compiler, {{"a.cvl", "contract Abstract { function f() public; }"
                                    "contract Internal { constructor() internal {} }"
                                    "library Lib { function f() public pure {} }"
                                    "contract B {}"
                                    "contract A { function f() public { new B(); } }"
                                    "contract Unrequested {}"}});
    // The names are known, so nothing throws: a contract that was not compiled gives empty code,
    // empty text and a null pointer for its assembly items, which a caller has to test before use.
    for (string const name : {"Abstract", "Internal", "Unrequested"})
    {
        EXPECT_TRUE(compiler.object(name).bytecode.empty()) << name;
        EXPECT_EQ(compiler.assemblyItems(name), nullptr) << name;
        EXPECT_EQ(compiler.assemblyString(name, {}), "") << name;
        EXPECT_EQ(compiler.metadata(name), "") << name;
    }
    // B is compiled because A creates it, though only A was asked for.
    EXPECT_FALSE(compiler.object("B").bytecode.empty());
    EXPECT_FALSE(compiler.runtimeObject("A").bytecode.empty());
    EXPECT_FALSE(compiler.cloneObject("A").bytecode.empty());
    EXPECT_NE(compiler.assemblyItems("A"), nullptr);

    // No names are requested here, and Lib is compiled. Unlike contract A above, a library gets no
    // clone code.
    CompilerStack library;
    compileAll(library, {{"l.cvl", "library Lib { function f() public pure {} }"}});
    EXPECT_FALSE(library.object("Lib").bytecode.empty());
    EXPECT_TRUE(library.cloneObject("Lib").bytecode.empty());
}

TEST(ContractResults, CreationsFoundOnlyWhileGeneratingCode)
{
    // Base is abstract and never compiled, so M is no dependency of anything compiled before D needs it.
    CompilerStack borrowed;
    borrowed.setRequestedContractNames({"D"});
    // D inherits f and with it the creation of M, though its own text never mentions M. M was not
    // requested, so its code has to be produced once D turns out to need it.
    compileAll(borrowed, {{"a.cvl", "contract Base { function h() public; function f() public { new M(); } }"
                                    "contract D is Base { function h() public {} }"
                                    "contract M {}"}});
    EXPECT_FALSE(borrowed.object("D").bytecode.empty());
    EXPECT_FALSE(borrowed.object("M").bytecode.empty());

    CompilerStack circular;
    // The internal function make becomes part of D's own code, so D would have to contain its own
    // creation code. The cycle runs through the library and ends in an exception from compile, not
    // in a false result.
    circular.addSource("a.cvl", c_pragma + "library L { function make() internal returns (D) { return new D(); } }"
                                           "contract D { function f() public { L.make(); } }");
    EXPECT_EQ(commentOf<CompilerError>([&] { circular.compile(); }),
              "Circular reference for contract creation (cannot create instance of derived or same contract).");
}

TEST(ContractResults, CodeGenerationFailureIsNoSuccess)
{
    CompilerStack compiler;
    compiler.setRequestedContractNames({"Good"});
    // Bad is analysed but not generated, as it was not requested, so this run succeeds. Its
    // assembly takes three values and puts three back, which leaves the stack height unchanged,
    // and the failure shows up when code is generated.
    compileAll(compiler, {{"a.cvl", "contract Good {}"
                                    "contract Bad { function f() public { assembly { pop pop pop 1 1 1 } } }"}});
    EXPECT_FALSE(compiler.metadata("Good").empty());
    // Compiling again throws in Bad; what the first run left must not pass for a finished compilation.
    compiler.setRequestedContractNames({"Bad"});
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.compile(); }), "Stack underflow.");
    // The metadata of Good exists from the first run, but the failed second run has withdrawn the
    // compiled state that the accessor asks for. contractNames needs less and still answers.
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.metadata("Good"); }), "Compilation was not successful.");
    EXPECT_EQ(compiler.contractNames(), (vector<string>{"a.cvl:Bad", "a.cvl:Good"}));
}

TEST(ContractResults, LinkingWritesKnownIdentities)
{
    h256 const identity(bytes(32, 0x11));
    CompilerStack compiler;
    compiler.addSource("a.cvl", c_pragma + "library L { function f() public pure returns (uint) { return 1; } }"
                                           "library N { function f() public pure returns (uint) { return 2; } }"
                                           "contract C { function g() public pure returns (uint) { return L.f() + N.f(); } }");
    // Given under the plain name L, while the references in the code carry the source name as
    // well.
    compiler.setLibraries({{"L", identity}});
    ASSERT_TRUE(compiler.compile());
    zol::LinkerObject const& object = compiler.runtimeObject("C");
    // The reference named a.cvl:L is linked by the plain name; N stays a reference.
    ASSERT_EQ(object.linkReferences.size(), 1u);
    EXPECT_EQ(object.linkReferences.begin()->second, "a.cvl:N");
    bytes const& code = object.bytecode;
    bytes const written = identity.asBytes();
    // The identity is searched for in the whole code, so the test does not depend on where the
    // call to L is placed.
    EXPECT_NE(search(code.begin(), code.end(), written.begin(), written.end()), code.end());
}

} // namespace dev::corvel::test
