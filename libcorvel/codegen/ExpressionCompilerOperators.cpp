// Unary and binary operators and their instruction sequences.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// A literal, or an expression the analysis folded into a constant.
bool isLiteralLike(Expression const& _expression)
{
    // The type test also catches compound constants: 2 + 3 is not a Literal node, but its
    // annotated type is a rational number, and the visitors below emit a single push for it.
    return dynamic_cast<Literal const*>(&_expression) ||
           _expression.annotation().type->category() == Type::Category::RationalNumber;
}

// False for anything that is not an integer type, so callers then pick the unsigned instructions.
bool isSignedInteger(Type const& _type)
{
    auto const* integer = dynamic_cast<IntegerType const*>(&_type);
    return integer && integer->isSigned();
}

} // namespace

// Not, BitNot, Add and Sub work on the value that visiting the operand leaves on the stack.
// Delete, Inc and Dec work through m_currentLValue, which that visit must have set; they reset it
// after the write so that no later expression picks up a stale place.
bool ExpressionCompiler::visit(UnaryOperation const& _unaryOperation)
{
    CompilerContext::LocationSetter locationSetter(m_context, _unaryOperation);
    Type const& type = *_unaryOperation.annotation().type;
    // A folded constant such as -5 is pushed whole. The operand is not visited, so it must not be
    // expected to have left code or a value behind.
    if (type.category() == Type::Category::RationalNumber)
    {
        m_context << type.literalValue(nullptr);
        return false;
    }
    _unaryOperation.subExpression().accept(*this);
    switch (_unaryOperation.getOperator())
    {
    case Token::Not:
        m_context << Instruction::ISZERO;
        break;
    case Token::BitNot:
        // NOT flips all 256 bits, also those above a narrow type: a uint8 of 0x0f becomes a word
        // that ends in 0xf0 with the higher bits set. Code that reads the whole word needs a
        // cleaning conversion first.
        m_context << Instruction::NOT;
        break;
    case Token::Add:
        break;
    case Token::Sub:
        m_context << u256(0) << Instruction::SUB; // 0 - x
        break;
    case Token::Delete:
        internalAssert(m_currentLValue, "LValue not retrieved.");
        // The true lets setToZero use up the reference, and delete itself has no value, so nothing
        // stays on the stack.
        m_currentLValue->setToZero(_unaryOperation.location(), true);
        m_currentLValue.reset();
        break;
    case Token::Inc:
    case Token::Dec:
    {
        internalAssert(m_currentLValue, "LValue not retrieved.");
        // The slots taken by the reference: two for a storage slot with a byte offset, none for a
        // place that needs no reference. The swap loops below are sized by it.
        unsigned const lvalueSize = m_currentLValue->sizeOnStack();
        m_currentLValue->retrieveValue(_unaryOperation.location()); // ref v
        bool const postfix = !_unaryOperation.isPrefixOperation();
        if (postfix)
        {
            // The loop below carries a single value slot under the reference; a wider value would
            // be torn apart.
            unimplementedAssert(type.sizeOnStack() == 1, "Stack size != 1 not implemented.");
            // With a two-slot reference the stack is r1 r2 v v, and SWAP3, SWAP2, SWAP1 turn it
            // into v r1 r2 v.
            m_context << Instruction::DUP1; // ref v v
            // The old value goes below the reference: v ref v.
            for (unsigned i = lvalueSize + 1; i > 0 && lvalueSize > 0; --i)
                m_context << swapInstruction(i);
        }
        // SUB subtracts the second slot from the top one, so Dec swaps the 1 below the value to
        // get v - 1 instead of 1 - v.
        if (_unaryOperation.getOperator() == Token::Inc)
            m_context << u256(1) << Instruction::ADD;
        else
            m_context << u256(1) << Instruction::SWAP1 << Instruction::SUB;
        // The reference back on top: [v] new ref.
        for (unsigned i = lvalueSize; i > 0; --i)
            m_context << swapInstruction(i);
        // Postfix consumes the new value and leaves the saved old one as the result; prefix keeps
        // the new one. From 5, both forms of increment store 6, but postfix yields 5 and prefix 6.
        m_currentLValue->storeValue(type, _unaryOperation.location(), postfix);
        m_currentLValue.reset();
        break;
    }
    default:
        internalAssert(false, std::string("Invalid unary operator: ") + Token::toString(_unaryOperation.getOperator()));
    }
    return false;
}

