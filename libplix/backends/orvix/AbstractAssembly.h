#pragma once

#include <libplix/inlineasm/IdentifierContext.h>

#include <libcore/Common.h>
#include <libcore/SourceLocation.h>

#include <cstdint>
#include <functional>
#include <string>

namespace dev::corvel
{
enum class Instruction : uint8_t;
}

namespace dev::plix
{

/// The sink the code transform writes into. Every operation changes the simulated stack height by a fixed
/// amount, and `stackHeight` is the starting height plus all changes so far; the jumps and the subroutine return
/// take the height of the code that follows them, since that code is not entered from the jump.
class AbstractAssembly
{
public:
    /// Opaque to the code transform: handed out by the implementation, stored and passed back.
    using LabelID = uint64_t;

    virtual ~AbstractAssembly() = default;

    virtual void setSourceLocation(SourceLocation const& _location) = 0;
    virtual int stackHeight() const = 0;
    /// Height: results - arguments of the opcode.
    virtual void appendInstruction(corvel::Instruction _instruction) = 0;
    /// Height: +1.
    virtual void appendConstant(u256 const& _constant) = 0;
    /// Places the label here, as a jump destination. Height: 0.
    virtual void appendLabel(LabelID _labelId) = 0;
    /// Pushes the label's code position. Height: +1.
    virtual void appendLabelReference(LabelID _labelId) = 0;
    virtual LabelID newLabelId() = 0;
    /// The same name always gives the same id on one assembly.
    virtual LabelID namedLabel(std::string const& _name) = 0;
    /// Pushes the identity of the named library, filled in at linking. Height: +1.
    virtual void appendLinkerSymbol(std::string const& _name) = 0;

    /// Jumps to the position on top of the stack. Height: -1, then +_stackDiffAfter.
    virtual void appendJump(int _stackDiffAfter) = 0;
    /// Height: +_stackDiffAfter.
    virtual void appendJumpTo(LabelID _labelId, int _stackDiffAfter) = 0;
    /// Jumps when the top of the stack is not zero, consuming it. Height: -1.
    virtual void appendJumpToIf(LabelID _labelId) = 0;
    /// Starts a subroutine entered with `_arguments` items on the stack. Height: +_arguments.
    virtual void appendBeginsub(LabelID _labelId, int _arguments) = 0;
    /// Height: +_returns - _arguments.
    virtual void appendJumpsub(LabelID _labelId, int _arguments, int _returns) = 0;
    /// Height: -_returns, then +_stackDiffAfter.
    virtual void appendReturnsub(int _returns, int _stackDiffAfter) = 0;

    /// Pushes the size of the finished code. Height: +1.
    virtual void appendAssemblySize() = 0;
};

/// How the owner of the surrounding code answers for names that an assembly block uses but does not declare.
/// Copied by value by its users.
struct ExternalIdentifierAccess
{
    using CodeGenerator = std::function<void(corvel::assembly::Identifier const&, IdentifierContext, AbstractAssembly&)>;

    /// The number of stack slots of a name, for the analyser.
    ExternalIdentifierResolver resolve;
    /// Emits the code that pushes the name's value (RValue) or stores the top of the stack into it (LValue); it
    /// must change the height by exactly the slot count `resolve` gave, up for a read and down for a store.
    CodeGenerator generateCode;
};

} // namespace dev::plix
