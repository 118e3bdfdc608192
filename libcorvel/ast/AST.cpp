/*
 * Builds syntax tree nodes, numbers them and attaches the analysis records to them. Each node
 * takes its id from one shared counter when it is constructed, and ASTCompareByID sorts by that
 * id, so containers of nodes are ordered by creation and not by address. ASTNode::resetID restarts
 * the numbering and belongs before the first node of a new compilation. The annotation() methods
 * go through initAnnotation with the record type of their class, which gives the passes a common
 * place for results.
 */
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Hands out the node identifiers of a compilation in creation order.
class IDDispenser
{
public:
    // Increments before returning, so the first id after a reset is 1.
    static uint64_t next() { return ++instance().m_id; }
    static void reset() { instance().m_id = 0; }

private:
    // The local static is created on first use, so the counter works however early the first node
    // is built.
    static IDDispenser& instance()
    {
        static IDDispenser dispenser;
        return dispenser;
    }

    uint64_t m_id = 0;
};

} // namespace

// Ids follow construction order, so nodes passed to a parent's constructor have lower ids than the
// parent: after a reset, two parameters with ids 1 and 2 can end up in a list with id 3.
ASTNode::ASTNode(SourceLocation const& _location)
    : m_id(IDDispenser::next())
    , m_location(_location)
{
}

ASTNode::~ASTNode() = default;

ParameterList::ParameterList(SourceLocation const& _location, std::vector<ASTPointer<VariableDeclaration>> const& _parameters)
    : ASTNode(_location)
    , m_parameters(_parameters)
{
    // Each parameter gets a plain pointer back to this list, so the entries must not be null and
    // the list must stay at its address while the pointer is used. A parameter put into two lists
    // would point to the one built last.
    for (ASTPointer<VariableDeclaration> const& parameter : m_parameters)
        parameter->m_parameterList = this;
}

void ASTNode::resetID()
{
    // Nodes of an earlier tree can now share ids with new ones. The two must not meet in one
    // container ordered by ASTCompareByID, which would take them for the same key.
    IDDispenser::reset();
    // A new compilation begins here. The shared types keep answers per scope contract, and the contracts of the
    // previous trees may be freed and their addresses reused.
    TypeProvider::reset();
}

ASTAnnotation& ASTNode::annotation() const
{
    return initAnnotation<ASTAnnotation>();
}

bool ASTCompareByID::operator()(ASTNode const* _a, ASTNode const* _b) const
{
    // Neither pointer may be null.
    return _a->id() < _b->id();
}

std::string Declaration::visibilityToString(Declaration::Visibility _visibility)
{
    switch (_visibility)
    {
    case Visibility::Private:
        return "private";
    case Visibility::Internal:
        return "internal";
    case Visibility::Public:
        return "public";
    case Visibility::External:
        return "external";
    // A value without a keyword of its own is an internal error, so it has to be resolved before
    // its name is asked for.
    default:
        internalAssert(false, "Invalid visibility specifier.");
    }
    return {};
}

std::string dev::corvel::stateMutabilityToString(StateMutability const& _stateMutability)
{
    // Without a default label the compiler can warn when a new enumerator is not handled; a value
    // outside the enum falls through to the assertion. ViewPureChecker puts these words into its
    // messages.
    switch (_stateMutability)
    {
    case StateMutability::Pure:
        return "pure";
    case StateMutability::View:
        return "view";
    case StateMutability::NonPayable:
        return "nonpayable";
    case StateMutability::Payable:
        return "payable";
    }
    internalAssert(false, "Unknown state mutability.");
    return {};
}

// Sorts the sub-nodes by kind once, at construction, so later queries need not search them. The
// lists are matched to the fields of m_members by position, so both orders must change together.
// They are filtered from the parameter, not from m_subNodes, and thus do not depend on the order
// in which the members are initialised.
ContractDefinition::ContractDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                                       ASTPointer<ASTString> const& _documentation,
                                       std::vector<ASTPointer<InheritanceSpecifier>> const& _baseContracts,
                                       std::vector<ASTPointer<ASTNode>> const& _subNodes, ContractKind _contractKind)
    : Declaration(_location, _name)
    , Documented(_documentation)
    , m_baseContracts(_baseContracts)
    , m_subNodes(_subNodes)
    , m_contractKind(_contractKind)
    , m_members{filteredNodes<UsingForDirective>(_subNodes),  filteredNodes<StructDefinition>(_subNodes),
                filteredNodes<EnumDefinition>(_subNodes),     filteredNodes<VariableDeclaration>(_subNodes),
                filteredNodes<ModifierDefinition>(_subNodes), filteredNodes<FunctionDefinition>(_subNodes),
                filteredNodes<EventDefinition>(_subNodes)}
{
}

ContractDefinition::~ContractDefinition() = default;

Block const& FunctionDefinition::body() const
{
    // A function may be declared without a body, so callers must know that it is implemented
    // before they ask.
    internalAssert(m_body, "");
    return *m_body;
}

