/*
 * Infers the least state mutability that each function body and modifier needs and compares it
 * with what the function declares. check() first walks the modifiers of all contracts to fill
 * m_inferredMutability, then walks the contracts themselves. During a walk the endVisit methods
 * for expressions, calls, modifier invocations and assembly blocks hand a required level and a
 * location to reportMutability, which raises m_bestMutability and reports a function that declares
 * too little. When a function ends, the collected level decides whether a narrower declaration is
 * suggested. The comparisons rely on the enum order pure, view, non-payable, payable.
 */
#include <libcorvel/analysis/ViewPureChecker.h>

#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libplix/inlineasm/AsmData.h>

#include <liborvixasm/SemanticInformation.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Members of the built-in objects that read nothing of the environment or the state by themselves.
constexpr array<string_view, 7> c_pureMagicMembers{"encode", "encodePacked", "encodeWithSelector", "encodeWithSignature",
                                                   "data",   "sig",          "blockhash"};

/// Judges an assembly block by its instructions; references to outside variables do not count by themselves.
class AssemblyViewPureChecker
{
public:
    // The callback runs during the walk, once per instruction that needs more than pure, so
    // whatever it captures must live until the block has been visited.
    explicit AssemblyViewPureChecker(function<void(StateMutability, SourceLocation const&)> _reportMutability)
        : m_reportMutability(std::move(_reportMutability))
    {
    }

    // These four nodes carry no instruction and need nothing, but the overloads must exist because
    // std::visit has to compile for each alternative of a variant. Storage reached through an
    // outside name still takes an instruction, which is judged where it stands.
    void operator()(assembly::Label const&) {}
    void operator()(assembly::Literal const&) {}
    void operator()(assembly::Identifier const&) {}
    void operator()(assembly::StackAssignment const&) {}
    void operator()(assembly::Instruction const& _instruction)
    {
        checkInstruction(_instruction.location, _instruction.instruction);
    }
    void operator()(assembly::FunctionalInstruction const& _instruction)
    {
        // The outer instruction is reported before its arguments. This affects only the order of
        // the messages, since the resulting level is a maximum.
        checkInstruction(_instruction.location, _instruction.instruction);
        for (auto const& argument : _instruction.arguments)
            visit(argument);
    }
    void operator()(assembly::ExpressionStatement const& _statement) { visit(_statement.expression); }
    void operator()(assembly::Assignment const& _assignment) { visit(*_assignment.value); }
    void operator()(assembly::VariableDeclaration const& _declaration)
    {
        if (_declaration.value)
            visit(*_declaration.value);
    }
    // The body is judged at its definition, so a helper function counts towards the block even
    // when nothing calls it.
    void operator()(assembly::FunctionDefinition const& _function) { (*this)(_function.body); }
    void operator()(assembly::FunctionCall const& _call)
    {
        // The callee adds nothing here, because the body of an assembly function is judged where
        // it is defined.
        for (auto const& argument : _call.arguments)
            visit(argument);
    }
    void operator()(assembly::If const& _if)
    {
        // The condition is not evaluated: a body that could never run still counts.
        visit(*_if.condition);
        (*this)(_if.body);
    }
    void operator()(assembly::Switch const& _switch)
    {
        visit(*_switch.expression);
        for (auto const& switchCase : _switch.cases)
        {
            // The default case has no value to visit.
            if (switchCase.value)
                (*this)(*switchCase.value);
            (*this)(switchCase.body);
        }
    }
    void operator()(assembly::ForLoop const& _for)
    {
        (*this)(_for.pre);
        visit(*_for.condition);
        (*this)(_for.body);
        (*this)(_for.post);
    }
    void operator()(assembly::Block const& _block)
    {
        for (auto const& statement : _block.statements)
            visit(statement);
    }

private:
    template<class Variant>
    void visit(Variant const& _node)
    {
        // The alternative held by the node selects one of the overloads above, and nested nodes
        // come back through here, so the recursion is as deep as the nesting of the block.
        std::visit(*this, _node);
    }

