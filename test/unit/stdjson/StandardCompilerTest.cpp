/*
 * These tests send JSON requests to the standard compiler and compare the JSON answers. A request
 * names the language, the sources and the settings; the answer carries diagnostics, one entry per
 * source, and contract outputs by source and contract name. A request that cannot be read ends in
 * an answer with a single fatal entry, while a refused source or a compile error leaves the other
 * parts of the answer in place, though they may be empty. Sources that are not given inline come
 * from a read callback, here a fixed table of files.
 */
#include <libcorvel/interface/StandardCompiler.h>

#include <libcore/JSON.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

namespace
{

string const c_contract = "pragma corvel >=0.0;\ncontract C { function f() public pure returns (uint) { return 7; } }\n";

// Failing to parse fails the test but does not stop it, because an ASSERT cannot be used in a
// function that returns a value. The checks that follow then report against whatever value was
// left.
Json::Value parse(string const& _text)
{
    Json::Value value;
    EXPECT_TRUE(jsonParseStrict(_text, value)) << _text;
    return value;
}

// Each call uses a new compiler object, so requests sent this way share no state. Without a second
// argument the callback is empty and no location can be read.
Json::Value run(string const& _request, ReadCallback::Callback _callback = ReadCallback::Callback())
{
    StandardCompiler compiler(std::move(_callback));
    return parse(compiler.compile(_request));
}

/// A request with the single source a.cvl holding `c_contract`, and the given text as "settings".
string withSettings(string const& _settings)
{
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    request["sources"]["a.cvl"]["content"] = c_contract;
    // The text may be any JSON value, since some tests need settings that are not an object.
    request["settings"] = parse(_settings);
    return jsonCompactPrint(request);
}

/// Reads from a fixed table of files.
ReadCallback::Callback files(map<string, string> _files)
{
    // The table is moved into the closure, which owns it for as long as the compiler keeps the
    // callback. A result is a success flag followed by the file's text or, on failure, the message
    // that ends up in the diagnostic.
    return [files = std::move(_files)](string const& _path) -> ReadCallback::Result
    {
        auto const file = files.find(_path);
        if (file == files.end())
            return {false, "File not found."};
        return {true, file->second};
    };
}

// Gives the digits without a prefix; tests that want "0x" add it themselves.
string digest(string const& _text)
{
    return keccak256(_text).hex();
}

// Flattens the diagnostics into one line each, in the order of the answer, so that a whole list
// can be compared at once. An answer without "errors" gives an empty list, as iterating over a
// null value visits nothing.
vector<string> errorTexts(Json::Value const& _response)
{
    vector<string> texts;
    for (Json::Value const& error : _response["errors"])
        texts.push_back(error["type"].asString() + "/" + error["severity"].asString() + ": " + error["message"].asString());
    return texts;
}

} // namespace