assembly::Block const& InlineAssembly::operations() const
{
    // The reference is valid only while this node keeps its block.
    internalAssert(m_operations, "");
    return *m_operations;
}

Assignment::Assignment(SourceLocation const& _location, ASTPointer<Expression> const& _leftHandSide,
                       Token::Value _assignmentOperator, ASTPointer<Expression> const& _rightHandSide)
    : Expression(_location)
    , m_leftHandSide(_leftHandSide)
    , m_assignmentOperator(_assignmentOperator)
    , m_rightHandSide(_rightHandSide)
{
    internalAssert(Token::isAssignmentOp(_assignmentOperator), "");
}

UnaryOperation::UnaryOperation(SourceLocation const& _location, Token::Value _operator,
                               ASTPointer<Expression> const& _subExpression, bool _isPrefix)
    : Expression(_location)
    , m_operator(_operator)
    , m_subExpression(_subExpression)
    , m_isPrefix(_isPrefix)
{
    internalAssert(Token::isUnaryOp(_operator), "");
}

BinaryOperation::BinaryOperation(SourceLocation const& _location, ASTPointer<Expression> const& _left, Token::Value _operator,
                                 ASTPointer<Expression> const& _right)
    : Expression(_location)
    , m_left(_left)
    , m_operator(_operator)
    , m_right(_right)
{
    // Arithmetic such as `a + b` and comparisons such as `a < b` share this node, so either test
    // may accept the operator.
    internalAssert(Token::isBinaryOp(_operator) || Token::isCompareOp(_operator), "");
}

// Each class creates its own kind of record.

SourceUnitAnnotation& SourceUnit::annotation() const
{
    // ViewPureChecker::check() reads the enabled features from this record, so they must be
    // entered before it runs.
    return initAnnotation<SourceUnitAnnotation>();
}

ImportAnnotation& ImportDirective::annotation() const
{
    return initAnnotation<ImportAnnotation>();
}

ContractDefinitionAnnotation& ContractDefinition::annotation() const
{
    return initAnnotation<ContractDefinitionAnnotation>();
}

TypeDeclarationAnnotation& StructDefinition::annotation() const
{
    return initAnnotation<TypeDeclarationAnnotation>();
}

TypeDeclarationAnnotation& EnumDefinition::annotation() const
{
    return initAnnotation<TypeDeclarationAnnotation>();
}

FunctionDefinitionAnnotation& FunctionDefinition::annotation() const
{
    // A null superFunction means that nothing is overridden, and ViewPureChecker then may suggest
    // a narrower mutability.
    return initAnnotation<FunctionDefinitionAnnotation>();
}

VariableDeclarationAnnotation& VariableDeclaration::annotation() const
{
    return initAnnotation<VariableDeclarationAnnotation>();
}

ModifierDefinitionAnnotation& ModifierDefinition::annotation() const
{
    return initAnnotation<ModifierDefinitionAnnotation>();
}

EventDefinitionAnnotation& EventDefinition::annotation() const
{
    return initAnnotation<EventDefinitionAnnotation>();
}

TypeNameAnnotation& TypeName::annotation() const
{
    return initAnnotation<TypeNameAnnotation>();
}

UserDefinedTypeNameAnnotation& UserDefinedTypeName::annotation() const
{
    // This record extends TypeNameAnnotation, so the type is read the same way for user-defined
    // and other type names.
    return initAnnotation<UserDefinedTypeNameAnnotation>();
}

StatementAnnotation& Statement::annotation() const
{
    return initAnnotation<StatementAnnotation>();
}

InlineAssemblyAnnotation& InlineAssembly::annotation() const
{
    return initAnnotation<InlineAssemblyAnnotation>();
}

ReturnAnnotation& Return::annotation() const
{
    return initAnnotation<ReturnAnnotation>();
}

VariableDeclarationStatementAnnotation& VariableDeclarationStatement::annotation() const
{
    return initAnnotation<VariableDeclarationStatementAnnotation>();
}

ExpressionAnnotation& Expression::annotation() const
{
    // lValueRequested starts as false, so an expression that no pass has marked counts as a read
    // in ViewPureChecker.
    return initAnnotation<ExpressionAnnotation>();
}

MemberAccessAnnotation& MemberAccess::annotation() const
{
    // Extends the expression record: the type and the write flag sit next to the referenced
    // declaration.
    return initAnnotation<MemberAccessAnnotation>();
}

BinaryOperationAnnotation& BinaryOperation::annotation() const
{
    return initAnnotation<BinaryOperationAnnotation>();
}

FunctionCallAnnotation& FunctionCall::annotation() const
{
    // The kind starts as Unset, and ViewPureChecker skips whatever is not marked as a function
    // call, so the kind must be set before that pass.
    return initAnnotation<FunctionCallAnnotation>();
}

IdentifierAnnotation& Identifier::annotation() const
{
    return initAnnotation<IdentifierAnnotation>();
}