bool ExpressionCompiler::visit(BinaryOperation const& _binaryOperation)
{
    CompilerContext::LocationSetter locationSetter(m_context, _binaryOperation);
    Expression const& leftExpression = _binaryOperation.leftExpression();
    Expression const& rightExpression = _binaryOperation.rightExpression();
    TypePointer const& commonType = _binaryOperation.annotation().commonType;
    internalAssert(commonType, "");
    Token::Value const op = _binaryOperation.getOperator();

    // These two have to branch off before any operand is evaluated, because the right one may be
    // skipped at run time while the code below evaluates both.
    if (op == Token::And || op == Token::Or)
    {
        appendAndOrOperatorCode(_binaryOperation);
        return false;
    }
    if (commonType->category() == Type::Category::RationalNumber)
    {
        m_context << commonType->literalValue(nullptr);
        return false;
    }

    // A value narrower than a word can carry stray bits above its width. An addition tolerates
    // them, since the low result bits depend on the low input bits alone, but instructions such as
    // LT or DIV read the whole word.
    bool const cleanupNeeded = cleanupNeededForOp(commonType->category(), op);
    TypePointer const& leftTargetType = commonType;
    // A shift amount keeps a type of its own, because its width has nothing to do with that of the
    // shifted value. For a literal amount, mobileType supplies the type to convert to.
    TypePointer rightTargetType = Token::isShiftOp(op) ? rightExpression.annotation().type->mobileType() : commonType;
    internalAssert(rightTargetType, "");

    // With the optimiser a literal goes last, so that it can be folded into the instruction that follows.
    bool const swap =
        m_optimise && Token::isCommutativeOp(op) && isLiteralLike(rightExpression) && !isLiteralLike(leftExpression);
    if (swap)
    {
        // Evaluating the left side first cannot be noticed here: the right side is a constant
        // without side effects, and a commutative operator accepts its operands in either order.
        leftExpression.accept(*this);
        utils().convertType(*leftExpression.annotation().type, *leftTargetType, cleanupNeeded);
        rightExpression.accept(*this);
        utils().convertType(*rightExpression.annotation().type, *rightTargetType, cleanupNeeded); // left right
    }
    else
    {
        // Right goes first so that left ends on top, where the instructions take their first
        // operand: for 7 - 2 the stack is 2 7 and SUB gives 5. Side effects of the right operand
        // therefore happen before those of the left.
        rightExpression.accept(*this);
        utils().convertType(*rightExpression.annotation().type, *rightTargetType, cleanupNeeded);
        leftExpression.accept(*this);
        utils().convertType(*leftExpression.annotation().type, *leftTargetType, cleanupNeeded); // right left
    }

    if (Token::isShiftOp(op))
        appendShiftOperatorCode(op, *leftTargetType, *rightTargetType);
    else if (Token::isCompareOp(op))
        appendCompareOperatorCode(op, *commonType);
    else
        appendOrdinaryBinaryOperatorCode(op, *commonType);
    return false;
}

// For a false left operand of And, ISZERO turns the copy into 1, the jump is taken and the false
// below it remains as the result. Or jumps on the copy as it is.
void ExpressionCompiler::appendAndOrOperatorCode(BinaryOperation const& _binaryOperation)
{
    Token::Value const op = _binaryOperation.getOperator();
    internalAssert(op == Token::Or || op == Token::And, "");
    _binaryOperation.leftExpression().accept(*this); // left
    m_context << Instruction::DUP1;
    if (op == Token::And)
        m_context << Instruction::ISZERO;
    // The left operand decides: it stays as the result.
    zol::AssemblyItem endLabel = m_context.appendConditionalJump(); // left
    // Dropping the left value before the right one is pushed keeps the stack height at the label
    // the same on both paths.
    m_context << Instruction::POP;
    _binaryOperation.rightExpression().accept(*this); // right
    m_context << endLabel;
}

