/*
 * Checks the ABI listing of contracts by compiling small sources and comparing the result with
 * exact JSON text. Each table row holds a source, a contract name and the expected listing, and
 * one test feeds the rows to a helper that builds a new compiler per call, so rows share no state.
 * The helper prints the listing as compact text, which makes the order of entries part of what is
 * compared.
 */
#include <libcorvel/interface/CompilerStack.h>

#include <libcore/JSON.h>

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>

using namespace std;

namespace dev::corvel::test
{

namespace
{

/// The ABI of `_contract` in the analysed source, as compact text; "(analysis failed)" otherwise.
string abiOf(string const& _source, string const& _contract)
{
    CompilerStack compiler;
    compiler.addSource("a.cvl", "pragma corvel >=0.0;\n" + _source);
    // The text returned on failure is not JSON, so it matches none of the expected listings and
    // shows up as an ordinary mismatch.
    if (!compiler.parseAndAnalyze())
        return "(analysis failed)";
    return jsonCompactPrint(compiler.contractABI(_contract));
}

// One row, traced: f(uint) is declared before f(), yet f() is listed first because 26121ff0 is
// below b3de648b. Event E is declared in both B and C but is listed once.
struct AbiCase
{
    // Printed when the row fails, to tell which one it was.
    char const* what;
    char const* source;
    // A source may define several contracts; this picks the one to list, so a base can be present
    // without a listing of its own.
    char const* contract;
    // Compared character by character: no spaces between tokens, and the keys of each object in
    // alphabetical order, as the JSON library keeps them.
    char const* abi;
};

// Selectors: f() 26121ff0, g(uint256) e420264a, f(uint256) b3de648b, x() 0c55699c.
AbiCase const c_cases[] = {
    {"nothing to list", "contract C { function i() internal {} }", "C", "[]"},
    {"overloads by selector, then constructor, inherited fallback, events most derived first",
     "contract B { event E(uint a); function () external payable {} }"
     "contract C is B { event E(uint a); event F(identity indexed who, bool) anonymous;"
     " constructor(uint s) public payable {} function f(uint v) public view returns (uint r) { return v; }"
     " function f() external {} }",
     "C",
     "[{\"constant\":false,\"inputs\":[],\"name\":\"f\",\"outputs\":[],\"payable\":false,"
     "\"stateMutability\":\"nonpayable\",\"type\":\"function\"},"
     "{\"constant\":true,\"inputs\":[{\"name\":\"v\",\"type\":\"uint256\"}],\"name\":\"f\",\"outputs\":"
     "[{\"name\":\"r\",\"type\":\"uint256\"}],\"payable\":false,\"stateMutability\":\"view\",\"type\":\"function\"},"
     "{\"inputs\":[{\"name\":\"s\",\"type\":\"uint256\"}],\"payable\":true,\"stateMutability\":\"payable\","
     "\"type\":\"constructor\"},"
     "{\"payable\":true,\"stateMutability\":\"payable\",\"type\":\"fallback\"},"
     "{\"anonymous\":false,\"inputs\":[{\"indexed\":false,\"name\":\"a\",\"type\":\"uint256\"}],\"name\":\"E\","
     "\"type\":\"event\"},"
     "{\"anonymous\":true,\"inputs\":[{\"indexed\":true,\"name\":\"who\",\"type\":\"identity\"},{\"indexed\":false,"
     "\"name\":\"\",\"type\":\"bool\"}],\"name\":\"F\",\"type\":\"event\"}]"},
    {"accessor of a mapping, inherited constructor not listed",
     "contract B { constructor() public {} } contract C is B { mapping(uint => bool) public x; }", "C",
     "[{\"constant\":true,\"inputs\":[{\"name\":\"\",\"type\":\"uint256\"}],\"name\":\"x\",\"outputs\":"
     "[{\"name\":\"\",\"type\":\"bool\"}],\"payable\":false,\"stateMutability\":\"view\",\"type\":\"function\"}]"},
    {"structs become tuples, innermost dimension first; contracts and enums by their encoding",
     "pragma experimental ABIEncoderV2;"
     "contract C { enum K { A, B } struct T { uint8 n; } struct S { T t; uint[] u; }"
     " function g(S[][3] memory s, C c, K k) public pure {} }",
     "C",
     "[{\"constant\":true,\"inputs\":[{\"components\":[{\"components\":[{\"name\":\"n\",\"type\":\"uint8\"}],"
     "\"name\":\"t\",\"type\":\"tuple\"},{\"name\":\"u\",\"type\":\"uint256[]\"}],\"name\":\"s\","
     "\"type\":\"tuple[][3]\"},{\"name\":\"c\",\"type\":\"identity\"},{\"name\":\"k\",\"type\":\"uint8\"}],"
     "\"name\":\"g\",\"outputs\":[],\"payable\":false,\"stateMutability\":\"pure\",\"type\":\"function\"}]"},
    {"libraries keep storage types and their own names; their events do not",
     "library L { struct S { uint a; } enum K { A } event E(K k);"
     " function f(S storage s, S[] storage t, K k) public {} }",
     "L",
     "[{\"constant\":false,\"inputs\":[{\"name\":\"s\",\"type\":\"L.S storage\"},{\"name\":\"t\","
     "\"type\":\"L.S[] storage\"},"
     "{\"name\":\"k\",\"type\":\"L.K\"}],\"name\":\"f\",\"outputs\":[],\"payable\":false,"
     "\"stateMutability\":\"nonpayable\",\"type\":\"function\"},"
     "{\"anonymous\":false,\"inputs\":[{\"indexed\":false,\"name\":\"k\",\"type\":\"uint8\"}],\"name\":\"E\","
     "\"type\":\"event\"}]"},
    {"a constructor without an interface form has no entry",
     "contract C { constructor(function() internal f) internal {} }"
     "contract D is C { constructor() public C(h) {} function h() internal {} }",
     "C", "[]"},
};

} // namespace

TEST(ABI, Entries)
{
    // EXPECT instead of ASSERT lets the remaining rows run after a mismatch.
    for (AbiCase const& c : c_cases)
        EXPECT_EQ(abiOf(c.source, c.contract), c.abi) << c.what;
}

} // namespace dev::corvel::test
