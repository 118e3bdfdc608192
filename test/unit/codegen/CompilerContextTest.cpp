// The compiler context on its own: stack bookkeeping, variables, locations, reverts, Plix snippets and
// low-level routines, the function queue and the lookups along the inheritance order.

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/interface/CompilerStack.h>

#include <test/machine/Machine.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace dev::corvel::test
{
namespace
{

using dev::test::ExecutionResult;
using dev::test::Machine;
using zol::AssemblyItem;

// Assembles what the context holds and executes it from the start. The revision should be the one
// the context was built for, because code generation picks its instructions by it.
ExecutionResult run(CompilerContext const& _context, OrvixVersion _revision = {})
{
    Machine machine(_revision);
    return machine.execute(_context.assembledObject().bytecode);
}

/// The opcodes of the assembly, in order, without tags and pushes.
std::vector<Instruction> operations(CompilerContext const& _context)
{
    // Leaving out tags and pushes lets a test compare instruction sequences without depending on
    // tag numbers or constants.
    std::vector<Instruction> result;
    for (AssemblyItem const& item : _context.assembly().items())
        if (item.type() == zol::Operation)
            result.push_back(item.instruction());
    return result;
}

// Gives an empty string for an exception without a comment, so a comparison fails with a readable
// message instead of dereferencing null.
std::string commentOf(Exception const& _exception)
{
    std::string const* comment = _exception.comment();
    return comment ? *comment : std::string();
}

/// A source analysed through the driver, with lookups of its declarations by name.
class Analysed
{
public:
    // Throws when analysis fails, so a test stops there instead of running on a tree without
    // annotations.
    explicit Analysed(std::string const& _source)
    {
        m_stack.addSource("test.cvl", "pragma corvel >=0.0;\n" + _source);
        if (!m_stack.parseAndAnalyze())
            throw std::runtime_error("source does not analyse");
    }

    ContractDefinition const& contract(std::string const& _name) const
    {
        for (auto const& node : m_stack.ast("test.cvl").nodes())
            if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
                if (contract->name() == _name)
                    return *contract;
        throw std::runtime_error("no contract " + _name);
    }
    /// The `_index`-th function named `_name` of the contract.
    FunctionDefinition const& function(std::string const& _contract, std::string const& _name, size_t _index = 0) const
    {
        // The index is decremented only when the name matches, so it counts overloads and not all
        // functions. With functions f(uint), f(bool), g, asking for "f" with index 1 passes over
        // the first f and returns f(bool).
        for (FunctionDefinition const* function : contract(_contract).definedFunctions())
            if (function->name() == _name && _index-- == 0)
                return *function;
        throw std::runtime_error("no function " + _name);
    }
    ModifierDefinition const& modifier(std::string const& _contract, std::string const& _name) const
    {
        for (ModifierDefinition const* modifier : contract(_contract).functionModifiers())
            if (modifier->name() == _name)
                return *modifier;
        throw std::runtime_error("no modifier " + _name);
    }
    // The linearized order, in the form setInheritanceHierarchy takes it.
    std::vector<ContractDefinition const*> const& hierarchy(std::string const& _contract) const
    {
        return contract(_contract).annotation().linearizedBaseContracts;
    }

private:
    // Keeps the syntax tree alive. The lookups return references into it, so an Analysed object
    // must outlive every context that was given its declarations.
    CompilerStack m_stack;
};

TEST(CompilerContext, runtimeSubOfCreationContext)
{
    CompilerContext runtime;
    // The creation context keeps a pointer to the runtime context, so the runtime one is declared
    // first and destroyed last.
    CompilerContext creation(OrvixVersion{}, &runtime);
    // The largest size_t stands for "no runtime part", as a context made without a runtime context
    // has none.
    EXPECT_EQ(runtime.runtimeSub(), size_t(-1));
    EXPECT_EQ(creation.runtimeSub(), 0u);
    // Comparing addresses shows that the sub-assembly is the runtime assembly itself and not a
    // copy of it.
    EXPECT_EQ(&creation.assembly().sub(0), &runtime.assembly());
    EXPECT_EQ(creation.runtimeContext(), &runtime);
}

TEST(CompilerContext, variableOffsets)
{
    Analysed const source("contract C { uint s; function f(uint a, uint b) public { s = a + b; } }");
    FunctionDefinition const& f = source.function("C", "f");
    VariableDeclaration const& a = *f.parameters()[0];
    VariableDeclaration const& b = *f.parameters()[1];

    CompilerContext context;
    for (int i = 0; i < 5; ++i)
        context << u256(i);
    // Registered before its value is pushed: the height is 5, so the variable gets offset 5, the
    // slot that the next push fills.
    context.addVariable(a);
    context << u256(5);
    EXPECT_EQ(context.baseStackOffsetOfVariable(a), 5u);
    // Base offsets count from the bottom and current offsets from the top, so one is the height
    // minus the other minus 1. Here that is 6 - 5 - 1 = 0; after two more pushes it is 8 - 5 - 1 =
    // 2, and converting back gives 8 - 2 - 1 = 5.
    EXPECT_EQ(context.baseToCurrentStackOffset(5), 0u);
    context << u256(6) << u256(7);
    EXPECT_EQ(context.baseToCurrentStackOffset(5), 2u);
    EXPECT_EQ(context.currentToBaseStackOffset(2), 5u);

    // The same declaration active twice: removing it once brings the first position back.
    context.addVariable(a, 1);
    // An offset of 1 to the current height of 8 names the topmost slot, 8 - 1 = 7.
    EXPECT_EQ(context.baseStackOffsetOfVariable(a), 7u);
    context.removeVariable(a);
    EXPECT_EQ(context.baseStackOffsetOfVariable(a), 5u);
    context.removeVariable(a);
    EXPECT_FALSE(context.isLocalVariable(&a));
    // Two registrations allow two removals; a third has nothing left to remove and must not pass
    // silently.
    EXPECT_THROW(context.removeVariable(a), InternalCompilerError);
    try
    {
        context.baseStackOffsetOfVariable(b);
        ADD_FAILURE() << "no error for an inactive variable";
    }
    catch (InternalCompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Variable not found on stack.");
    }
    // Nine slots below a height of 8 would lie under the bottom of the stack.
    EXPECT_THROW(context.addVariable(b, 9), InternalCompilerError);

    VariableDeclaration const& s = *source.contract("C").stateVariables().front();
    try
    {
        context.storageLocationOfVariable(s);
        ADD_FAILURE() << "no error for an unregistered state variable";
    }
    catch (InternalCompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Variable not found in storage.");
    }
    // A state variable is unknown to the context until it is registered here; the lookup then
    // returns exactly the registered pair.
    context.addStateVariable(s, 3, 16);
    EXPECT_TRUE(context.isStateVariable(&s));
    EXPECT_EQ(context.storageLocationOfVariable(s), std::make_pair(u256(3), 16u));
}

TEST(CompilerContext, locationsFollowTheVisitedNodes)
{
    Analysed const source("contract C { function f() public {} function g() public {} }");
    FunctionDefinition const& f = source.function("C", "f");
    FunctionDefinition const& g = source.function("C", "g");
    ContractDefinition const& c = source.contract("C");

    CompilerContext context;
    context << u256(1);
    {
        // The setter makes f the current node for its scope and drops it at the end, so the nested
        // setter for g hides f and the code after it belongs to f again.
        CompilerContext::LocationSetter outer(context, f);
        context << u256(2);
        {
            CompilerContext::LocationSetter inner(context, g);
            context << u256(3);
        }
        context << u256(4);
    }
    context << u256(5);
    context.pushVisitedNodes(&f);
    // Replaces the whole stack of visited nodes instead of adding to it: after the single pop
    // below no node is left, not even f, so the last push has no location.
    context.resetVisitedNodes(&c);
    context << u256(6);
    context.popVisitedNodes();
    context << u256(7);

    std::vector<SourceLocation> expected{SourceLocation(), f.location(), g.location(),    f.location(),
                                         SourceLocation(), c.location(), SourceLocation()};
    std::vector<SourceLocation> actual;
    // Each push above added one item, so the n-th location belongs to the n-th constant.
    for (AssemblyItem const& item : context.assembly().items())
        actual.push_back(item.location());
    EXPECT_EQ(actual, expected);
}

TEST(CompilerContext, conditionalRevertAndInvalid)
{
    struct Case
    {
        OrvixVersion revision;
        bool forward;
        // Any value but zero takes the revert, hence the 2 in one of the cases.
        u256 condition;
        dev::test::Outcome outcome;
        // Whether the emitted code contains RETURNDATASIZE, not whether it was executed: the case
        // with condition 0 has it and still runs on to STOP.
        bool readsReturnData;
    };
    using dev::test::Outcome;
    Case const cases[] = {
        {OrvixVersion::quevarium(), false, 0, Outcome::Stopped, false},
        {OrvixVersion::quevarium(), false, 1, Outcome::Reverted, false},
        {OrvixVersion::quevarium(), true, 2, Outcome::Reverted, true},
        {OrvixVersion::quevarium(), true, 0, Outcome::Stopped, true},
        // Before return data exists, forwarding falls back to the plain form.
        {OrvixVersion::lornaFell(), true, 1, Outcome::Reverted, false},
    };
    for (Case const& c : cases)
    {
        CompilerContext context(c.revision);
        // The 42 lies below the condition to show that the check removes its own operand and
        // leaves the rest of the stack alone.
        context << u256(42) << c.condition;
        context.appendConditionalRevert(c.forward);
        // The height after the check describes the path that continues; the reverting path ends
        // and leaves nothing to account for.
        EXPECT_EQ(context.stackHeight(), 1u);
        context << Instruction::STOP;
        std::vector<Instruction> const ops = operations(context);
        bool const readsReturnData = std::find(ops.begin(), ops.end(), Instruction::RETURNDATASIZE) != ops.end();
        EXPECT_EQ(readsReturnData, c.readsReturnData);
        ExecutionResult const result = run(context, c.revision);
        EXPECT_EQ(result.outcome, c.outcome);
        // Holds for the forwarding cases as well: no call ran before the check, so there is no
        // return data to pass on.
        EXPECT_TRUE(result.output.empty());
        if (c.outcome == Outcome::Stopped)
        {
            EXPECT_EQ(result.stack, std::vector<u256>{42}) << "the condition is consumed";
        }
    }

    // Zero lets execution go on to push 9, while 7 ends it at the invalid instruction. The tracked
    // height is 1 in both runs, since it is known before anything is executed.
    for (u256 const& condition : {u256(0), u256(7)})
    {
        CompilerContext context;
        context << condition;
        context.appendConditionalInvalid();
        context << u256(9) << Instruction::STOP;
        EXPECT_EQ(context.stackHeight(), 1u);
        ExecutionResult const result = run(context);
        if (condition == 0)
        {
            EXPECT_EQ(result.stack, std::vector<u256>{9});
        }
        else
        {
            EXPECT_EQ(result.outcome, dev::test::Outcome::InvalidInstruction);
        }
    }

    CompilerContext context;
    context.appendRevert();
    // The operands of REVERT are pushes, which operations() leaves out, so a single instruction
    // remains.
    EXPECT_EQ(operations(context), (std::vector<Instruction>{Instruction::REVERT}));
    EXPECT_EQ(run(context).outcome, dev::test::Outcome::Reverted);
}

TEST(CompilerContext, inlineAssemblyReachesNamedSlots)
{
    CompilerContext context;
    context << u256(10) << u256(20); // a b
    // The names are listed from the bottom up, the last one being the top of the stack. The
    // snippet computes t = 10 + 20, stores 30 in b and 3 in a, and drops t at the end of its
    // block, so the height is 2 again.
    context.appendInlineAssembly("{ let t := add(a, b) b := t a := 3 }", {"a", "b"});
    EXPECT_EQ(context.stackHeight(), 2u);
    context << Instruction::STOP;
    EXPECT_EQ(run(context).stack, (std::vector<u256>{3, 30}));

    // Reading b on top is DUP1, a below it DUP2; assigning b with its value on top is SWAP1 POP.
    CompilerContext reads;
    reads << u256(1) << u256(2);
    reads.appendInlineAssembly("{ pop(b) pop(a) b := 5 }", {"a", "b"});
    // The push of 5 is missing from the list because operations() leaves pushes out.
    std::vector<Instruction> const ops = operations(reads);
    EXPECT_EQ(ops, (std::vector<Instruction>{Instruction::DUP1, Instruction::POP, Instruction::DUP2, Instruction::POP,
                                             Instruction::SWAP1, Instruction::POP}));
}

TEST(CompilerContext, inlineAssemblyDepthLimit)
{
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
        names.push_back("v" + std::to_string(i));

    // Each slot holds its own index, so the stored value tells which slot was read. The second
    // operand of sstore is evaluated first, so the key is not yet on the stack when the variable
    // is fetched.
    auto compile = [&](std::string const& _text)
    {
        CompilerContext context;
        for (int i = 0; i < 17; ++i)
            context << u256(i);
        context.appendInlineAssembly(_text, names);
        context << Instruction::STOP;
        return run(context);
    };
    // v1 is 16 slots deep: DUP16 reaches it.
    EXPECT_EQ(compile("{ sstore(0, v1) }").storage, (std::map<u256, u256>{{0, 1}}));
    try
    {
        // With 17 slots v16 is 1 deep and v0 is 17 deep, one beyond DUP16; the message names the
        // depth that was needed.
        compile("{ sstore(0, v0) }");
        ADD_FAILURE() << "a slot 17 deep was reached";
    }
    catch (CompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Stack too deep (17), try removing local variables.");
        SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_error);
        ASSERT_TRUE(location);
        // The location refers to the snippet under its pseudo source name, since there is no user
        // source that contains this code.
        EXPECT_EQ(location->sourceName ? *location->sourceName : "", "--CODEGEN--");
    }
    // What the snippet pushed counts too: after one push, v2 is 16 deep and v1 17.
    EXPECT_EQ(compile("{ let x := 7 sstore(x, v2) }").storage, (std::map<u256, u256>{{7, 2}}));
    EXPECT_THROW(compile("{ let x := 7 sstore(x, v1) }"), CompilerError);
}

TEST(CompilerContext, inlineAssemblyFailureReport)
{
    CompilerContext context;
    std::string const text = "{ let x := add(1, }";
    try
    {
        context.appendInlineAssembly(text);
        ADD_FAILURE() << "no error for a broken snippet";
    }
    catch (InternalCompilerError const& _error)
    {
        std::string const message = commentOf(_error);
        EXPECT_EQ(message.rfind("Error parsing/analyzing inline assembly block:\n", 0), 0u) << message;
        EXPECT_NE(message.find(text), std::string::npos) << message;
        EXPECT_NE(message.find("--CODEGEN--"), std::string::npos) << message;
        // Line and column count from 1: the 19th character of the snippet is the closing brace,
        // found where the second argument of add was expected.
        EXPECT_NE(message.find("--CODEGEN--:1:19: Error: "), std::string::npos) << message;
    }
    // Names that are not given are not resolved.
    EXPECT_THROW(context.appendInlineAssembly("{ pop(unknown) }"), InternalCompilerError);
}

TEST(CompilerContext, systemSnippetsNameTheirFunctions)
{
    CompilerContext context;
    // The calling sequence is return tag, argument, then the routine's tag. The tag is named
    // before the routine exists, and the snippet further down fills it in.
    AssemblyItem returnTag = context.pushNewTag();
    context << u256(5) << context.namedTag("double_it").pushTag();
    context.appendJump(AssemblyItem::JumpType::IntoFunction);
    // The jump has already taken the routine's tag off the tracked height. The routine replaces
    // return tag and argument by one result, which the context cannot see, so the height is
    // lowered by 1 by hand.
    context.adjustStackOffset(-1);
    context << returnTag << u256(0) << Instruction::SSTORE << Instruction::STOP;
    // Passing true makes the function reachable under its named tag. It is placed after STOP, so
    // it runs when jumped to and not by falling through.
    context.appendInlineAssembly("{ function double_it(x) -> y { y := mul(x, 2) } }", {}, true);
    EXPECT_EQ(run(context).storage, (std::map<u256, u256>{{0, 10}}));
}

TEST(CompilerContext, laterRoutineBlocksCallEarlierRoutines)
{
    // Code after the first block asks for a routine that calls one placed by the first block.
    CompilerContext context;
    AssemblyItem first = context.pushNewTag();
    context << u256(5) << context.namedTag("double_it").pushTag();
    context.appendJump(AssemblyItem::JumpType::IntoFunction);
    context.adjustStackOffset(-1);
    context << first << u256(0) << Instruction::SSTORE;
    // Same sequence as above; the first SSTORE consumed its result and key, so this call starts
    // from an empty stack again.
    AssemblyItem second = context.pushNewTag();
    context << u256(5) << context.namedTag("add_double").pushTag();
    context.appendJump(AssemblyItem::JumpType::IntoFunction);
    context.adjustStackOffset(-1);
    context << second << u256(1) << Instruction::SSTORE << Instruction::STOP;
    context.appendInlineAssembly("{ function double_it(x) -> y { y := mul(x, 2) } }", {}, true);
    // This block does not define double_it, so the name must resolve to the routine placed by the
    // block before. add_double(5) is 5 + 10 = 15, stored under key 1.
    context.appendInlineAssembly("{ function add_double(x) -> y { y := add(x, double_it(x)) } }", {}, true);
    EXPECT_EQ(run(context).storage, (std::map<u256, u256>{{0, 10}, {1, 15}}));

    // A placed routine is called with its own arity and is never defined a second time.
    EXPECT_THROW(context.appendInlineAssembly("{ function f(x) -> y { y := double_it(x, x) } }", {}, true),
                 InternalCompilerError);
    // Defining the name again is refused even though the arity matches the placed routine.
    EXPECT_THROW(context.appendInlineAssembly("{ function double_it(x) -> y { y := x } }", {}, true), InternalCompilerError);
}

TEST(CompilerContext, lowLevelRoutinesAreEmittedOnce)
{
    CompilerContext context;
    unsigned outerBodies = 0;
    auto inner = [](CompilerContext& _context) { _context << u256(100) << Instruction::ADD; }; // x -> x + 100
    auto outer = [&](CompilerContext& _context)                                                // x y -> x * y + 100
    {
        ++outerBodies;
        _context << Instruction::MUL;
        // Requested while the body of $outer is being generated, so placing the missing routines
        // must go on until the requests made on the way are served as well.
        _context.callLowLevelFunction("$inner", 1, 1, inner);
    };
    context << u256(3) << u256(4);
    context.callLowLevelFunction("$outer", 2, 1, outer);
    context << u256(5) << u256(6);
    context.callLowLevelFunction("$outer", 2, 1, outer);
    // Each call takes two inputs and leaves one output by the declared counts, although no body
    // exists yet: two calls leave two slots.
    EXPECT_EQ(context.stackHeight(), 2u);
    // The routine bodies are appended behind the main code, so without this STOP execution would
    // run into them.
    context << Instruction::STOP;
    context.appendMissingLowLevelFunctions();
    EXPECT_EQ(outerBodies, 1u);
    // 3 * 4 + 100 = 112 and 5 * 6 + 100 = 130, both from the same body.
    EXPECT_EQ(run(context).stack, (std::vector<u256>{112, 130}));

    // A generator that leaves the wrong number of outputs is caught.
    CompilerContext broken;
    // Promises one output, but the generator emits nothing. The call itself goes through, since
    // the mismatch shows once the body is generated.
    broken.callLowLevelFunction("$broken", 0, 1, [](CompilerContext&) {});
    broken << Instruction::STOP;
    try
    {
        broken.appendMissingLowLevelFunctions();
        ADD_FAILURE() << "no error for a wrong output count";
    }
    catch (Exception const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Invalid stack height in low-level function $broken.");
    }
}

TEST(CompilerContext, functionQueue)
{
    Analysed const source("contract C { function f() public {} function g() public {} function h() public {} }");
    FunctionDefinition const& f = source.function("C", "f");
    FunctionDefinition const& g = source.function("C", "g");
    FunctionDefinition const& h = source.function("C", "h");

    CompilerContext context;
    // Looking up a label this way must not create one, or it would queue the function for
    // compilation.
    EXPECT_EQ(context.functionEntryLabelIfExists(f).type(), zol::UndefinedItem);
    // The first request creates the label and queues f; later requests return the same label.
    AssemblyItem const fTag = context.functionEntryLabel(f);
    EXPECT_EQ(fTag.type(), zol::Tag);
    EXPECT_EQ(context.functionEntryLabel(f), fTag);
    EXPECT_EQ(context.functionEntryLabelIfExists(f), fTag);
    context.functionEntryLabel(g);

    // h compiled without a request; f is taken off the queue when it starts.
    context.startFunction(h);
    // The oldest request comes first, and asking for it does not take it off the queue:
    // startFunction does that.
    EXPECT_EQ(context.nextFunctionToCompile(), &f);
    context.startFunction(f);
    EXPECT_EQ(context.nextFunctionToCompile(), &g);
    context.startFunction(g);
    EXPECT_EQ(context.nextFunctionToCompile(), nullptr);
    // Starting a function places its entry label, so the label is the last item until code for the
    // body follows.
    EXPECT_EQ(context.assembly().items().back(), context.functionEntryLabel(g));

    // Contexts are separate.
    CompilerContext other;
    EXPECT_EQ(other.functionEntryLabelIfExists(f).type(), zol::UndefinedItem);
}

TEST(CompilerContext, inheritanceLookups)
{
    Analysed const source(R"(
        library L { function lf(uint) internal pure {} modifier lm { _; } }
        contract A {
            modifier m { _; }
            constructor() public {}
            function f(uint) public {}
            function f(bool) public {}
            function g() public {}
        }
        contract B is A {
            function f(uint) public {}
        }
        contract C is B {
            modifier m { _; }
            function f(bool) public {}
        }
    )");
    CompilerContext context;
    // No hierarchy is set yet, so there is nothing to resolve a contract's virtual function
    // against.
    EXPECT_THROW(context.resolveVirtualFunction(source.function("A", "g")), InternalCompilerError);
    // A library's members resolve to themselves, also without a hierarchy.
    EXPECT_EQ(&context.resolveVirtualFunction(source.function("L", "lf")), &source.function("L", "lf"));
    EXPECT_EQ(&context.resolveVirtualFunctionModifier(source.modifier("L", "lm")), &source.modifier("L", "lm"));

    context.setInheritanceHierarchy(source.hierarchy("C"));
    // The index follows declaration order in A: 0 is f(uint) and 1 is f(bool).
    FunctionDefinition const& afUint = source.function("A", "f", 0);
    FunctionDefinition const& afBool = source.function("A", "f", 1);
    // C overrides f(bool) but not f(uint), so the search for f(uint) has to pass over C's overload
    // with the same name and stops at B.
    EXPECT_EQ(&context.resolveVirtualFunction(afUint), &source.function("B", "f"));
    EXPECT_EQ(&context.resolveVirtualFunction(afBool), &source.function("C", "f"));
    EXPECT_EQ(&context.resolveVirtualFunction(source.function("A", "g")), &source.function("A", "g"));
    // super in C's code skips C; in B's code it skips B and the overload with other argument types.
    EXPECT_EQ(&context.superFunction(afUint, source.contract("C")), &source.function("B", "f"));
    EXPECT_EQ(&context.superFunction(afUint, source.contract("B")), &afUint);
    try
    {
        // A is the last contract in the hierarchy, so nothing follows it. A contract outside the
        // hierarchy is a different error, checked next.
        context.superFunction(afUint, source.contract("A"));
        ADD_FAILURE() << "a super function beyond the hierarchy";
    }
    catch (InternalCompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Super function f not found.");
    }
    try
    {
        context.superFunction(afUint, source.contract("L"));
        ADD_FAILURE() << "a base outside the hierarchy";
    }
    catch (InternalCompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Base not found in inheritance hierarchy.");
    }

    // B declares no constructor and is passed over; after A there is none left, which gives null
    // and not an error.
    EXPECT_EQ(context.nextConstructor(source.contract("C")), source.contract("A").constructor());
    EXPECT_EQ(context.nextConstructor(source.contract("A")), nullptr);
    EXPECT_EQ(&context.resolveVirtualFunctionModifier(source.modifier("A", "m")), &source.modifier("C", "m"));

    // Another hierarchy forgets what the lookups of the last one found.
    context.setInheritanceHierarchy(source.hierarchy("B"));
    // C is no longer part of the hierarchy, so A's own f(bool) is the answer; a result kept from
    // the earlier lookup would still name C's override.
    EXPECT_EQ(&context.resolveVirtualFunction(afBool), &afBool);
    EXPECT_EQ(&context.resolveVirtualFunctionModifier(source.modifier("A", "m")), &source.modifier("A", "m"));
    EXPECT_EQ(&context.superFunction(afUint, source.contract("B")), &afUint);
    EXPECT_THROW(context.superFunction(afUint, source.contract("C")), InternalCompilerError);
    context.setInheritanceHierarchy(source.hierarchy("C"));

    try
    {
        // Neither a compiled contract nor a callback has been given so far, so the lookup has
        // nowhere to turn.
        context.compiledContract(source.contract("A"));
        ADD_FAILURE() << "a contract that was never compiled";
    }
    catch (InternalCompilerError const& _error)
    {
        EXPECT_EQ(commentOf(_error), "Compiled contract not found.");
    }
    zol::Assembly compiledA;
    unsigned requests = 0;
    // The callback returns a reference and the context keeps the result, so compiledA must live as
    // long as the context uses it.
    context.setContractCompilationCallback(
        [&](ContractDefinition const& _contract) -> zol::Assembly const&
        {
            ++requests;
            EXPECT_EQ(&_contract, &source.contract("A"));
            return compiledA;
        });
    EXPECT_EQ(&context.compiledContract(source.contract("A")), &compiledA);
    EXPECT_EQ(&context.compiledContract(source.contract("A")), &compiledA);
    EXPECT_EQ(requests, 1u) << "a contract compiled on demand is kept";

    // A refusal without a place gets the place of the node being compiled.
    context.setContractCompilationCallback([](ContractDefinition const&) -> zol::Assembly const&
                                           { CORVEL_THROW(CompilerError() << errinfo_comment("refused")); });
    CompilerContext::LocationSetter locationSetter(context, source.contract("B"));
    try
    {
        // Asks for C because A's assembly is already kept, so asking for A would not reach the new
        // callback.
        context.compiledContract(source.contract("C"));
        ADD_FAILURE() << "the refusal was lost";
    }
    catch (CompilerError const& _error)
    {
        SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_error);
        ASSERT_TRUE(location);
        // The place is B, the node set by the location setter, and not C, the contract that was
        // asked for.
        EXPECT_EQ(*location, source.contract("B").location());
    }
}

} // namespace
} // namespace dev::corvel::test