    void checkInstruction(SourceLocation const& _location, Instruction _instruction)
    {
        // The stricter test comes first. In the other order, an instruction refused in both view
        // and pure functions would be reported as needing only view. An instruction that neither
        // test refuses is not reported and leaves the level as it is.
        if (zol::SemanticInformation::invalidInViewFunctions(_instruction))
            m_reportMutability(StateMutability::NonPayable, _location);
        else if (zol::SemanticInformation::invalidInPureFunctions(_instruction))
            m_reportMutability(StateMutability::View, _location);
    }

    function<void(StateMutability, SourceLocation const&)> m_reportMutability;
};

/// View for a read, non-payable for a write.
StateMutability accessMutability(bool _written)
{
    return _written ? StateMutability::NonPayable : StateMutability::View;
}

bool isNonConstantStateVariable(Declaration const* _declaration)
{
    // A null declaration, as built-in members have, stays null through the cast and gives false.
    // Constants are left out so that pure functions may use them.
    auto const* variable = dynamic_cast<VariableDeclaration const*>(_declaration);
    return variable && variable->isStateVariable() && !variable->isConstant();
}

/// `this.f`: a member of the identifier `this`.
bool isMemberOfThis(Expression const& _expression)
{
    auto const* memberAccess = dynamic_cast<MemberAccess const*>(&_expression);
    if (!memberAccess)
        return false;
    // Only the direct form matches; in `c.f` with a contract variable `c`, the object is an
    // identifier of another name.
    auto const* identifier = dynamic_cast<Identifier const*>(&memberAccess->expression());
    return identifier && identifier->name() == "this";
}

} // namespace

// Keeps a reference to the caller's vector, which must therefore outlive the checker.
ViewPureChecker::ViewPureChecker(vector<shared_ptr<ASTNode>> const& _ast, ErrorReporter& _errorReporter)
    : m_ast(_ast)
    , m_errorReporter(_errorReporter)
{
}

bool ViewPureChecker::check()
{
    // Contracts in source order, each with whether its unit turns the view warnings into errors.
    vector<pair<ContractDefinition const*, bool>> contracts;
    for (auto const& node : m_ast)
    {
        auto const* sourceUnit = dynamic_cast<SourceUnit const*>(node.get());
        internalAssert(sourceUnit, "");
        // The feature belongs to the source unit, so the flag is stored with each contract: one
        // run can mix units that enable it with units that do not.
        bool const v050 = sourceUnit->annotation().enabledFeatures.count(ExperimentalFeature::V050);
        for (ContractDefinition const* contract : ASTNode::filteredNodes<ContractDefinition>(sourceUnit->nodes()))
            contracts.emplace_back(contract, v050);
    }

    // Every modifier needs its inferred mutability before the first function that invokes it is judged.
    for (auto const& [contract, enforce] : contracts)
    {
        // Modifiers are visited here outside any function, so this pass only records their levels
        // and reports no mutability.
        m_enforceViewWithError = enforce;
        for (ModifierDefinition const* modifier : contract->functionModifiers())
            modifier->accept(*this);
    }
    for (auto const& [contract, enforce] : contracts)
    {
        m_enforceViewWithError = enforce;
        contract->accept(*this);
    }
    return !m_errors;
}

bool ViewPureChecker::visit(FunctionDefinition const& _function)
{
    internalAssert(!m_currentFunction, "");
    m_currentFunction = &_function;
    // Starting at pure lets each need only raise the level. The reset also discards what
    // expressions outside functions, such as initial values of state variables, have left behind.
    m_bestMutability = StateMutability::Pure;
    return true;
}

void ViewPureChecker::endVisit(FunctionDefinition const& _function)
{
    internalAssert(m_currentFunction == &_function, "");
    // A non-payable function that merely reads a state variable ends with view, which is below its
    // declaration, so the warning suggests view. A payable declaration is kept because the body
    // does not show whether value is meant to be received. Without a body the level would stay at
    // pure and say nothing about the function.
    if (m_bestMutability < _function.stateMutability() && _function.stateMutability() != StateMutability::Payable &&
        _function.isImplemented() && !_function.isConstructor() && !_function.isFallback() &&
        !_function.annotation().superFunction)
        m_errorReporter.warning(_function.location(),
                                "Function state mutability can be restricted to " + stateMutabilityToString(m_bestMutability));
    // Expressions between two functions must not be measured against this declaration, and the
    // next visit asserts that the pointer is null.
    m_currentFunction = nullptr;
}

