// What deployed code carries and how its library calls reach their library: the tail that binds the runtime code
// to its metadata, decoded byte by byte, and linked calls run on the test machine.

#include <libcorvel/interface/CompilerStack.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <test/machine/Machine.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace std;

namespace dev::corvel::test
{
namespace
{

string const c_pragma = "pragma corvel >=0.0;\n";

/// The content hash of a text of up to 128 leaves, written out from its definition rather than taken from the
/// library: each node hashes the 8-byte little-endian count of the bytes it covers, then its content, which is
/// the text itself for a leaf of at most 4096 bytes and the leaves' hashes for the root above them.
h256 contentHash(string const& _text)
{
    auto const node = [](uint64_t _covered, bytes const& _content)
    {
        bytes data;
        for (unsigned i = 0; i < 8; ++i)
            data.push_back(uint8_t(_covered >> (8 * i)));
        return keccak256(data + _content);
    };
    if (_text.size() <= 4096)
        return node(_text.size(), asBytes(_text));
    EXPECT_LE(_text.size(), 128u * 4096u);
    bytes leaves;
    for (size_t start = 0; start < _text.size(); start += 4096)
        leaves += node(min<size_t>(4096, _text.size() - start), asBytes(_text.substr(start, 4096))).asBytes();
    return node(_text.size(), leaves);
}

/// The tail at the end of the code, decoded: its length stands in the last two bytes (big-endian), and the bytes
/// before them are one CBOR map whose keys are texts and whose values are byte strings (shown as hex) or true.
/// Nothing when the bytes are not such a map or the map does not fill the length exactly.
optional<map<string, string>> decodeTail(bytes const& _code)
{
    if (_code.size() < 2)
        return nullopt;
    size_t const length = size_t(_code[_code.size() - 2]) << 8 | _code[_code.size() - 1];
    if (length + 2 > _code.size())
        return nullopt;
    size_t position = _code.size() - 2 - length;
    size_t const end = _code.size() - 2;
    // The major type is in the top three bits; a count below 24 is in the low five, 24 announces one count byte.
    auto const header = [&](unsigned _majorType) -> optional<size_t>
    {
        if (position >= end || _code[position] >> 5 != _majorType)
            return nullopt;
        size_t count = _code[position++] & 0x1f;
        if (count == 24)
        {
            if (position >= end)
                return nullopt;
            count = _code[position++];
        }
        else if (count > 24)
            return nullopt;
        return count;
    };
    auto const content = [&](size_t _count) -> optional<bytes>
    {
        if (end - position < _count)
            return nullopt;
        bytes taken(_code.begin() + ptrdiff_t(position), _code.begin() + ptrdiff_t(position + _count));
        position += _count;
        return taken;
    };

    optional<size_t> const pairs = header(5);
    if (!pairs)
        return nullopt;
    map<string, string> decoded;
    for (size_t i = 0; i < *pairs; ++i)
    {
        optional<size_t> const keyLength = header(3);
        optional<bytes> const key = keyLength ? content(*keyLength) : nullopt;
        if (!key || position >= end)
            return nullopt;
        string& value = decoded[asString(*key)];
        if (_code[position] == 0xf5)
        {
            ++position;
            value = "true";
        }
        else if (optional<size_t> const valueLength = header(2))
        {
            optional<bytes> const data = content(*valueLength);
            if (!data)
                return nullopt;
            value = toHex(*data);
        }
        else
            return nullopt;
    }
    if (position != end)
        return nullopt;
    return decoded;
}

/// The ABI encoding of a call with one word argument.
bytes callData(string const& _signature, u256 const& _argument)
{
    h256 const hash = keccak256(_signature);
    return bytes(hash.data(), hash.data() + 4) + toBigEndian(_argument);
}

string const c_libraryAndCaller = c_pragma + "library L { function twiceAndOne(uint x) public pure returns (uint) "
                                             "{ return 2 * x + 1; } }\n"
                                             "contract C { function g(uint x) public pure returns (uint) "
                                             "{ return L.twiceAndOne(x) + 100; } }";

/// Deploys the library and moves the code its creation returned to `_identity` (a deployment cannot choose its
/// identity), then deploys the caller from `_creationCode` and calls g(20) on it.
dev::test::CallResult callThroughLibrary(CompilerStack const& _compiler, bytes const& _creationCode, h256 const& _identity)
{
    dev::test::Machine machine;
    dev::test::DeployResult const library = machine.deploy(_compiler.object("a.cvl:L").bytecode);
    EXPECT_TRUE(library.identity.has_value());
    machine.account(u256(_identity)).code = library.output;
    dev::test::DeployResult const caller = machine.deploy(_creationCode);
    EXPECT_TRUE(caller.identity.has_value());
    if (!caller.identity)
        return {};
    return machine.call(*caller.identity, callData("g(uint256)", 20));
}

h256 const c_chosenIdentity("0x0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20");

} // namespace

TEST(DeployedCode, RuntimeTailHoldsTheHashOfTheMetadata)
{
    struct Case
    {
        string description;
        string source;
        bool literalSources;
        map<string, string> extraEntries;
    };
    // The long comment makes the literal-source metadata span two leaves of the content hash.
    string const longComment = "// " + string(5000, 'x') + "\n";
    for (Case const& c : {
             Case{"no experimental feature", "contract C { function f() public {} }", false, {}},
             Case{"analysis-only feature", "pragma experimental SMTChecker;\ncontract C {}", false, {}},
             Case{"code-changing feature", "pragma experimental ABIEncoderV2;\ncontract C {}", false, {{"experimental", "true"}}},
             Case{"metadata of two leaves", longComment + "contract C {}", true, {}},
         })
    {
        CompilerStack compiler;
        compiler.useMetadataLiteralSources(c.literalSources);
        compiler.addSource("a.cvl", c_pragma + c.source);
        ASSERT_TRUE(compiler.compile()) << c.description;
        string const& metadata = compiler.metadata("a.cvl:C");
        EXPECT_EQ(metadata.size() > 4096, c.literalSources) << c.description;

        map<string, string> expected = c.extraEntries;
        expected["hvlr0"] = toHex(contentHash(metadata).asBytes());
        optional<map<string, string>> const tail = decodeTail(compiler.runtimeObject("a.cvl:C").bytecode);
        ASSERT_TRUE(tail.has_value()) << c.description;
        EXPECT_EQ(*tail, expected) << c.description;
    }
}

TEST(DeployedCode, TailDecoderRefusesWhatIsNoTail)
{
    // The decoder itself must see a wrong length or a stray byte, or the test above could pass on any code.
    bytes const good = fromHex("a16568766c72305803aabbcc000c");
    ASSERT_TRUE(decodeTail(good).has_value());
    EXPECT_EQ(*decodeTail(good), (map<string, string>{{"hvlr0", "aabbcc"}}));
    for (string const bad : {"a16568766c72305803aabbcc000d", "00a16568766c72305803aabbcc000d", "a16568766c72305803aabb000b",
                             "a26568766c72305803aabbcc000c"})
        EXPECT_FALSE(decodeTail(fromHex(bad)).has_value()) << bad;
}

TEST(DeployedCode, LinkedLibraryCallsRunOnTheMachine)
{
    // 2 * 20 + 1 + 100, as a 32-byte word.
    bytes const expected = toBigEndian(u256(141));

    CompilerStack linked;
    linked.addSource("a.cvl", c_libraryAndCaller);
    linked.setLibraries({{"a.cvl:L", c_chosenIdentity}});
    ASSERT_TRUE(linked.compile());
    ASSERT_TRUE(linked.object("a.cvl:C").linkReferences.empty());
    dev::test::CallResult const result = callThroughLibrary(linked, linked.object("a.cvl:C").bytecode, c_chosenIdentity);
    EXPECT_TRUE(result.success());
    EXPECT_EQ(result.output, expected);

    // Linking a hexadecimal object by text: each placeholder, "__", the name padded with "_" to 36 characters,
    // "__" and 24 zeros, becomes the identity's 64 digits.
    CompilerStack unlinked;
    unlinked.addSource("a.cvl", c_libraryAndCaller);
    ASSERT_TRUE(unlinked.compile());
    string hex = unlinked.object("a.cvl:C").toHex();
    string const placeholder = "__a.cvl:L" + string(29, '_') + "__" + string(24, '0');
    ASSERT_EQ(placeholder.size(), 64u);
    size_t replaced = 0;
    for (size_t position = hex.find(placeholder); position != string::npos; position = hex.find(placeholder, position))
    {
        hex.replace(position, 64, toHex(c_chosenIdentity.asBytes()));
        ++replaced;
    }
    EXPECT_GE(replaced, 1u);
    EXPECT_EQ(hex.find('_'), string::npos);
    dev::test::CallResult const fromText = callThroughLibrary(unlinked, fromHex(hex), c_chosenIdentity);
    EXPECT_TRUE(fromText.success());
    EXPECT_EQ(fromText.output, expected);

    // The identity is what the call follows: with the library elsewhere the answer is not the library's.
    h256 const elsewhere("0x2000000000000000000000000000000000000000000000000000000000000002");
    dev::test::CallResult const missing = callThroughLibrary(linked, linked.object("a.cvl:C").bytecode, elsewhere);
    EXPECT_FALSE(missing.success() && missing.output == expected);
}

} // namespace dev::corvel::test
