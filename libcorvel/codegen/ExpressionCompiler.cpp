// Expressions: the conditional operator, assignments, tuples and inline arrays, identifiers and literals.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

ExpressionCompiler::~ExpressionCompiler() = default;

// Dispatches on the kind of the node. The visitors call accept on subexpressions themselves where
// the order of evaluation or the stack layout matters.
void ExpressionCompiler::compile(Expression const& _expression)
{
    _expression.accept(*this);
}

// Tells whether unused high bits in an operand could change the result. Addition can do without
// cleaning, as the low bits of a sum depend on the low bits of the operands alone.
bool ExpressionCompiler::cleanupNeededForOp(Type::Category _category, Token::Value _op)
{
    // An exponent with dirty bits would be taken as a different number.
    if (Token::isCompareOp(_op) || Token::isShiftOp(_op) || _op == Token::Exp)
        return true;
    // Division mixes high bits into low ones. An 8-bit 2 held as the dirty word 258 would give 258
    // / 2 = 129 instead of 1.
    return _category == Type::Category::Integer && (_op == Token::Div || _op == Token::Mod);
}

// Evaluates just the chosen branch. Both branches are converted to the common result type, so the
// stack has the same shape where they meet.
bool ExpressionCompiler::visit(Conditional const& _condition)
{
    CompilerContext::LocationSetter locationSetter(m_context, _condition);
    Type const& resultType = *_condition.annotation().type;
    unsigned const size = resultType.sizeOnStack();
    _condition.condition().accept(*this);
    // Jumps when the condition is true, so the false branch comes first in the code and needs the
    // jump to the end tag.
    zol::AssemblyItem trueTag = m_context.appendConditionalJump();
    _condition.falseExpression().accept(*this);
    utils().convertType(*_condition.falseExpression().annotation().type, resultType);
    zol::AssemblyItem endTag = m_context.appendJumpToNew();
    m_context << trueTag;
    // On this path the false branch's value was never pushed.
    m_context.adjustStackOffset(-int(size));
    _condition.trueExpression().accept(*this);
    utils().convertType(*_condition.trueExpression().annotation().type, resultType);
    m_context << endTag; // value
    return false;
}

// Evaluates the right side before the left, so side effects on the right come first. The assigned
// value stays on the stack as the value of the expression, except for tuples.
bool ExpressionCompiler::visit(Assignment const& _assignment)
{
    CompilerContext::LocationSetter locationSetter(m_context, _assignment);
    Token::Value const op = _assignment.assignmentOperator();
    Token::Value const binOp = op == Token::Assign ? op : Token::AssignmentToBinaryOp(op);
    Expression const& lhs = _assignment.leftHandSide();
    Expression const& rhs = _assignment.rightHandSide();
    TypePointer const& lhsType = lhs.annotation().type;
    TypePointer const& assignmentType = _assignment.annotation().type;
    if (lhsType->category() == Type::Category::Tuple)
    {
        // A tuple assignment has the empty tuple as its type, so it yields no value and cannot be
        // used as an operand.
        internalAssert(*assignmentType == TupleType(), "");
        internalAssert(op == Token::Assign, "");
    }
    else
        internalAssert(*assignmentType == *lhsType, "");

    bool const cleanupNeeded = op != Token::Assign && cleanupNeededForOp(lhsType->category(), binOp);

    rhs.accept(*this);
    TypePointer const& rhsType = rhs.annotation().type;
    // A shift amount keeps a type of its own, independent of the shifted value. For other
    // operators the right side is brought towards the type on the left, which the compound case
    // below relies on.
    TypePointer rightIntermediateType = Token::isShiftOp(binOp) ? rhsType->mobileType() : rhsType->closestTemporaryType(lhsType);
    internalAssert(rightIntermediateType, "");
    utils().convertType(*rhsType, *rightIntermediateType, cleanupNeeded); // rhs

    // Leaves the reference, if it needs slots, above the right value and sets m_currentLValue to
    // describe it.
    lhs.accept(*this);
    internalAssert(m_currentLValue, "LValue not retrieved.");

    if (op == Token::Assign)
        m_currentLValue->storeValue(*rightIntermediateType, _assignment.location());
    else
    {
        internalAssert(lhsType->isValueType(), "Compound operators only available for value types.");
        unsigned const lvalueSize = m_currentLValue->sizeOnStack();
        unsigned const itemSize = assignmentType->sizeOnStack();
        // Stack: rhs(k) ref(l)
        if (lvalueSize > 0)
        {
            // The reference is needed twice, to read and to store, and reading uses up a copy.
            // With k = 1 and l = 2, `rhs r0 r1` first becomes `rhs r0 r1 rhs` and then `rhs r0 r1
            // rhs r0 r1`. A location without stack slots skips this and uses the right value
            // directly.
            utils().copyToStackTop(lvalueSize + itemSize, itemSize);
            utils().copyToStackTop(itemSize + lvalueSize, lvalueSize); // rhs ref rhs ref
        }
        m_currentLValue->retrieveValue(_assignment.location(), true); // rhs ref rhs current
        // The source and target types are the same, so this call matters just for its cleanup
        // flag, which covers the left operand as the earlier conversion covered the right.
        utils().convertType(*lhsType, *lhsType, cleanupNeeded);
        if (Token::isShiftOp(binOp))
            appendShiftOperatorCode(binOp, *lhsType, *rightIntermediateType);
        else
        {
            internalAssert(*rightIntermediateType == *lhsType, "");
            appendOrdinaryBinaryOperatorCode(binOp, *lhsType);
        } // rhs ref result
        if (lvalueSize > 0)
        {
            // Puts the result where the old right value was, beneath the reference, as storeValue
            // expects. With k = 1 and l = 2, SWAP3 turns `rhs r0 r1 result` into `result r0 r1
            // rhs`, and POP drops the old value. Further slots follow at the same distance, since
            // each round shortens the stack by one.
            Instruction const swap = checkedSwap(itemSize + lvalueSize, _assignment.location());
            for (unsigned i = 0; i < itemSize; ++i)
                m_context << swap << Instruction::POP; // result ref
        }
        m_currentLValue->storeValue(*assignmentType, _assignment.location()); // result
    }
    // The location has been used up. Left in place, it would trip the assertion in setLValue at
    // the next variable.
    m_currentLValue.reset();
    return false;
}