bool ViewPureChecker::visit(ModifierDefinition const&)
{
    internalAssert(!m_currentFunction, "");
    // The current function stays null, so needs found in a modifier are collected without a
    // message and surface at its invocations.
    m_bestMutability = StateMutability::Pure;
    return true;
}

void ViewPureChecker::endVisit(ModifierDefinition const& _modifier)
{
    internalAssert(!m_currentFunction, "");
    // Inserts the level in the first pass of check() and overwrites it with the same one when the
    // contract is walked.
    m_inferredMutability[&_modifier] = m_bestMutability;
}

void ViewPureChecker::reportMutability(StateMutability _required, SourceLocation const& _location)
{
    // Outside a function there is no declaration to compare with, but the level at the end of this
    // method still rises.
    if (m_currentFunction && m_currentFunction->stateMutability() < _required)
    {
        StateMutability const declared = m_currentFunction->stateMutability();
        string message;
        if (_required == StateMutability::View)
            message = "Function declared as pure, but this expression (potentially) reads from the environment or state "
                      "and thus requires \"view\".";
        else if (_required == StateMutability::NonPayable)
            message = "Function declared as " + stateMutabilityToString(declared) +
                      ", but this expression (potentially) modifies the state and thus requires non-payable (the "
                      "default) or payable.";
        else
            internalAssert(false, "");
        // Only view and non-payable get past the branches above, and a declaration below either of
        // them can only be pure or view.
        internalAssert(declared == StateMutability::Pure || declared == StateMutability::View, "");
        // A pure function that needs more is an error in every unit. A view function that writes
        // gets a warning unless its unit enables the feature, and the warning leaves the result of
        // check() alone.
        if (declared == StateMutability::View && !m_enforceViewWithError)
            m_errorReporter.warning(_location, message);
        else
        {
            m_errors = true;
            m_errorReporter.typeError(_location, message);
        }
    }
    // Raised after a report too, so one function does not get contradictory messages: declared
    // view but needing non-payable, it ends at non-payable and receives no hint to restrict it.
    m_bestMutability = max(m_bestMutability, _required);
}

void ViewPureChecker::endVisit(Identifier const& _identifier)
{
    // Overloaded names must be resolved before this pass, since an unresolved one has no
    // declaration.
    Declaration const* declaration = _identifier.annotation().referencedDeclaration;
    internalAssert(declaration, "");
    StateMutability mutability = StateMutability::Pure;
    if (isNonConstantStateVariable(declaration))
        mutability = accessMutability(_identifier.annotation().lValueRequested);
    else if (auto const* magic = dynamic_cast<MagicVariableDeclaration const*>(declaration))
    {
        TypePointer const& type = magic->type();
        // The type tells the built-in names apart: an integer is `now`, a contract is `this` or
        // `super`, and `super` alone needs nothing. Names such as `msg` stay pure here and are
        // judged by the member taken from them.
        if (type->category() == Type::Category::Integer)
        {
            internalAssert(magic->name() == "now", "");
            mutability = StateMutability::View;
        }
        else if (auto const* contract = dynamic_cast<ContractType const*>(type.get()); contract && !contract->isSuper())
        {
            internalAssert(magic->name() == "this", "");
            mutability = StateMutability::View;
        }
    }
    reportMutability(mutability, _identifier.location());
}

void ViewPureChecker::endVisit(InlineAssembly const& _inlineAssembly)
{
    // The findings enter the same reportMutability as those of expressions, each with the location
    // of the single instruction, not of the whole block.
    AssemblyViewPureChecker{[this](StateMutability _required, SourceLocation const& _location)
                            { reportMutability(_required, _location); }}(_inlineAssembly.operations());
}

bool ViewPureChecker::visit(MemberAccess const& _memberAccess)
{
    // The selector of one of the contract's own external functions is a constant.
    Expression const& object = _memberAccess.expression();
    // Returning false skips the object. Otherwise the `this` inside `this.f.selector` would be
    // reported as needing view, and a pure function could not use the constant.
    return !(_memberAccess.memberName() == "selector" && dynamic_cast<FunctionType const*>(object.annotation().type.get()) &&
             isMemberOfThis(object));
}

