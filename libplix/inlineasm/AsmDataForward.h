/*
 * Declares the syntax tree's node types without defining them and names two variants over them.
 * std::variant stores its alternatives in place, so creating an Expression or Statement needs the
 * complete node types.
 */
#pragma once

#include <variant>

namespace dev::corvel::assembly
{

struct Instruction;
struct Literal;
struct Label;
struct StackAssignment;
struct Identifier;
struct Assignment;
struct VariableDeclaration;
struct FunctionalInstruction;
struct FunctionDefinition;
struct FunctionCall;
struct If;
struct Case;
struct Switch;
struct ForLoop;
struct ExpressionStatement;
struct Block;
struct TypedName;

using Expression = std::variant<FunctionalInstruction, FunctionCall, Identifier, Literal>;
using Statement = std::variant<ExpressionStatement, Instruction, Label, StackAssignment, Assignment, VariableDeclaration,
                               FunctionDefinition, If, Switch, ForLoop, Block>;

} // namespace dev::corvel::assembly
