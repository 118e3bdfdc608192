#pragma once

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/types/FunctionKind.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <vector>

namespace dev::corvel
{

class CompilerContext;
class ExpressionCompiler;

/// The built-ins that write their data at the free-memory pointer and hash, log, verify or return it. Each
/// evaluates the arguments itself, given in parameter order.
namespace builtins
{

using Arguments = std::vector<ASTPointer<Expression const>>;

/// keccak256 and sha3. Stack: -> hash
void appendKeccak256(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                     Arguments const& _arguments);
/// log0 to log4. Stack: ->
void appendLog(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
               Arguments const& _arguments);
/// Stack: ->
void appendEvent(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionCall const& _call,
                 FunctionType const& _function, Arguments const& _arguments);
/// abi.encode, encodePacked, encodeWithSelector and encodeWithSignature. Stack: -> bytes in memory
void appendABIEncode(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                     Arguments const& _arguments);
/// The five verification instructions. Stack: -> result
void appendVerification(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                        Arguments const& _arguments);

/// The identity of the precompiled contract that serves a built-in of that kind.
u256 const& precompiledContractIdentity(FunctionKind _kind);

} // namespace builtins

} // namespace dev::corvel