void ExpressionCompiler::appendCompareOperatorCode(Token::Value _operator, Type const& _type)
{
    // Stack: right left
    internalAssert(_type.sizeOnStack() == 1, "Comparison of multi-slot types.");
    if (_operator == Token::Equal || _operator == Token::NotEqual)
    {
        if (auto const* function = dynamic_cast<FunctionType const*>(&_type);
            function && function->kind() == FunctionType::Kind::Internal)
        {
            // Only the runtime entry counts: creation code carries a second tag above it.
            m_context << u256(0xffffffff) << Instruction::AND << Instruction::SWAP1 << u256(0xffffffff) << Instruction::AND;
        }
        // Equality looks at the bare bits, so signedness matters only for the ordering operators
        // below.
        m_context << Instruction::EQ;
        if (_operator == Token::NotEqual)
            m_context << Instruction::ISZERO;
        return;
    }
    // As a plain word -1 is 2^256 - 1, so LT would place it above 1; SLT orders the two correctly.
    bool const isSigned = isSignedInteger(_type);
    switch (_operator)
    {
    case Token::LessThan:
        m_context << (isSigned ? Instruction::SLT : Instruction::LT);
        break;
    case Token::GreaterThan:
        m_context << (isSigned ? Instruction::SGT : Instruction::GT);
        break;
    case Token::LessThanOrEqual:
        // There is no instruction for <=, so it is computed as "not greater": for 3 <= 3 the
        // comparison gives 0 and ISZERO makes it 1.
        m_context << (isSigned ? Instruction::SGT : Instruction::GT) << Instruction::ISZERO;
        break;
    case Token::GreaterThanOrEqual:
        m_context << (isSigned ? Instruction::SLT : Instruction::LT) << Instruction::ISZERO;
        break;
    default:
        internalAssert(false, "Unknown comparison operator.");
    }
}

void ExpressionCompiler::appendOrdinaryBinaryOperatorCode(Token::Value _operator, Type const& _type)
{
    if (Token::isArithmeticOp(_operator))
        appendArithmeticOperatorCode(_operator, _type);
    else if (Token::isBitOp(_operator))
        appendBitOperatorCode(_operator);
    else
        internalAssert(false, "Unknown binary operator.");
}

void ExpressionCompiler::appendArithmeticOperatorCode(Token::Value _operator, Type const& _type)
{
    // Stack: right left
    unimplementedAssert(_type.category() != Type::Category::FixedPoint, "Not yet implemented - FixedPointType.");
    // Casting to a reference throws for any type that is not an integer, so the cases below can
    // rely on having one.
    auto const& integer = dynamic_cast<IntegerType const&>(_type);
    bool const isSigned = integer.isSigned();
    switch (_operator)
    {
    case Token::Add:
        // ADD, SUB and MUL wrap at 2^256 and serve signed and unsigned words alike. A narrow
        // result is not cut here: 200 + 100 as uint8 leaves 300 on the stack.
        m_context << Instruction::ADD;
        break;
    case Token::Sub:
        m_context << Instruction::SUB;
        break;
    case Token::Mul:
        m_context << Instruction::MUL;
        break;
    case Token::Exp:
        m_context << Instruction::EXP;
        break;
    case Token::Div:
    case Token::Mod:
        // A zero divisor stops the program.
        m_context << Instruction::DUP2 << Instruction::ISZERO;
        // DUP2 has fetched the divisor from under the dividend. Without this test the division
        // instructions would quietly yield 0.
        m_context.appendConditionalInvalid();
        // The signed forms truncate toward zero: -7 / 2 is -3 and -7 % 2 is -1.
        if (_operator == Token::Div)
            m_context << (isSigned ? Instruction::SDIV : Instruction::DIV);
        else
            m_context << (isSigned ? Instruction::SMOD : Instruction::MOD);
        break;
    default:
        internalAssert(false, "Unknown arithmetic operator.");
    }
}