TEST(StandardCompiler, malformedRequestsGiveOneFatalEntry)
{
    // The members of a valid request without the outer braces, so that a case can append its
    // faulty settings and close the object. With the rest valid, the expected message can only
    // come from the settings.
    string const good = R"("language": "Corvel", "sources": {"a.cvl": {"content": "contract C {}"}})";
    // 64 hex digits, the length of a complete identity after its "0x". The cases shorten it or
    // swap digits to break one rule at a time.
    string const identity = "1234567890123456789012345678901234567890123456789012345678901234";
    struct Case
    {
        string request;
        string type;
        string message;
    };
    vector<Case> const cases{
        {"[]", "JSONError", "Input is not a JSON object."},
        {"{}", "JSONError", "Only \"Corvel\" is supported as a language."},
        {R"({"language": "corvel", "sources": {"a": {"content": ""}}})", "JSONError",
         "Only \"Corvel\" is supported as a language."},
        {R"({"language": "Corvel"})", "JSONError", "No input sources specified."},
        {R"({"language": "Corvel", "sources": null})", "JSONError", "No input sources specified."},
        {R"({"language": "Corvel", "sources": {}})", "JSONError", "No input sources specified."},
        {R"({"language": "Corvel", "sources": []})", "JSONError", "\"sources\" is not a JSON object."},
        {R"({"language": "Corvel", "sources": {"a": 1}})", "JSONError", "Source input is not a JSON object."},
        {R"({"language": "Corvel", "sources": {"a": {"content": 5}}})", "JSONError", "Invalid input source specified."},
        {R"({"language": "Corvel", "sources": {"a": {"urls": []}}})", "JSONError", "Invalid input source specified."},
        // A fatal step drops the entries collected before it; sources, then settings, are read in order.
        {R"({"language": "Corvel", "sources": {"a": {"content": "", "keccak256": "0x00"}, "b": 1}})", "JSONError",
         "Source input is not a JSON object."},
        {"{" + good + R"(, "settings": {"orvixVersion": "x", "libraries": null}})", "JSONError",
         "Invalid Orvix version requested."},
        {"{" + good + R"(, "settings": {"libraries": {"a": {"L": "0x12"}, "b": 5}}})", "JSONError",
         "Library identity is of invalid length."},
        {R"({"language": "Corvel", "sources": {"a": {"urls": ["a"]}}})", "JSONError",
         "No import callback supplied, but URL is requested."},
        {"{" + good + R"(, "settings": {"orvixVersion": "Quevarium"}})", "JSONError", "Invalid Orvix version requested."},
        {"{" + good + R"(, "settings": {"orvixVersion": null}})", "JSONError", "Invalid Orvix version requested."},
        {"{" + good + R"(, "settings": {"libraries": null}})", "JSONError", "\"libraries\" is not a JSON object."},
        {"{" + good + R"(, "settings": {"libraries": []}})", "JSONError", "\"libraries\" is not a JSON object."},
        {"{" + good + R"(, "settings": {"libraries": {"a": "L"}}})", "JSONError", "library entry is not a JSON object."},
        {"{" + good + R"(, "settings": {"libraries": {"a": {"L": "0X)" + identity + R"("}}}})", "JSONError",
         "Library identity is not prefixed with \"0x\"."},
        {"{" + good + R"(, "settings": {"libraries": {"a": {"L": "0x)" + identity.substr(1) + R"("}}}})", "JSONError",
         "Library identity is of invalid length."},
        {"{" + good + R"(, "settings": {"libraries": {"a": {"L": "0x)" + identity.substr(1) + R"(g"}}}})", "JSONError",
         "Invalid library identity (\"0x" + identity.substr(1) + "g\") supplied."},
        // A second prefix is not skipped: its "x" is no digit, and the 62 digits after it no identity.
        {"{" + good + R"(, "settings": {"libraries": {"a": {"L": "0x0x)" + identity.substr(2) + R"("}}}})", "JSONError",
         "Invalid library identity (\"0x0x" + identity.substr(2) + "\") supplied."},
    };
    for (Case const& c : cases)
    {
        // Kept const so that reading an absent member gives null; on a non-const value the same
        // access would add the member.
        Json::Value const response = run(c.request);
        // A fatal entry is the whole answer: there is no "sources" or "contracts" member, not even
        // an empty one.
        ASSERT_EQ(response.getMemberNames(), vector<string>{"errors"}) << c.request;
        ASSERT_EQ(response["errors"].size(), 1u) << c.request;
        Json::Value const& error = response["errors"][0];
        EXPECT_EQ(error["type"].asString(), c.type) << c.request;
        EXPECT_EQ(error["message"].asString(), c.message) << c.request;
        // Without a source location there is no line to quote, so the formatted text is the same
        // as the message.
        EXPECT_EQ(error["formattedMessage"].asString(), c.message) << c.request;
        EXPECT_EQ(error["component"].asString(), "general");
        EXPECT_EQ(error["severity"].asString(), "error");
        EXPECT_FALSE(error.isMember("sourceLocation"));
    }
}

TEST(StandardCompiler, refusedConversionsAndUnparsableText)
{
    // These settings are valid JSON of the wrong type or range: a negative count, an array for the
    // settings, and strings where lists or objects belong. They are refused by the JSON library's
    // own conversions, whose exception becomes an internal compiler error and not a JSONError.
    for (string const settings :
         {R"({"optimizer": {"runs": -1}})", R"([])", R"({"remappings": "x=y"})", R"({"outputSelection": {"a.cvl": "abi"}})"})
    {
        Json::Value const response = run(withSettings(settings));
        ASSERT_EQ(response["errors"].size(), 1u) << settings;
        EXPECT_EQ(response["errors"][0]["type"].asString(), "InternalCompilerError") << settings;
        // Searching backwards from position 0 can match at the start alone, so this tests the
        // prefix. The rest is the JSON library's wording and is left open.
        EXPECT_EQ(response["errors"][0]["message"].asString().rfind("JSON logic exception: ", 0), 0u) << settings;
        EXPECT_FALSE(response.isMember("sources")) << settings;
    }
    // An empty text, an object that is not closed, and a trailing comma, which strict parsing
    // refuses.
    for (string const text : {"", "{", "{\"language\": \"Corvel\",}"})
    {
        Json::Value const response = run(text);
        ASSERT_EQ(response["errors"].size(), 1u) << text;
        EXPECT_EQ(response["errors"][0]["type"].asString(), "JSONError") << text;
        // The message comes from the JSON parser, so it is only required to exist.
        EXPECT_FALSE(response["errors"][0]["message"].asString().empty()) << text;
    }
}

