/*
 * Walks a type-checked source unit and reports unused local variables, deprecated members,
 * constant division by zero and other suspicious code, mostly as warnings. Entering a contract or
 * function sets state that the visits below it read, and leaving clears it. Use counts gather
 * while a function is walked and are judged when it is left. The types, purity flags and
 * referenced declarations it reads are annotations that have to be filled in beforehand.
 */
#include <libcorvel/analysis/StaticAnalyzer.h>

#include <libcorvel/analysis/ConstantEvaluator.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <memory>
#include <string>

using namespace std;

namespace dev::corvel
{

namespace
{

// Only pure expressions reach the evaluator. When it gives no value, or one that is not a rational
// number, the cast yields null and the answer is false, so an unknown divisor is not reported as
// zero.
bool isConstantZero(Expression const& _expression, ErrorReporter& _errorReporter)
{
    if (!_expression.annotation().isPure)
        return false;
    // The running code divides integers, so a fractional step (`A / B * B` with constants 7 and 2) proves nothing.
    TypePointer value = ConstantEvaluator(_errorReporter, 0, make_shared<ConstantEvaluator::TypeMap>(),
                                          ConstantEvaluator::Arithmetic::IntegerSteps)
                            .evaluate(_expression);
    auto const* rational = dynamic_cast<RationalNumberType const*>(value.get());
    return rational && rational->isZero();
}

// Goes by the type, not the name, so a variable that happens to be called msg is not mistaken for
// the built-in object. An expression without a type yields false.
bool isMagic(Expression const& _expression, MagicType::Kind _kind)
{
    auto const* magic = dynamic_cast<MagicType const*>(_expression.annotation().type.get());
    return magic && magic->kind() == _kind;
}

/// The identifier `this`, also within parentheses, or null.
Identifier const* thisIdentifier(Expression const* _expression)
{
    // Strips one pair of parentheses per turn, so ((this)) is found. An omitted component is a
    // null pointer and has to be tested before it is followed.
    while (auto const* tuple = dynamic_cast<TupleExpression const*>(_expression))
    {
        if (tuple->isInlineArray() || tuple->components().size() != 1 || !tuple->components().front())
            return nullptr;
        _expression = tuple->components().front().get();
    }
    auto const* identifier = dynamic_cast<Identifier const*>(_expression);
    return identifier && identifier->name() == "this" ? identifier : nullptr;
}

} // namespace

StaticAnalyzer::StaticAnalyzer(ErrorReporter& _errorReporter)
    : m_errorReporter(_errorReporter)
{
}

bool StaticAnalyzer::analyze(SourceUnit const& _sourceUnit)
{
    _sourceUnit.accept(*this);
    // Errors the reporter held before this walk make the result false as well.
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

bool StaticAnalyzer::v050() const
{
    return m_currentContract && m_currentContract->sourceUnit().annotation().enabledFeatures.count(ExperimentalFeature::V050);
}

bool StaticAnalyzer::visit(ContractDefinition const& _contract)
{
    m_library = _contract.isLibrary();
    m_currentContract = &_contract;
    return true;
}

void StaticAnalyzer::endVisit(ContractDefinition const&)
{
    m_library = false;
    m_currentContract = nullptr;
}

bool StaticAnalyzer::visit(FunctionDefinition const& _function)
{
    if (_function.noVisibilitySpecified())
    {
        bool const inInterface =
            m_currentContract && m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface;
        m_errorReporter.warning(_function.location(), "No visibility specified. Defaulting to \"" +
                                                          Declaration::visibilityToString(_function.visibility()) + "\". " +
                                                          (inInterface ? "In interfaces it defaults to external." : ""));
    }
    // Variables are tracked only in a function with a body, so the parameters of a bare
    // declaration bring no unused warning.
    if (_function.isImplemented())
        m_currentFunction = &_function;
    else
        internalAssert(!m_currentFunction, "");
    internalAssert(m_localVarUseCount.empty(), "");
    // Functions that are not public are left out, since a payable function may call them with
    // msg.value set.
    m_nonPayablePublic = _function.isPublic() && !_function.isPayable();
    m_constructor = _function.isConstructor();
    return true;
}

void StaticAnalyzer::endVisit(FunctionDefinition const&)
{
    m_currentFunction = nullptr;
    m_nonPayablePublic = false;
    m_constructor = false;
    // A zero means the name was declared but not mentioned. The map must be empty again before the
    // next function, which its visit asserts.
    for (auto const& [variable, count] : m_localVarUseCount)
        if (count == 0)
            m_errorReporter.warning(variable.second->location(),
                                    variable.second->isCallableParameter()
                                        ? "Unused function parameter. Remove or comment out the variable name to silence "
                                          "this warning."
                                        : "Unused local variable.");
    m_localVarUseCount.clear();
}

bool StaticAnalyzer::visit(VariableDeclaration const& _variable)
{
    if (m_currentFunction)
    {
        internalAssert(_variable.isLocalVariable(), "");
        // emplace keeps an existing entry, so a use counted before the declaration was reached is
        // not reset to 0. Unnamed variables cannot be referred to and are not tracked, which is
        // why removing a parameter's name silences the warning.
        if (!_variable.name().empty())
            m_localVarUseCount.emplace(make_pair(_variable.id(), &_variable), 0);
    }
    else if (_variable.isStateVariable())
    {
        set<StructDefinition const*> structsSeen;
        // uint[2**64] reaches the limit, uint[2**63] does not. The set of seen structs starts
        // empty for each variable, so one variable does not lower the estimate of the next.
        if (TypePointer type = _variable.type(); type && structureSizeEstimate(*type, structsSeen) >= bigint(1) << 64)
            m_errorReporter.warning(_variable.location(),
                                    "Variable covers a large part of storage and thus makes collisions likely. Either use "
                                    "mappings or dynamic arrays and allow their size to be increased only in small "
                                    "quantities per transaction.");
    }
    return true;
}

void StaticAnalyzer::countUse(Declaration const* _declaration)
{
    // A null declaration, a function or a contract fails the cast and is ignored; state variables
    // pass it but are not counted.
    auto const* variable = dynamic_cast<VariableDeclaration const*>(_declaration);
    if (!variable)
        return;
    internalAssert(!variable->name().empty(), "");
    if (variable->isLocalVariable())
        m_localVarUseCount[make_pair(variable->id(), variable)] += 1;
}

bool StaticAnalyzer::visit(Identifier const& _identifier)
{
    // Any mention counts, also as the target of an assignment: after "uint x; x = 1;" the count is
    // 1 and x is not reported.
    if (m_currentFunction)
        countUse(_identifier.annotation().referencedDeclaration);
    return true;
}

bool StaticAnalyzer::visit(InlineAssembly const& _inlineAssembly)
{
    if (m_currentFunction)
        for (auto const& reference : _inlineAssembly.annotation().externalReferences)
            countUse(reference.second.declaration);
    return true;
}

// A return without a value counts nothing, so with "returns (uint r)" an otherwise unmentioned r
// is still reported, while "return 1;" raises its count.
bool StaticAnalyzer::visit(Return const& _return)
{
    // Returning a value assigns every return variable.
    if (m_currentFunction && _return.expression())
        for (auto const& returnParameter : m_currentFunction->returnParameters())
            if (!returnParameter->name().empty())
                m_localVarUseCount[make_pair(returnParameter->id(), returnParameter.get())] += 1;
    return true;
}

bool StaticAnalyzer::visit(ExpressionStatement const& _statement)
{
    if (_statement.expression().annotation().isPure)
        m_errorReporter.warning(_statement.location(), "Statement has no effect.");
    return true;
}

bool StaticAnalyzer::visit(MemberAccess const& _memberAccess)
{
    bool const v050 = this->v050();
    auto const deprecated = [&](string const& _message)
    {
        if (v050)
            m_errorReporter.typeError(_memberAccess.location(), _message);
        else
            m_errorReporter.warning(_memberAccess.location(), _message);
    };
    Expression const& object = _memberAccess.expression();
    string const& member = _memberAccess.memberName();

    if (isMagic(object, MagicType::Kind::Message) && member == "gas")
        deprecated("\"msg.gas\" has been deprecated in favor of \"gasleft()\"");
    if (isMagic(object, MagicType::Kind::Block) && member == "blockhash")
        deprecated("\"block.blockhash()\" has been deprecated in favor of \"blockhash()\"");
    // Libraries are exempt because code run by delegatecall sees its caller's msg.value without
    // being payable itself.
    if (m_nonPayablePublic && !m_library && isMagic(object, MagicType::Kind::Message) && member == "value")
        m_errorReporter.warning(_memberAccess.location(), "\"msg.value\" used in non-payable function. Do you want to add "
                                                          "the \"payable\" modifier to this function?");
    // A contract may declare its own member named callcode, so the function kind has to confirm
    // the low-level call.
    if (member == "callcode")
        if (auto const* function = dynamic_cast<FunctionType const*>(_memberAccess.annotation().type.get());
            function && function->kind() == FunctionType::Kind::BareCallCode)
            deprecated("\"callcode\" has been deprecated in favour of \"delegatecall\".");
    // this.f() and (this).f() warn, but address(this).balance does not, as its object is a call
    // and not the identifier.
    if (m_constructor)
        if (Identifier const* self = thisIdentifier(&object))
            m_errorReporter.warning(self->location(), "\"this\" used in constructor. Note that external functions of a "
                                                      "contract cannot be called while it is being constructed.");
    return true;
}

bool StaticAnalyzer::visit(BinaryOperation const& _operation)
{
    Token::Value const op = _operation.getOperator();
    if ((op == Token::Div || op == Token::Mod) && isConstantZero(_operation.rightExpression(), m_errorReporter))
        m_errorReporter.typeError(_operation.location(), op == Token::Div ? "Division by zero." : "Modulo zero.");
    return true;
}

bool StaticAnalyzer::visit(FunctionCall const& _functionCall)
{
    // Type conversions and struct constructions are also call nodes, but their callee has no
    // function type and would fail the assertion below.
    if (_functionCall.annotation().kind != FunctionCallKind::FunctionCall)
        return true;
    auto const* functionType = dynamic_cast<FunctionType const*>(_functionCall.expression().annotation().type.get());
    internalAssert(functionType, "");
    if (functionType->kind() == FunctionType::Kind::AddMod || functionType->kind() == FunctionType::Kind::MulMod)
    {
        auto const arguments = _functionCall.arguments();
        internalAssert(arguments.size() == 3, "");
        if (isConstantZero(*arguments[2], m_errorReporter))
            m_errorReporter.typeError(_functionCall.location(), "Arithmetic modulo zero.");
    }
    return true;
}

bigint StaticAnalyzer::structureSizeEstimate(Type const& _type, set<StructDefinition const*>& _structsSeen)
{
    switch (_type.category())
    {
    case Type::Category::Struct:
    {
        auto const& structType = dynamic_cast<StructType const&>(_type);
        bigint size = 1;
        // insert() succeeds only at the first meeting, and a struct seen again adds just 1, so
        // recursive types end: "struct S { uint a; S[] next; }" gives 1 + 1 + 1 = 3.
        if (_structsSeen.insert(&structType.structDefinition()).second)
            for (auto const& member : structType.members(nullptr))
                size += structureSizeEstimate(*member.type, _structsSeen);
        return size;
    }
    case Type::Category::Mapping:
        return structureSizeEstimate(*dynamic_cast<MappingType const&>(_type).valueType(), _structsSeen);
    case Type::Category::Array:
    {
        auto const& arrayType = dynamic_cast<ArrayType const&>(_type);
        // A dynamic array counts as one element, as its type holds no length. Fixed lengths
        // multiply, so uint[2**32][2**32] gives 2^64, and bigint keeps such products from
        // wrapping.
        bigint const length = arrayType.isDynamicallySized() ? bigint(1) : bigint(arrayType.length());
        return structureSizeEstimate(*arrayType.baseType(), _structsSeen) * length;
    }
    default:
        return 1;
    }
}

} // namespace dev::corvel
