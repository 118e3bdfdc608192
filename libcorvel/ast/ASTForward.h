#pragma once

#include <memory>
#include <string>
#include <vector>

// Forward declarations of the syntax-tree node classes, so that headers can name nodes without the whole tree.

namespace dev::corvel
{

class ASTNode;
class SourceUnit;
class PragmaDirective;
class ImportDirective;
class Declaration;
class CallableDeclaration;
class ContractDefinition;
class InheritanceSpecifier;
class UsingForDirective;
class StructDefinition;
class EnumDefinition;
class EnumValue;
class ParameterList;
class FunctionDefinition;
class VariableDeclaration;
class ModifierDefinition;
class ModifierInvocation;
class EventDefinition;
class MagicVariableDeclaration;
class TypeName;
class ElementaryTypeName;
class UserDefinedTypeName;
class FunctionTypeName;
class Mapping;
class ArrayTypeName;
class Statement;
class BreakableStatement;
class InlineAssembly;
class Block;
class PlaceholderStatement;
class IfStatement;
class WhileStatement;
class ForStatement;
class Continue;
class Break;
class Return;
class Throw;
class EmitStatement;
class VariableDeclarationStatement;
class ExpressionStatement;
class Expression;
class Conditional;
class Assignment;
class TupleExpression;
class UnaryOperation;
class BinaryOperation;
class FunctionCall;
class NewExpression;
class MemberAccess;
class IndexAccess;
class PrimaryExpression;
class Identifier;
class ElementaryTypeNameExpression;
class Literal;

class Scopable;
class VariableScope;
class Documented;
class ImplementationOptional;

class ASTVisitor;
class ASTConstVisitor;

/// A node owns its children, names and documentation texts through these.
template<class T>
using ASTPointer = std::shared_ptr<T>;
using ASTString = std::string;

/// Types are immutable and shared; the tree's annotations hold them, the types are defined below the tree.
class Type;
class FunctionType;
using TypePointer = std::shared_ptr<Type const>;
using TypePointers = std::vector<TypePointer>;
using FunctionTypePointer = std::shared_ptr<FunctionType const>;

/// The per-declaration store of the type system's answers; defined with the types.
struct DeclarationTypeCache;

/// Orders node pointers by node identifier, so that iterating a set or map of nodes does not depend on addresses.
struct ASTCompareByID
{
    bool operator()(ASTNode const* _a, ASTNode const* _b) const;
};

} // namespace dev::corvel