TEST(StandardCompiler, locationsAndDigests)
{
    // Differs from c_contract by a second contract, so its digest does not match, and D would
    // appear in the answer if this text were compiled by mistake.
    string const tampered = c_contract + "contract D {}\n";
    auto const callback = files({{"good", c_contract}, {"bad", tampered}});

    // The first location is unreadable, the second fails its digest, the third is taken.
    Json::Value response = run(R"({"language": "Corvel", "sources": {"a.cvl": {"keccak256": "0x)" + digest(c_contract) +
                                   R"(", "urls": ["missing", "bad", "good"]}}})",
                               callback);
    // "missing" was tried first but is reported last and as a warning: how a failed read counts
    // depends on whether a later location serves. A digest mismatch remains an error even though
    // "good" is taken afterwards.
    EXPECT_EQ(errorTexts(response),
              (vector<string>{"IOError/error: Mismatch between content and supplied hash for \"a.cvl\" at \"bad\"",
                              "IOError/warning: Cannot import url (\"missing\"): File not found."}));
    // C alone shows that the text came from "good" and not from "bad".
    EXPECT_EQ(response["contracts"]["a.cvl"].getMemberNames(), vector<string>{"C"});

    // Nothing readable: one error per location and nothing compiled.
    response = run(R"({"language": "Corvel", "sources": {"a.cvl": {"urls": ["x", "y"]}}})", callback);
    // No location could be read, so the failures that were a warning above are errors here.
    EXPECT_EQ(errorTexts(response), (vector<string>{"IOError/error: Cannot import url (\"x\"): File not found.",
                                                    "IOError/error: Cannot import url (\"y\"): File not found."}));
    EXPECT_TRUE(response["contracts"].empty());

    // Inline text wins: its locations are never read.
    bool read = false;
    // This callback records that it was called; its failure result would matter only if the inline
    // text were passed over.
    response = run(R"({"language": "Corvel", "sources": {"a.cvl": {"content": "contract C {}", "urls": ["good"]}}})",
                   [&](string const&)
                   {
                       read = true;
                       return ReadCallback::Result{false, ""};
                   });
    EXPECT_FALSE(read);
    EXPECT_TRUE(response["contracts"]["a.cvl"].isMember("C"));

    // A refused source read again for an import is held to its digest.
    Json::Value request(Json::objectValue);
    // "bad" is given inline with the digest of another text, so it is refused first. The import
    // then asks for it again through the callback, whose file holds the same changed text.
    request["language"] = "Corvel";
    request["sources"]["a.cvl"]["content"] = "pragma corvel >=0.0;\nimport \"bad\";\n";
    request["sources"]["bad"]["content"] = tampered;
    // The digest is given without "0x", which is accepted as well.
    request["sources"]["bad"]["keccak256"] = digest(c_contract);
    response = run(jsonCompactPrint(request), callback);
    vector<string> const texts = errorTexts(response);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "IOError/error: Mismatch between content and supplied hash for \"bad\"");
    // The failed import is reported by the parser at the import in a.cvl, with the reason from the
    // read appended.
    EXPECT_EQ(texts[1], "ParserError/error: Source \"bad\" not found: Mismatch between content and supplied hash for \"bad\"");
    EXPECT_EQ(response["errors"][1]["sourceLocation"]["file"].asString(), "a.cvl");
    // An import that cannot be resolved stops the whole request, so a.cvl has no entry either
    // although its own text was accepted.
    EXPECT_TRUE(response["contracts"].empty());
    EXPECT_TRUE(response["sources"].empty());
}

