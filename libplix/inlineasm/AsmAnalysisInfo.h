#pragma once

#include <libplix/inlineasm/AsmDataForward.h>

#include <cstdint>
#include <map>
#include <memory>

namespace dev::corvel::assembly
{

struct Scope;

/// What the analysis of one assembly block learnt, kept for the code transform. Keys are addresses of nodes of
/// the analysed tree, so the tree must outlive this record.
struct AsmAnalysisInfo
{
    using StackHeightInfo = std::map<void const*, int32_t>;
    using Scopes = std::map<Block const*, std::shared_ptr<Scope>>;

    /// The scope of every block and of every function's virtual block; the null key is the root scope.
    Scopes scopes;
    /// The stack height after each analysed node.
    StackHeightInfo stackHeightInfo;
    /// Per function, an empty block that only keys the scope of its parameters and return variables.
    std::map<FunctionDefinition const*, std::shared_ptr<Block const>> virtualBlocks;
};

} // namespace dev::corvel::assembly