void ViewPureChecker::endVisit(MemberAccess const& _memberAccess)
{
    StateMutability mutability = StateMutability::Pure;
    bool const written = _memberAccess.annotation().lValueRequested;
    string const& member = _memberAccess.memberName();
    Type const& objectType = *_memberAccess.expression().annotation().type;
    switch (objectType.category())
    {
    case Type::Category::Integer:
    case Type::Category::Contract:
        // A contract can declare its own member named `balance`, which then has a referenced
        // declaration; only the built-in one reads the environment.
        if (member == "balance" && !_memberAccess.annotation().referencedDeclaration)
            mutability = StateMutability::View;
        break;
    case Type::Category::Magic:
        // For example, `msg.data` is on the list and stays pure, while `msg.sender` is not and
        // needs view. Listed functions such as `encode` are judged again when they are called.
        if (find(c_pureMagicMembers.begin(), c_pureMagicMembers.end(), member) == c_pureMagicMembers.end())
            mutability = StateMutability::View;
        break;
    case Type::Category::Struct:
        if (objectType.dataStoredIn(DataLocation::Storage))
            mutability = accessMutability(written);
        break;
    case Type::Category::Array:
        // The length of a fixed-size array is part of its type and needs no storage read.
        // Assigning the length of a dynamic storage array changes the state.
        if (member == "length" && objectType.isDynamicallySized() && objectType.dataStoredIn(DataLocation::Storage))
            mutability = accessMutability(written);
        break;
    case Type::Category::TypeType:
        // `C.x` names the state variable as the identifier `x` does.
        if (dynamic_cast<TypeType const&>(objectType).actualType()->category() == Type::Category::Contract &&
            isNonConstantStateVariable(_memberAccess.annotation().referencedDeclaration))
            mutability = accessMutability(written);
        break;
    default:
        break;
    }
    reportMutability(mutability, _memberAccess.location());
}

void ViewPureChecker::endVisit(IndexAccess const& _indexAccess)
{
    // Without an index the node denotes an array type, as in `uint[]`, and reads nothing. With
    // one, the data location of the base decides, so indexing a memory array stays pure.
    if (!_indexAccess.indexExpression())
        internalAssert(dynamic_cast<TypeType const*>(_indexAccess.annotation().type.get()), "");
    else if (_indexAccess.baseExpression().annotation().type->dataStoredIn(DataLocation::Storage))
        reportMutability(accessMutability(_indexAccess.annotation().lValueRequested), _indexAccess.location());
}

void ViewPureChecker::endVisit(FunctionCall const& _functionCall)
{
    // Other kinds, such as type conversions, need nothing themselves; their arguments are visited
    // as expressions of their own.
    if (_functionCall.annotation().kind != FunctionCallKind::FunctionCall)
        return;
    auto const* functionType = dynamic_cast<FunctionType const*>(_functionCall.expression().annotation().type.get());
    // The minimum below keeps pure and view as they are and lowers payable to non-payable. Passing
    // payable on would run into the assertion in reportMutability when the caller declares less.
    internalAssert(functionType, "");
    // Receiving value is no further effect on the state than a call.
    reportMutability(min(functionType->stateMutability(), StateMutability::NonPayable), _functionCall.location());
}

void ViewPureChecker::endVisit(ModifierInvocation const& _modifier)
{
    // A base constructor's arguments are judged as expressions; the invocation itself needs nothing.
    auto const* modifier = dynamic_cast<ModifierDefinition const*>(_modifier.name()->annotation().referencedDeclaration);
    if (!modifier)
        return;
    // The entry exists even for a modifier of a later contract, because check() visits the
    // modifiers of all contracts first. If the modifier reads a state variable, view was inferred,
    // and a pure function using it is reported at the invocation.
    auto inferred = m_inferredMutability.find(modifier);
    internalAssert(inferred != m_inferredMutability.end(), "");
    reportMutability(inferred->second, _modifier.location());
}

} // namespace dev::corvel