TEST(StandardCompiler, digestText)
{
    string const hash = digest(c_contract);
    // A text whose digest starts with a zero digit: an odd count of digits makes the first one a byte of its own, so
    // that zero may be left out.
    string padded = c_contract;
    // An added line feed changes the digest but not the code. One digest in sixteen starts with a
    // zero digit, so a short run of line feeds is enough.
    while (digest(padded)[0] != '0')
        padded += "\n";
    struct Case
    {
        string content;
        string keccak;
        bool matches;
    };
    // Digests are compared as bytes, so the number of digits matters. Dropping two digits leaves
    // 62 and one byte too few. For the padded text, dropping the leading zero leaves 63 digits:
    // the first becomes a byte of its own and the same 32 bytes result. Dropping two there removes
    // a byte again, and the mismatch remains. The prefix is recognised with a small x alone.
    vector<Case> const cases{
        {c_contract, hash, true},
        {c_contract, "0x" + hash, true},
        {c_contract, "0X" + hash, false},
        {c_contract, hash.substr(2), false},
        {c_contract, "zz" + hash.substr(2), false},
        {c_contract, "", true},
        {c_contract, "0x", false},
        {padded, digest(padded).substr(1), true},
        {padded, "0x" + digest(padded).substr(2), false},
    };
    for (Case const& c : cases)
    {
        Json::Value request(Json::objectValue);
        request["language"] = "Corvel";
        request["sources"]["a.cvl"]["content"] = c.content;
        request["sources"]["a.cvl"]["keccak256"] = c.keccak;
        Json::Value const response = run(jsonCompactPrint(request));
        // A source that fails its digest is left out of the compilation, so it has no entry under
        // "contracts".
        EXPECT_EQ(response["contracts"].isMember("a.cvl"), c.matches) << c.keccak;
        // The text raises no diagnostics of its own, so "errors" appears exactly when the digest
        // was refused.
        EXPECT_EQ(response.isMember("errors"), !c.matches) << c.keccak;
    }
}

TEST(StandardCompiler, outputSelection)
{
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    request["sources"]["a.cvl"]["content"] = c_contract;
    request["sources"]["b.cvl"]["content"] = "pragma corvel >=0.0;\ncontract C {}\ncontract D {}\n";
    // The outer key is a source and the inner one a contract, with "*" for any of them. The empty
    // contract name stands for outputs of the source as a whole, here the syntax trees. a.cvl is
    // matched by "*" alone, b.cvl by both entries.
    request["settings"]["outputSelection"] = parse(R"({
        "*": {"C": ["abi", "orvix"], "": ["ast"]},
        "b.cvl": {"D": ["orvix.deployedBytecode.sourceMap"], "": ["legacyAST"]}
    })");
    Json::Value const response = run(jsonCompactPrint(request));
    EXPECT_FALSE(response.isMember("errors"));
    // The ids number the sources in the order of their names.
    EXPECT_EQ(response["sources"]["a.cvl"]["id"], 0);
    EXPECT_EQ(response["sources"]["b.cvl"]["id"], 1);
    // The "id" was not asked for and is written regardless. Member names come back sorted, so
    // these lists do not depend on the order of the request.
    EXPECT_EQ(response["sources"]["a.cvl"].getMemberNames(), (vector<string>{"ast", "id"}));
    // The entry for b.cvl adds to the one for "*" and does not replace it: "ast" comes from the
    // first, "legacyAST" from the second.
    EXPECT_EQ(response["sources"]["b.cvl"].getMemberNames(), (vector<string>{"ast", "id", "legacyAST"}));
    EXPECT_EQ(response["sources"]["a.cvl"]["ast"]["nodeType"], "SourceUnit");

    Json::Value const& contracts = response["contracts"];
    EXPECT_EQ(contracts.getMemberNames(), (vector<string>{"a.cvl", "b.cvl"}));
    EXPECT_EQ(contracts["a.cvl"]["C"].getMemberNames(), (vector<string>{"abi", "orvix"}));
    // "*" picks contracts named C in both sources.
    EXPECT_EQ(contracts["b.cvl"]["C"].getMemberNames(), (vector<string>{"abi", "orvix"}));
    // "orvix" alone names no output.
    EXPECT_TRUE(contracts["a.cvl"]["C"]["orvix"].empty());
    EXPECT_TRUE(contracts["a.cvl"]["C"]["orvix"].isObject());
    // One name of the five selects the whole object.
    Json::Value const& deployed = contracts["b.cvl"]["D"]["orvix"]["deployedBytecode"];
    EXPECT_EQ(deployed.getMemberNames(), (vector<string>{"linkReferences", "object", "opcodes", "sourceMap"}));
    EXPECT_FALSE(deployed["object"].asString().empty());
    // D is named under b.cvl with one code output, so it has no "abi"; that was asked for C.
    EXPECT_EQ(contracts["b.cvl"]["D"].getMemberNames(), vector<string>{"orvix"});

    // "*" for every contract selects no syntax tree; an empty list compiles everything and selects nothing.
    request["settings"]["outputSelection"] = parse(R"({"*": {"*": ["*"]}})");
    Json::Value all = run(jsonCompactPrint(request));
    EXPECT_EQ(all["sources"]["a.cvl"].getMemberNames(), vector<string>{"id"});
    EXPECT_TRUE(all["contracts"]["b.cvl"]["D"].isMember("abi"));
    EXPECT_TRUE(all["contracts"]["b.cvl"]["D"]["orvix"].isMember("bytecode"));
    EXPECT_TRUE(all["contracts"]["b.cvl"]["D"]["orvix"].isMember("methodIdentifiers"));
    // Gas figures are strings. The estimate for f() must be a number, because stoul throws on a
    // text that does not start with one.
    Json::Value const& gas = all["contracts"]["a.cvl"]["C"]["orvix"]["gasEstimates"];
    EXPECT_EQ(gas.getMemberNames(), (vector<string>{"creation", "external"})) << jsonCompactPrint(gas);
    EXPECT_EQ(gas["external"].getMemberNames(), vector<string>{"f()"});
    EXPECT_GT(stoul(gas["external"]["f()"].asString()), 0u);
    // The assembly quotes the inline text of the request.
    EXPECT_NE(all["contracts"]["a.cvl"]["C"]["orvix"]["assembly"].asString().find("return 7"), string::npos);
    EXPECT_TRUE(all["contracts"]["a.cvl"]["C"]["orvix"]["legacyAssembly"].isObject());
    // a.cvl is not mentioned here, yet its contract is compiled and listed with an empty "orvix"
    // object, so a reader of the answer still finds the contract.
    request["settings"]["outputSelection"] = parse(R"({"b.cvl": {"*": []}})");
    all = run(jsonCompactPrint(request));
    EXPECT_EQ(all["contracts"]["a.cvl"]["C"].getMemberNames(), vector<string>{"orvix"});
    EXPECT_TRUE(all["contracts"]["a.cvl"]["C"]["orvix"].empty());
}