// Serves both inline arrays, which are written to fresh memory, and tuples, whose components stay
// side by side on the stack.
bool ExpressionCompiler::visit(TupleExpression const& _tuple)
{
    if (_tuple.isInlineArray())
    {
        auto const& arrayType = dynamic_cast<ArrayType const&>(*_tuple.annotation().type);
        internalAssert(!arrayType.isDynamicallySized(), "Cannot create dynamically sized inline array.");
        m_context << std::max(u256(32), arrayType.memorySize());
        utils().allocateMemory();       // start
        // Two copies of the pointer: the lower one is the result, the upper one advances as the
        // elements are written.
        m_context << Instruction::DUP1; // start pos
        for (ASTPointer<Expression> const& component : _tuple.components())
        {
            component->accept(*this);
            // Elements may have different types, so each is converted to the array's base type and
            // cleaned before it reaches memory.
            utils().convertType(*component->annotation().type, *arrayType.baseType(), true);
            utils().storeInMemoryDynamic(*arrayType.baseType(), true); // start pos'
        }
        m_context << Instruction::POP; // start
        return false;
    }

    bool const lValueRequested = _tuple.annotation().lValueRequested;
    std::vector<std::unique_ptr<LValue>> lvalues;
    for (ASTPointer<Expression> const& component : _tuple.components())
        if (component)
        {
            component->accept(*this);
            if (lValueRequested)
            {
                internalAssert(m_currentLValue, "");
                // Moving the location out also empties m_currentLValue, so the next component can
                // set its own.
                lvalues.push_back(std::move(m_currentLValue));
            }
        }
        else if (lValueRequested)
            lvalues.push_back(nullptr);
    if (lValueRequested)
    {
        // Parentheses around one expression are a tuple of one. `(x) = 1` passes on the location
        // of x itself, without a tuple around it.
        if (lvalues.size() == 1)
            m_currentLValue = std::move(lvalues.front());
        else
            m_currentLValue = std::make_unique<TupleObject>(m_context, std::move(lvalues));
    }
    return false;
}

bool ExpressionCompiler::visit(NewExpression const&)
{
    // The call that applies `new` creates the contract or array.
    return false;
}

// Pushes what the name stands for, which for some kinds of declaration is nothing at all. The code
// that handles the surrounding expression must know which kinds leave no slot.
void ExpressionCompiler::endVisit(Identifier const& _identifier)
{
    CompilerContext::LocationSetter locationSetter(m_context, _identifier);
    Declaration const* declaration = _identifier.annotation().referencedDeclaration;
    if (auto const* magic = dynamic_cast<MagicVariableDeclaration const*>(declaration))
    {
        switch (magic->type()->category())
        {
        case Type::Category::Integer: // now
            m_context << Instruction::TIMESTAMP;
            break;
        case Type::Category::Contract: // this, super
            // `super` pushes nothing, as it merely steers which function a member name resolves
            // to; `this` is a real value.
            if (!dynamic_cast<ContractType const&>(*magic->type()).isSuper())
                m_context << Instruction::IDENTITY;
            break;
        default:
            // msg, tx, block, abi and the built-in functions: their members and calls are compiled there.
            break;
        }
    }
    else if (auto const* function = dynamic_cast<FunctionDefinition const*>(declaration))
        utils().pushCombinedFunctionEntryLabel(m_context.resolveVirtualFunction(*function), true);
    else if (auto const* variable = dynamic_cast<VariableDeclaration const*>(declaration))
        appendVariable(*variable, _identifier);
    else if (auto const* contract = dynamic_cast<ContractDefinition const*>(declaration))
    {
        // A library's name stands for the deployed library and can be called through, so it has a
        // value. The name of any other contract pushes nothing.
        if (contract->isLibrary())
            m_context.appendLibraryIdentity(contract->fullyQualifiedName());
    }
    else if (dynamic_cast<EventDefinition const*>(declaration) || dynamic_cast<EnumDefinition const*>(declaration) ||
             dynamic_cast<StructDefinition const*>(declaration) || dynamic_cast<ModifierDefinition const*>(declaration) ||
             dynamic_cast<ImportDirective const*>(declaration))
    {
        // A type, an event, a modifier or an import alias has no value of its own.
    }
    else
        CORVEL_THROW(InternalCompilerError() << errinfo_sourceLocation(_identifier.location())
                                             << errinfo_comment("Identifier type not expected in expression context."));
}

// Number and boolean literals become a constant on the stack, computed at compile time by their
// type.
void ExpressionCompiler::endVisit(Literal const& _literal)
{
    CompilerContext::LocationSetter locationSetter(m_context, _literal);
    TypePointer const& type = _literal.annotation().type;
    switch (type->category())
    {
    case Type::Category::RationalNumber:
    case Type::Category::Integer:
    case Type::Category::Bool:
        m_context << type->literalValue(&_literal);
        break;
    case Type::Category::StringLiteral:
        // Materialised where it is converted or stored.
        break;
    default:
        unimplementedAssert(false, "Only integer, boolean and string literals implemented for now.");
        break;
    }
}