void ExpressionCompiler::appendBitOperatorCode(Token::Value _operator)
{
    switch (_operator)
    {
    case Token::BitOr:
        m_context << Instruction::OR;
        break;
    case Token::BitXor:
        m_context << Instruction::XOR;
        break;
    case Token::BitAnd:
        m_context << Instruction::AND;
        break;
    default:
        internalAssert(false, "Unknown bit operator.");
    }
}

void ExpressionCompiler::appendShiftOperatorCode(Token::Value _operator, Type const& _valueType, Type const& _shiftAmountType)
{
    // Stack: amount value
    internalAssert(_valueType.category() == Type::Category::Integer || _valueType.category() == Type::Category::FixedBytes,
                   "Only integer and fixed bytes type supported for shifts.");
    bool const valueSigned = isSignedInteger(_valueType);
    bool amountSigned = false;
    if (auto const* rational = dynamic_cast<RationalNumberType const*>(&_shiftAmountType))
    {
        auto integer = rational->integerType();
        internalAssert(integer, "");
        internalAssert(!integer->isSigned(), "");
    }
    else
    {
        auto const* integer = dynamic_cast<IntegerType const*>(&_shiftAmountType);
        internalAssert(integer, "Invalid shift amount type.");
        amountSigned = integer->isSigned();
    }
    // DUP3 reaches the amount below the value and the pushed zero, so SLT computes amount < 0.
    // Unchecked, an amount of -1 would count as 2^256 - 1.
    if (amountSigned)
    {
        // A negative amount stops the program.
        m_context << u256(0) << Instruction::DUP3 << Instruction::SLT;
        m_context.appendConditionalInvalid();
    }
    m_context << Instruction::SWAP1; // value amount

    bool const hasShifts = m_context.orvixVersion().hasBitwiseShifting();
    switch (_operator)
    {
    // Without a shift instruction, 3 << 4 becomes 3 * 2^4 = 48. From 256 on the power wraps to 0,
    // which gives 0 just as SHL does.
    case Token::SHL:
        if (hasShifts)
            m_context << Instruction::SHL;
        else
            m_context << u256(2) << Instruction::EXP << Instruction::MUL;
        break;
    case Token::SAR:
        // The signed case divides even where shift instructions exist, because the SAR instruction
        // rounds down: -7 by 1 would give -4, while division gives -3. For unsigned values a power
        // wrapped to 0 makes DIV return 0, in line with SHR.
        if (hasShifts && !valueSigned)
            m_context << Instruction::SHR;
        else if (!valueSigned)
            m_context << u256(2) << Instruction::EXP << Instruction::SWAP1 << Instruction::DIV;
        else
        {
            // Rounds toward zero. 2^255 reads as negative in SDIV, so divide in two steps of at most 2^128 each
            // (for amounts up to 255; larger amounts give 0 either way).
            m_context << u256(2) << Instruction::DUP2 << Instruction::DIV;            // value amount half
            // The rest is found by subtraction, so an odd amount loses nothing: 9 splits into 4
            // and 5.
            m_context << Instruction::DUP1 << Instruction::SWAP2 << Instruction::SUB; // value half rest
            m_context << u256(2) << Instruction::EXP;                                 // value half 2^rest
            m_context << Instruction::SWAP1 << u256(2) << Instruction::EXP;           // value 2^rest 2^half
            m_context << Instruction::SWAP1 << Instruction::SWAP2;                    // 2^rest 2^half value
            // For -1000 and amount 9 this is -1000 / 16 = -62, then -62 / 32 = -1, the same as
            // -1000 / 512 truncated.
            m_context << Instruction::SDIV << Instruction::SDIV;                      // value / 2^half / 2^rest
        }
        break;
    default:
        internalAssert(false, "Unknown shift operator.");
    }
}