TEST(StandardCompiler, uncompiledContractKeepsItsAnalysisOutputs)
{
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    request["sources"]["a.cvl"]["content"] = "pragma corvel >=0.0;\ncontract A { function f() public; }\n" + c_contract;
    request["settings"]["outputSelection"] = parse(R"({"*": {"*": ["*"]}})");
    Json::Value const response = run(jsonCompactPrint(request));
    EXPECT_FALSE(response.isMember("errors")) << jsonCompactPrint(response);
    ASSERT_EQ(response["contracts"]["a.cvl"].getMemberNames(), (vector<string>{"A", "C"}));

    // The abstract contract is never compiled: what the analysis gives is complete, what code gives is empty.
    Json::Value const& a = response["contracts"]["a.cvl"]["A"];
    ASSERT_EQ(a["abi"].size(), 1u);
    EXPECT_EQ(a["abi"][0]["name"], "f");
    // A method is identified by the first 4 bytes of the hash of its signature, which are 8 hex
    // digits. This needs the signature alone, so it is known without compiled code.
    EXPECT_EQ(a["orvix"]["methodIdentifiers"]["f()"], keccak256(string("f()")).hex().substr(0, 8));
    EXPECT_TRUE(a["userdoc"].isObject());
    EXPECT_TRUE(a["devdoc"].isObject());
    // Outputs that come from code keep their place in the answer: texts are empty strings and
    // structured values are null, so a reader can rely on the member being there.
    EXPECT_EQ(a["metadata"], "");
    EXPECT_EQ(a["orvix"]["assembly"], "");
    EXPECT_TRUE(a["orvix"]["legacyAssembly"].isNull());
    EXPECT_TRUE(a["orvix"].isMember("gasEstimates"));
    EXPECT_TRUE(a["orvix"]["gasEstimates"].isNull());
    for (string const object : {"bytecode", "deployedBytecode"})
    {
        Json::Value const& code = a["orvix"][object];
        EXPECT_EQ(code["object"], "") << object;
        EXPECT_EQ(code["opcodes"], "") << object;
        EXPECT_EQ(code["sourceMap"], "") << object;
        // Link references stay an object, with nothing in it, instead of becoming null.
        EXPECT_TRUE(code["linkReferences"].isObject() && code["linkReferences"].empty()) << object;
    }
    // Its neighbour is compiled as usual.
    Json::Value const& c = response["contracts"]["a.cvl"]["C"];
    EXPECT_FALSE(c["metadata"].asString().empty());
    EXPECT_FALSE(c["orvix"]["deployedBytecode"]["object"].asString().empty());
    EXPECT_FALSE(c["orvix"]["deployedBytecode"]["sourceMap"].asString().empty());
}

