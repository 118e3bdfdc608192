#pragma once

// The syntax tree of a Corvel source: declarations and type names, then statements and expressions.
#include <libcorvel/ast/ASTDeclarations.h>
#include <libcorvel/ast/ASTNode.h>
#include <libcorvel/ast/ASTStatements.h>
