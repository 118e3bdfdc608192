/*
 * Carries a visitor through the syntax tree by double dispatch: each accept passes its own node to
 * the visitor, so that the overload for the node's class runs, and then hands the same visitor to
 * the children. Every class has two forms with the same order of children, one for a pass that may
 * change nodes and one for a pass that reads them, and a change to one belongs in the other too. A
 * false answer from visit skips the children but not endVisit, so a visitor can push state in one
 * and pop it in the other. Child pointers that are tested may be null; the rest must be set before
 * a traversal starts.
 */
#include <libcorvel/ast/ASTVisitor.h>

// Children are visited in the order of the node's fields, not of the source text: a function's return
// parameters come before its modifier invocations, a do-while loop's condition before its body.

using namespace dev::corvel;

namespace
{

/// Walks a list that may hold null entries: the holes of a tuple expression or a tuple declaration.
template<class T, class Visitor>
void acceptNonNull(std::vector<T> const& _list, Visitor& _visitor)
{
    // Visitor is deduced as ASTVisitor or ASTConstVisitor, so one template serves both forms of
    // accept. The loop holds references into the vector, so a visitor must not add or remove
    // entries of this list while it is being walked. For the entries a, null, b the visitor sees a
    // and then b, with no sign of the gap.
    for (T const& element : _list)
        if (element)
            element->accept(_visitor);
}

} // namespace

void SourceUnit::accept(ASTVisitor& _visitor)
{
    // The list is read after visit returns, so a change that a pass makes to it in visit is
    // already seen by this walk.
    if (_visitor.visit(*this))
        listAccept(m_nodes, _visitor);
    _visitor.endVisit(*this);
}

void SourceUnit::accept(ASTConstVisitor& _visitor) const
{
    // In a const method `*this` is const, which together with the visitor's type selects the const
    // overloads of visit and endVisit.
    if (_visitor.visit(*this))
        listAccept(m_nodes, _visitor);
    _visitor.endVisit(*this);
}

void PragmaDirective::accept(ASTVisitor& _visitor)
{
    // The answer of visit is dropped because there are no children to skip. The other leaf nodes
    // below do the same, and endVisit follows even when the answer was false.
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void PragmaDirective::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

// The imported source unit is not entered from here, so a pass that has to cover it must call
// accept on that unit itself.
void ImportDirective::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void ImportDirective::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void ContractDefinition::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The base specifiers come before the members, so a pass that collects the bases has them
        // all when it reaches the first member. Members inherited from a base are not walked here.
        listAccept(m_baseContracts, _visitor);
        listAccept(m_subNodes, _visitor);
    }
    _visitor.endVisit(*this);
}

void ContractDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        listAccept(m_baseContracts, _visitor);
        listAccept(m_subNodes, _visitor);
    }
    _visitor.endVisit(*this);
}

void InheritanceSpecifier::accept(ASTVisitor& _visitor)
{
    // Returning false here hides the base name as well as the arguments, so a pass that needs the
    // name must read it from the node.
    if (_visitor.visit(*this))
    {
        m_baseName->accept(_visitor);
        // m_arguments is a pointer to a list, so null and an empty list are different states. The
        // test guards the dereference; an empty list passes it and adds no visits.
        if (m_arguments)
            listAccept(*m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void InheritanceSpecifier::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_baseName->accept(_visitor);
        if (m_arguments)
            listAccept(*m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void UsingForDirective::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        m_libraryName->accept(_visitor);
        // With m_typeName null the library name is the one child visited, and a pass learns of the
        // missing type from the node itself.
        if (m_typeName)
            m_typeName->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void UsingForDirective::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_libraryName->accept(_visitor);
        if (m_typeName)
            m_typeName->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void StructDefinition::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
        listAccept(m_members, _visitor);
    _visitor.endVisit(*this);
}

void StructDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        listAccept(m_members, _visitor);
    _visitor.endVisit(*this);
}

void EnumDefinition::accept(ASTVisitor& _visitor)
{
    // The values are nodes of their own, so a pass gets the enum's visit, then a visit and
    // endVisit pair for each value, then the enum's endVisit.
    if (_visitor.visit(*this))
        listAccept(m_members, _visitor);
    _visitor.endVisit(*this);
}

void EnumDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        listAccept(m_members, _visitor);
    _visitor.endVisit(*this);
}

void EnumValue::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void EnumValue::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

// A function sends both its parameters and its return parameters through this method. The visitor
// is not told which list it is in, so a pass that must know has to compare the node with the lists
// of the enclosing function.
void ParameterList::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
        listAccept(m_parameters, _visitor);
    _visitor.endVisit(*this);
}

void ParameterList::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        listAccept(m_parameters, _visitor);
    _visitor.endVisit(*this);
}