TEST(StandardCompiler, roundTrip)
{
    // C calls a function of L that is public, so the call goes to the library's own deployed code
    // and leaves a slot in C's bytecode where the library's identity belongs.
    string const source = "pragma corvel >=0.0;\n"
                          "library L { function g() public pure returns (uint) { return 1; } }\n"
                          "contract C { function f() public pure returns (uint) { return L.g() + L.g(); } }\n";
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    // The source name contains a colon. The link references below must still list L under the
    // whole name and not under a part of it.
    request["sources"]["a:b.cvl"]["content"] = source;
    request["settings"]["outputSelection"] =
        parse(R"({"a:b.cvl": {"C": ["abi", "orvix.methodIdentifiers", "orvix.bytecode.object", "metadata"]}})");
    // One compiler object serves the first requests of this test, so the later ones also show that
    // settings are read anew each time.
    StandardCompiler compiler;
    Json::Value const response = parse(compiler.compile(jsonCompactPrint(request)));
    EXPECT_FALSE(response.isMember("errors")) << jsonCompactPrint(response);

    Json::Value const& c = response["contracts"]["a:b.cvl"]["C"];
    ASSERT_EQ(c["abi"].size(), 1u);
    EXPECT_EQ(c["abi"][0]["name"], "f");
    EXPECT_EQ(c["orvix"]["methodIdentifiers"]["f()"], keccak256(string("f()")).hex().substr(0, 8));
    EXPECT_TRUE(c["metadata"].isString());
    // The metadata is a string that itself holds JSON, so it has to be parsed once more.
    EXPECT_EQ(parse(c["metadata"].asString())["language"], "Corvel");

    // Two calls of one unresolved library: two slots, offsets ascending, each where the object shows the placeholder.
    Json::Value const& bytecode = c["orvix"]["bytecode"];
    string const object = bytecode["object"].asString();
    Json::Value const& places = bytecode["linkReferences"]["a:b.cvl"]["L"];
    ASSERT_EQ(places.size(), 2u) << jsonCompactPrint(bytecode["linkReferences"]);
    // Ascending offsets also show that the two slots are different places and not one listed
    // twice.
    EXPECT_LT(places[0]["start"].asUInt(), places[1]["start"].asUInt());
    for (Json::Value const& place : places)
    {
        EXPECT_EQ(place["length"], 32);
        // "start" counts bytes, while the object is text with two digits per byte: byte 10 begins
        // at character 20. The placeholder starts with two underscores, which cannot be hex
        // digits.
        EXPECT_EQ(object.substr(place["start"].asUInt() * 2, 2), "__");
    }
    // The first underscores of the whole object belong to the first slot, so no placeholder comes
    // before it without being listed.
    EXPECT_EQ(object.find("__"), places[0]["start"].asUInt() * 2);

    // The identity given under one source links every library of that name.
    string const identity = string(62, '0') + "Ab";
    // The source named here does not exist in the request, and L is linked even so, as the name
    // has one identity.
    request["settings"]["libraries"]["elsewhere.cvl"]["L"] = "0x" + identity;
    Json::Value const linked = parse(compiler.compile(jsonCompactPrint(request)));
    Json::Value const& linkedCode = linked["contracts"]["a:b.cvl"]["C"]["orvix"]["bytecode"];
    // Once linked, the slots are no longer references to fill in, and the object is plain hex.
    EXPECT_TRUE(linkedCode["linkReferences"].empty());
    EXPECT_EQ(linkedCode["object"].asString().find("__"), string::npos);
    // The identity was given with a capital A, but the object is printed in small letters, so the
    // search is for "ab".
    EXPECT_NE(linkedCode["object"].asString().find("00000000ab"), string::npos);

    // The same name with two identities under two sources: each is stored under its own source, so a.cvl:L stays open.
    request["settings"]["libraries"]["zzz.cvl"]["L"] = "0x" + string(64, '1');
    Json::Value const ambiguous = parse(compiler.compile(jsonCompactPrint(request)));
    // Both slots are open again although the request before this one had linked them, so libraries
    // from an earlier request are not kept.
    EXPECT_EQ(ambiguous["contracts"]["a:b.cvl"]["C"]["orvix"]["bytecode"]["linkReferences"]["a:b.cvl"]["L"].size(), 2u);

    // A second request on the same instance starts afresh.
    Json::Value const second = run(R"({"language": "Corvel", "sources": {"x.cvl": {"content": "contract X {}"}}})");
    EXPECT_EQ(second["sources"].getMemberNames(), vector<string>{"x.cvl"});
}

TEST(StandardCompiler, diagnostics)
{
    // The contract's closing brace is missing. The parser stops at the end of the text, so a
    // single entry is expected.
    Json::Value const broken =
        run(R"({"language": "Corvel", "sources": {"a.cvl": {"content": "pragma corvel >=0.0;\ncontract C {"}}})");
    ASSERT_EQ(broken["errors"].size(), 1u);
    Json::Value const& error = broken["errors"][0];
    EXPECT_EQ(error["type"], "ParserError");
    EXPECT_EQ(error["severity"], "error");
    EXPECT_EQ(error["sourceLocation"]["file"], "a.cvl");
    // With a location the formatted text carries position and source line around the message; here
    // just the kind is checked.
    EXPECT_NE(error["formattedMessage"].asString().find("ParserError:"), string::npos);
    EXPECT_TRUE(broken["sources"].empty());
    EXPECT_TRUE(broken["contracts"].empty());

    Json::Value const warned = run(R"({"language": "Corvel", "sources": {"a.cvl": {"content": "contract C {}"}}})");
    // More warnings may follow, so only a lower bound is set.
    ASSERT_GE(warned["errors"].size(), 1u);
    EXPECT_EQ(warned["errors"][0]["severity"], "warning");
    EXPECT_TRUE(warned["contracts"]["a.cvl"].isMember("C"));

    // The only source fails its digest: its entry, and no fatal answer although nothing compiled.
    Json::Value const silent =
        run(R"({"language": "Corvel", "sources": {"a.cvl": {"content": "contract C {}", "keccak256": "0x00"}}})");
    EXPECT_EQ(errorTexts(silent), vector<string>{"IOError/error: Mismatch between content and supplied hash for \"a.cvl\""});
    EXPECT_TRUE(silent["contracts"].empty());
}

TEST(StandardCompiler, settingsReachTheDriver)
{
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    // a.cvl imports "lib/x.cvl", a name that no source has. The remapping replaces the front
    // "lib/" by "real/", which gives "real/x.cvl" from the request, so no callback is needed.
    request["sources"]["a.cvl"]["content"] = "pragma corvel >=0.0;\nimport \"lib/x.cvl\";\ncontract A is X {}\n";
    request["sources"]["real/x.cvl"]["content"] = "pragma corvel >=0.0;\ncontract X {}\n";
    // Null for "optimizer" and "metadata" is read as if they were left out, unlike null for
    // "libraries", which is refused.
    request["settings"] = parse(R"({"remappings": ["lib/=real/"], "optimizer": null, "metadata": null,
                                    "outputSelection": {"a.cvl": {"A": ["metadata"]}}})");
    StandardCompiler compiler;
    Json::Value response = parse(compiler.compile(jsonCompactPrint(request)));
    EXPECT_FALSE(response.isMember("errors")) << jsonCompactPrint(response);
    // Contracts of the imported source are listed under its real name, although output was
    // selected for A alone.
    EXPECT_EQ(response["contracts"].getMemberNames(), (vector<string>{"a.cvl", "real/x.cvl"}));
    Json::Value metadata = parse(response["contracts"]["a.cvl"]["A"]["metadata"].asString());
    // The metadata shows the remapping as it was understood, with a colon in front that the
    // request did not have.
    EXPECT_EQ(metadata["settings"]["remappings"], parse(R"([":lib/=real/"])"));
    // The optimizer is off unless the settings turn it on.
    EXPECT_EQ(metadata["settings"]["optimizer"]["enabled"], false);
    // By default the metadata leaves out the source text; the second request asks for it.
    EXPECT_FALSE(metadata["sources"]["a.cvl"].isMember("content"));

    request["settings"]["optimizer"] = parse(R"({"enabled": true, "runs": 3})");
    // The value is still null from the first request. Assigning a member turns it into an object.
    request["settings"]["metadata"]["useLiteralContent"] = true;
    request["settings"]["orvixVersion"] = "marnwick";
    response = parse(compiler.compile(jsonCompactPrint(request)));
    metadata = parse(response["contracts"]["a.cvl"]["A"]["metadata"].asString());
    // Both optimizer values come back as given, which shows that they reached the compiler and
    // were not just accepted by the reader of the settings.
    EXPECT_EQ(metadata["settings"]["optimizer"], parse(R"({"enabled": true, "runs": 3})"));
    EXPECT_EQ(metadata["sources"]["a.cvl"]["content"], request["sources"]["a.cvl"]["content"]);
    EXPECT_EQ(metadata["settings"]["orvixVersion"], "marnwick");

    // Nothing of the earlier request survives into one without settings: the import is no longer remapped.
    request.removeMember("settings");
    response = parse(compiler.compile(jsonCompactPrint(request)));
    // Without the remapping "lib/x.cvl" names no source, and there is no callback to ask, so the
    // import fails in the parser.
    ASSERT_EQ(response["errors"].size(), 1u) << jsonCompactPrint(response);
    EXPECT_EQ(response["errors"][0]["type"], "ParserError");
}