void FunctionDefinition::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Parameters are not tested for null, so a function that takes none still needs an empty
        // ParameterList, while the return list may be missing altogether.
        m_parameters->accept(_visitor);
        if (m_returnParameters)
            m_returnParameters->accept(_visitor);
        listAccept(m_functionModifiers, _visitor);
        // A function without a body still has its parameters and modifier invocations visited, so
        // a pass must not take a visited function to be an implemented one.
        if (m_body)
            m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void FunctionDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_parameters->accept(_visitor);
        if (m_returnParameters)
            m_returnParameters->accept(_visitor);
        listAccept(m_functionModifiers, _visitor);
        if (m_body)
            m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void VariableDeclaration::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The type is visited before the value, so whatever a pass records about the type is ready
        // when it reaches the value. With both null the node behaves like a leaf.
        if (m_typeName)
            m_typeName->accept(_visitor);
        if (m_value)
            m_value->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void VariableDeclaration::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        if (m_typeName)
            m_typeName->accept(_visitor);
        if (m_value)
            m_value->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ModifierDefinition::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Unlike in a function definition, both children are required: a modifier without
        // parameters needs an empty list, and one without a body cannot be walked.
        m_parameters->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ModifierDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_parameters->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ModifierInvocation::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The name is visited as a child node in its own right, before the arguments. A pass that
        // counts uses of names therefore counts the modifier's name too.
        m_modifierName->accept(_visitor);
        if (m_arguments)
            listAccept(*m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void ModifierInvocation::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_modifierName->accept(_visitor);
        if (m_arguments)
            listAccept(*m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void EventDefinition::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
        m_parameters->accept(_visitor);
    _visitor.endVisit(*this);
}

void EventDefinition::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        m_parameters->accept(_visitor);
    _visitor.endVisit(*this);
}

void ElementaryTypeName::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void ElementaryTypeName::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

// The definition that the name refers to is not followed. That keeps the walk inside the tree: a
// struct whose member type mentions the struct itself would otherwise lead back into the
// definition being walked.
void UserDefinedTypeName::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void UserDefinedTypeName::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void FunctionTypeName::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Neither list is tested, so a function type that returns nothing needs an empty list
        // here, where a function definition may hold null.
        m_parameterTypes->accept(_visitor);
        m_returnTypes->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void FunctionTypeName::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_parameterTypes->accept(_visitor);
        m_returnTypes->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Mapping::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // For a mapping from A to a mapping from B to C the order is: visit outer, A, visit inner,
        // B, C, endVisit inner, endVisit outer.
        m_keyType->accept(_visitor);
        m_valueType->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Mapping::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_keyType->accept(_visitor);
        m_valueType->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ArrayTypeName::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The element type comes before the length. For an array of 3 arrays of 2 elements of type
        // T the walk gives outer, inner, T, the length 2, end of inner, the length 3, end of
        // outer.
        m_baseType->accept(_visitor);
        if (m_length)
            m_length->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ArrayTypeName::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_baseType->accept(_visitor);
        if (m_length)
            m_length->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

// The assembly is a leaf for this traversal: nothing inside it is reported, so a pass that cares
// about its contents must get them from the node in visit.
void InlineAssembly::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void InlineAssembly::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Block::accept(ASTVisitor& _visitor)
{
    // Statements are walked in list order. A nested block runs its own visit and endVisit in
    // between, so a pass can open a scope in visit and close it in endVisit.
    if (_visitor.visit(*this))
        listAccept(m_statements, _visitor);
    _visitor.endVisit(*this);
}

void Block::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        listAccept(m_statements, _visitor);
    _visitor.endVisit(*this);
}

void PlaceholderStatement::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void PlaceholderStatement::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void IfStatement::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        m_condition->accept(_visitor);
        m_trueBody->accept(_visitor);
        // When the false body is itself an if statement, it is walked as a child. In a chain of
        // three conditions the visits nest three deep, and the outermost endVisit comes last.
        if (m_falseBody)
            m_falseBody->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void IfStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_condition->accept(_visitor);
        m_trueBody->accept(_visitor);
        if (m_falseBody)
            m_falseBody->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void WhileStatement::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Neither child is tested for null, so a loop that does nothing still needs a body node,
        // such as an empty block.
        m_condition->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void WhileStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_condition->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ForStatement::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Each of the three header parts may be missing, the body may not. The loop expression is
        // visited before the body although it runs after it, so a pass that follows the order of
        // execution must not rely on the order of visits.
        if (m_initExpression)
            m_initExpression->accept(_visitor);
        if (m_condExpression)
            m_condExpression->accept(_visitor);
        if (m_loopExpression)
            m_loopExpression->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ForStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        if (m_initExpression)
            m_initExpression->accept(_visitor);
        if (m_condExpression)
            m_condExpression->accept(_visitor);
        if (m_loopExpression)
            m_loopExpression->accept(_visitor);
        m_body->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

// The enclosing loop is not passed along. A pass that needs it has to keep its own stack, pushed
// in the visit and popped in the endVisit of the loop statements.
void Continue::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Continue::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Break::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Break::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Return::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // A return without a value has a null expression, and the node then gets its visit and
        // endVisit with nothing in between.
        if (m_expression)
            m_expression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Return::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        if (m_expression)
            m_expression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Throw::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Throw::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void EmitStatement::accept(ASTVisitor& _visitor)
{
    // The call is a child node, so a pass that handles calls also meets the ones made by emit
    // statements. To tell them apart it has to remember that it is inside an EmitStatement.
    if (_visitor.visit(*this))
        m_eventCall->accept(_visitor);
    _visitor.endVisit(*this);
}

void EmitStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        m_eventCall->accept(_visitor);
    _visitor.endVisit(*this);
}

void VariableDeclarationStatement::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The declarations come before the initial value. A pass that registers a name when it
        // visits the declaration has it in place while the value is walked; one that wants the
        // name to count from the next statement on should register it in this statement's
        // endVisit.
        acceptNonNull(m_variables, _visitor);
        if (m_initialValue)
            m_initialValue->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void VariableDeclarationStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        acceptNonNull(m_variables, _visitor);
        if (m_initialValue)
            m_initialValue->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ExpressionStatement::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        if (m_expression)
            m_expression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void ExpressionStatement::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        if (m_expression)
            m_expression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Conditional::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // Both alternatives are walked whatever the condition is, so a pass that tracks effects
        // must treat the last two children as exclusive by itself.
        m_condition->accept(_visitor);
        m_trueExpression->accept(_visitor);
        m_falseExpression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Conditional::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_condition->accept(_visitor);
        m_trueExpression->accept(_visitor);
        m_falseExpression->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Assignment::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The target comes first. This is just the order of the walk and says nothing about the
        // order in which the two sides are evaluated.
        m_leftHandSide->accept(_visitor);
        m_rightHandSide->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void Assignment::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_leftHandSide->accept(_visitor);
        m_rightHandSide->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void TupleExpression::accept(ASTVisitor& _visitor)
{
    // Components are passed without their index. In a tuple with the entries a, null, b the second
    // visit is for index 2, so a pass that needs positions must read the component list from the
    // node.
    if (_visitor.visit(*this))
        acceptNonNull(m_components, _visitor);
    _visitor.endVisit(*this);
}

void TupleExpression::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        acceptNonNull(m_components, _visitor);
    _visitor.endVisit(*this);
}

void UnaryOperation::accept(ASTVisitor& _visitor)
{
    // Prefix and postfix operators are walked alike: the operator's visit comes before the
    // operand, and its endVisit after it.
    if (_visitor.visit(*this))
        m_subExpression->accept(_visitor);
    _visitor.endVisit(*this);
}

void UnaryOperation::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        m_subExpression->accept(_visitor);
    _visitor.endVisit(*this);
}

void BinaryOperation::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // For a - b * c the order is: visit minus, a, visit times, b, c, endVisit times, endVisit
        // minus. A pass that computes a result from its operands belongs in endVisit, where both
        // sides are done.
        m_left->accept(_visitor);
        m_right->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void BinaryOperation::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_left->accept(_visitor);
        m_right->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void FunctionCall::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        // The called expression is walked before the arguments. The argument list is held
        // directly, not through a pointer as in a modifier invocation, so it needs no null test.
        m_expression->accept(_visitor);
        listAccept(m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void FunctionCall::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_expression->accept(_visitor);
        listAccept(m_arguments, _visitor);
    }
    _visitor.endVisit(*this);
}

void NewExpression::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
        m_typeName->accept(_visitor);
    _visitor.endVisit(*this);
}

void NewExpression::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        m_typeName->accept(_visitor);
    _visitor.endVisit(*this);
}

void MemberAccess::accept(ASTVisitor& _visitor)
{
    // The member's name is not a node, so it is seen only through this one. For a.b.c the visits
    // run from the outside in: the access to c, the access to b, then a; the endVisits run the
    // other way.
    if (_visitor.visit(*this))
        m_expression->accept(_visitor);
    _visitor.endVisit(*this);
}

void MemberAccess::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
        m_expression->accept(_visitor);
    _visitor.endVisit(*this);
}

void IndexAccess::accept(ASTVisitor& _visitor)
{
    if (_visitor.visit(*this))
    {
        m_base->accept(_visitor);
        // The index may be null, and then the base is the one child visited.
        if (m_index)
            m_index->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

void IndexAccess::accept(ASTConstVisitor& _visitor) const
{
    if (_visitor.visit(*this))
    {
        m_base->accept(_visitor);
        if (m_index)
            m_index->accept(_visitor);
    }
    _visitor.endVisit(*this);
}

// The declaration behind the name is not entered; a pass that needs it must look it up from the
// node.
void Identifier::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Identifier::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

// The type named here is not passed on as an ElementaryTypeName, so a pass that looks for all uses
// of elementary types must handle both classes.
void ElementaryTypeNameExpression::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void ElementaryTypeNameExpression::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Literal::accept(ASTVisitor& _visitor)
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}

void Literal::accept(ASTConstVisitor& _visitor) const
{
    _visitor.visit(*this);
    _visitor.endVisit(*this);
}