TEST(StandardCompiler, exceptionsOfTheDriverBecomeEntries)
{
    // Nine parameters and nine return values put a1 beyond the reach of DUP16; a nested call-data array cannot be
    // decoded.
    string const deep =
        "pragma corvel >=0.0;\n"
        "contract C {\n"
        "    function f(uint a1, uint a2, uint a3, uint a4, uint a5, uint a6, uint a7, uint a8, uint a9) public pure\n"
        "        returns (uint, uint, uint, uint, uint, uint, uint, uint, uint) {\n"
        "        return (a1, a2, a3, a4, a5, a6, a7, a8, a9);\n"
        "    }\n"
        "}\n";
    string const nested = "pragma corvel >=0.0;\npragma experimental ABIEncoderV2;\n"
                          "contract N { function f(uint[][] a) external pure returns (uint) { return a.length; } }\n";
    struct Case
    {
        string source;
        string type;
        // The text between start and end, inside the brackets, is not compared; the two fields fix
        // the kind of failure before it and the reason after it.
        string messageStart;
        string messageEnd;
    };
    for (Case const& c : {
             Case{deep, "CompilerError", "Compiler error (", "):Stack too deep, try removing local variables."},
             Case{nested, "UnimplementedFeatureError", "Unimplemented feature (", "):Nested arrays not yet implemented."},
         })
    {
        Json::Value request(Json::objectValue);
        request["language"] = "Corvel";
        request["sources"]["a.cvl"]["content"] = c.source;
        // The syntax tree is requested because it comes from the analysis, so the answer can show
        // how far the request got before the exception.
        request["settings"]["outputSelection"]["*"][""] = parse(R"(["ast"])");
        Json::Value const response = run(jsonCompactPrint(request));

        // The warnings collected before the exception are gone: its entry is the only one.
        ASSERT_EQ(response["errors"].size(), 1u) << jsonCompactPrint(response);
        // The exception is turned into an ordinary entry with the type of the failure, and the
        // caller still gets a complete JSON answer.
        Json::Value const& error = response["errors"][0];
        EXPECT_EQ(error["type"], c.type);
        EXPECT_EQ(error["severity"], "error");
        string const message = error["message"].asString();
        EXPECT_TRUE(message.starts_with(c.messageStart)) << message;
        EXPECT_TRUE(message.ends_with(c.messageEnd)) << message;
        // The analysis succeeded, so the trees are written; the compilation did not, so no contract is.
        EXPECT_TRUE(response["sources"]["a.cvl"].isMember("ast"));
        // "contracts" is empty, so no half-finished output of the failed contract can be taken for
        // a result.
        EXPECT_TRUE(response["contracts"].empty());
    }

    // The stack error points at the variable that cannot be reached, and is formatted like a diagnostic.
    Json::Value request(Json::objectValue);
    request["language"] = "Corvel";
    request["sources"]["a.cvl"]["content"] = deep;
    // The entry is copied out of the answer, which is a temporary; a reference to it would be
    // invalid after this statement.
    Json::Value const error = run(jsonCompactPrint(request))["errors"][0];
    // "(a1," occurs in the return statement alone, since the parameter list has "uint" before the
    // name. Adding 1 skips the bracket, and the variable is two characters long.
    int const start = static_cast<int>(deep.find("(a1,") + 1);
    EXPECT_EQ(error["sourceLocation"],
              parse("{\"file\": \"a.cvl\", \"start\": " + to_string(start) + ", \"end\": " + to_string(start + 2) + "}"));
    // The return statement is the fifth line, and 8 blanks and "return (" put a1 at column 17. The
    // formatted text gives the bare reason, without the bracketed part that the message has in
    // front.
    EXPECT_EQ(error["formattedMessage"].asString(), "a.cvl:5:17: CompilerError: Stack too deep, try removing local variables.\n"
                                                    "        return (a1, a2, a3, a4, a5, a6, a7, a8, a9);\n"
                                                    "                ^^\n");
}

} // namespace dev::corvel::test
