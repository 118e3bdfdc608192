#pragma once

#include <libcorvel/codegen/abi/ABIFunctions.h>

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/ExperimentalFeatures.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dev::corvel
{

class ASTNode;
class ContractDefinition;
class Declaration;
class FunctionDefinition;
class ModifierDefinition;

/// Everything one assembly needs while a contract is compiled into it: the assembly itself, the stack height,
/// where local and state variables live, the entry labels of functions and the functions still to compile, the
/// low-level routines and the ABI routines, and the inheritance order that virtual lookups follow.
class CompilerContext
{
public:
    /// Emits the body of a low-level routine; called with the routine's inputs above its return address.
    using LowLevelFunctionGenerator = std::function<void(CompilerContext&)>;
    using CompiledContracts = std::map<ContractDefinition const*, zol::Assembly const*>;
    /// Compiles a contract that is not among the compiled ones yet and gives its creation assembly.
    using ContractCompilationCallback = std::function<zol::Assembly const&(ContractDefinition const&)>;

    /// A creation context registers the runtime context's assembly as its sub-assembly 0.
    explicit CompilerContext(OrvixVersion _orvixVersion = OrvixVersion{}, CompilerContext* _runtimeContext = nullptr);
    CompilerContext(CompilerContext const&) = delete;
    CompilerContext& operator=(CompilerContext const&) = delete;
    CompilerContext& operator=(CompilerContext&&) = default;
    ~CompilerContext();

    zol::Assembly const& assembly() const { return *m_assembly; }
    zol::Assembly& nonConstAssembly() { return *m_assembly; }
    std::shared_ptr<zol::Assembly> const& assemblyPointer() const { return m_assembly; }
    OrvixVersion const& orvixVersion() const { return m_orvixVersion; }
    ABIFunctions& abiFunctions() { return m_abiFunctions; }
    CompilerContext* runtimeContext() const { return m_runtimeContext; }
    size_t runtimeSub() const { return m_runtimeSub; }

    std::string assemblyString(zol::StringMap const& _sourceCodes = zol::StringMap()) const;
    Json::Value assemblyJSON(zol::StringMap const& _sourceCodes = zol::StringMap()) const;
    zol::LinkerObject const& assembledObject() const { return m_assembly->assemble(); }
    zol::LinkerObject const& assembledRuntimeObject(size_t _subIndex) const { return m_assembly->sub(_subIndex).assemble(); }

    void setExperimentalFeatures(std::set<ExperimentalFeature> const& _features) { m_experimentalFeatures = _features; }
    bool experimentalFeatureActive(ExperimentalFeature _feature) const { return m_experimentalFeatures.count(_feature); }
    /// Refers to the caller's map, which every context of a compilation shares; it is read only while code is
    /// generated.
    void setCompiledContracts(CompiledContracts const& _contracts) { m_compiledContracts = &_contracts; }
    /// Asked by `compiledContract` for a contract missing from the compiled ones.
    void setContractCompilationCallback(ContractCompilationCallback _callback) { m_contractCompiler = std::move(_callback); }
    void setInheritanceHierarchy(std::vector<ContractDefinition const*> const& _hierarchy)
    {
        m_inheritanceHierarchy = _hierarchy;
        m_virtualFunctions.clear();
        m_hierarchyMembersByName.reset();
        m_hierarchyPositions.clear();
    }

    CompilerContext& operator<<(zol::AssemblyItem const& _item);
    CompilerContext& operator<<(Instruction _instruction);
    CompilerContext& operator<<(u256 const& _value);
    /// Stack: -> dataOffset
    zol::AssemblyItem appendData(bytes const& _data) { return m_assembly->append(_data); }

    zol::AssemblyItem newTag() { return m_assembly->newTag(); }
    /// Stack: -> tag; returns the Tag form, to be placed later.
    zol::AssemblyItem pushNewTag() { return m_assembly->append(m_assembly->newPushTag()).tag(); }
    zol::AssemblyItem namedTag(std::string const& _name) { return m_assembly->namedTag(_name); }
    /// The named tag of a Plix routine that a routine block defines later. The first request remembers the
    /// construct being compiled, where a routine that runs out of stack slots is reported.
    zol::AssemblyItem routineTag(std::string const& _name);
    /// Stack: target ->
    CompilerContext& appendJump(zol::AssemblyItem::JumpType _jumpType = zol::AssemblyItem::JumpType::Ordinary);
    /// Stack: ->
    CompilerContext& appendJumpTo(zol::AssemblyItem const& _tag)
    {
        m_assembly->appendJump(_tag);
        return *this;
    }
    /// Stack: condition ->
    CompilerContext& appendConditionalJumpTo(zol::AssemblyItem const& _tag)
    {
        m_assembly->appendJumpI(_tag);
        return *this;
    }
    /// Stack: condition -> ; returns the Tag to place where the jump lands.
    zol::AssemblyItem appendConditionalJump() { return m_assembly->appendJumpI().tag(); }
    /// Stack: -> ; returns the Tag to place where the jump lands.
    zol::AssemblyItem appendJumpToNew() { return m_assembly->appendJump().tag(); }

    unsigned stackHeight() const;
    void setStackOffset(int _offset) { m_assembly->setDeposit(_offset); }
    void adjustStackOffset(int _adjustment) { m_assembly->adjustDeposit(_adjustment); }

    /// Records a new position of the declaration, `_offsetToCurrent` slots below the top (0: its slots are about
    /// to be pushed). A declaration can be active several times; the last position counts.
    void addVariable(Declaration const& _declaration, unsigned _offsetToCurrent = 0);
    void removeVariable(Declaration const& _declaration);
    bool isLocalVariable(Declaration const* _declaration) const;
    unsigned baseStackOffsetOfVariable(Declaration const& _declaration) const;
    /// From the bottom of the stack to from the top (0 the top slot), and back.
    unsigned baseToCurrentStackOffset(unsigned _baseOffset) const;
    unsigned currentToBaseStackOffset(unsigned _offset) const;

    void addStateVariable(VariableDeclaration const& _declaration, u256 const& _storageOffset, unsigned _byteOffset);
    /// Forgets the places of the state variables and the inheritance hierarchy, which only code generation asks
    /// for, once the contract's code is complete: every contract of a long inheritance chain would otherwise keep
    /// the layout of all its bases for as long as its assembly is kept.
    void releaseContractLayout()
    {
        m_stateVariables.clear();
        m_inheritanceHierarchy.clear();
        m_inheritanceHierarchy.shrink_to_fit();
        m_virtualFunctions.clear();
        m_hierarchyMembersByName.reset();
        m_hierarchyPositions = {};
    }
    bool isStateVariable(Declaration const* _declaration) const { return m_stateVariables.count(_declaration); }
    std::pair<u256, unsigned> storageLocationOfVariable(Declaration const& _declaration) const;

    /// Source locations of new items follow the innermost node being compiled.
    void pushVisitedNodes(ASTNode const* _node);
    void popVisitedNodes();
    void resetVisitedNodes(ASTNode const* _node);
    void updateSourceLocation();
    /// The location of the innermost node being compiled, or an empty one.
    SourceLocation currentSourceLocation() const;

    /// Stack: ->
    CompilerContext& appendInvalid();
    /// Stops with INVALID when the condition holds. Stack: condition ->
    CompilerContext& appendConditionalInvalid();
    /// Reverts with no data. Stack: ->
    CompilerContext& appendRevert();
    /// Reverts when the condition holds, with the last call's return data when asked and available.
    /// Stack: condition ->
    CompilerContext& appendConditionalRevert(bool _forwardReturnData = false);

    /// Stack: -> subSize; returns the PushSub of the new sub-assembly, not appended.
    zol::AssemblyItem addSubroutine(std::shared_ptr<zol::Assembly> const& _assembly)
    {
        return m_assembly->appendSubroutine(_assembly);
    }
    /// Stack: -> size
    void pushSubroutineSize(size_t _subIndex) { m_assembly->pushSubroutineSize(_subIndex); }
    /// Stack: -> offset
    void pushSubroutineOffset(size_t _subIndex) { m_assembly->pushSubroutineOffset(_subIndex); }
    /// Stack: -> programSize
    CompilerContext& appendProgramSize()
    {
        m_assembly->appendProgramSize();
        return *this;
    }
    /// The 32-byte slot that library deployment fills with the library's own identity. Stack: -> identity
    CompilerContext& appendDeployTimeIdentity();
    /// Stack: -> identity
    CompilerContext& appendLibraryIdentity(std::string const& _libraryName);

    // Functions, compiled on demand once per context.

    /// The entry of the function; the first request queues it for compilation.
    zol::AssemblyItem functionEntryLabel(Declaration const& _declaration);
    /// The entry, or an UndefinedItem when nothing in this context asked for it.
    zol::AssemblyItem functionEntryLabelIfExists(Declaration const& _declaration) const;
    /// Marks the function as being compiled and places its entry tag.
    void startFunction(Declaration const& _function);
    /// The next queued function that is not compiled yet, or null.
    Declaration const* nextFunctionToCompile() const;

    FunctionDefinition const& resolveVirtualFunction(FunctionDefinition const& _function);
    /// The function that `super._function` reaches in the code of `_base`.
    FunctionDefinition const& superFunction(FunctionDefinition const& _function, ContractDefinition const& _base);
    /// The constructor of the first base after `_contract` that declares one, or null.
    FunctionDefinition const* nextConstructor(ContractDefinition const& _contract) const;
    ModifierDefinition const& resolveVirtualFunctionModifier(ModifierDefinition const& _modifier) const;
    zol::Assembly const& compiledContract(ContractDefinition const& _contract) const;

    // Low-level routines: emitted once per name, after the functions.

    /// Stack: input1 ... inputK -> output1 ... outputM
    void callLowLevelFunction(std::string const& _name, unsigned _inArgs, unsigned _outArgs,
                              LowLevelFunctionGenerator const& _generator);
    /// The PushTag of the routine's entry; queues the routine on the first request of its name.
    zol::AssemblyItem lowLevelFunctionTag(std::string const& _name, unsigned _inArgs, unsigned _outArgs,
                                          LowLevelFunctionGenerator const& _generator);
    void appendMissingLowLevelFunctions();

    /// Compiles Plix text in the strict dialect at this point. `_localVariables` name the top stack slots, the
    /// last one the top. With `_system` the text is a block of routines: every Plix function gets the named tag of
    /// its name and can call, but not define again, the routines of the earlier such blocks of this assembly.
    void appendInlineAssembly(std::string const& _assembly, std::vector<std::string> const& _localVariables = {},
                              bool _system = false);

    /// Runs the optimiser on this (creation) assembly; its sub-assemblies are optimised as runtime code.
    void optimise(bool _fullOptimisationsEnabled, unsigned _runs = 200);
    void appendAuxiliaryData(bytes const& _data) { m_assembly->appendAuxiliaryDataToEnd(_data); }

    /// Makes a syntax-tree node the source of new items for as long as it lives.
    class LocationSetter : public ScopeGuard
    {
    public:
        LocationSetter(CompilerContext& _context, ASTNode const& _node)
            : ScopeGuard([&_context] { _context.popVisitedNodes(); })
        {
            _context.pushVisitedNodes(&_node);
        }
    };

private:
    /// Entry tags handed out, functions started, and the queue of requests in order. A queued declaration may
    /// already be compiled; reading the queue drops such entries, so it is mutable.
    class FunctionCompilationQueue
    {
    public:
        zol::AssemblyItem entryLabel(Declaration const& _declaration, CompilerContext& _context);
        zol::AssemblyItem entryLabelIfExists(Declaration const& _declaration) const;
        void startFunction(Declaration const& _function);
        Declaration const* nextFunctionToCompile() const;

    private:
        std::map<Declaration const*, zol::AssemblyItem> m_entryLabels;
        std::set<Declaration const*> m_compiledFunctions;
        mutable std::queue<Declaration const*> m_functionsToCompile;
    };

    using LowLevelFunctionRequest = std::tuple<std::string, unsigned, unsigned, LowLevelFunctionGenerator>;

    /// The functions (constructors left out) and modifiers of the hierarchy sorted by name, most derived first
    /// within a name, each with the position of its contract in the hierarchy. A lookup by name then costs what the
    /// name's own overrides and overloads cost, not a walk over every function of every contract.
    struct HierarchyMembersByName
    {
        template<class Member>
        struct Entry
        {
            std::string_view name;
            size_t position;
            Member const* member;
        };
        std::vector<Entry<FunctionDefinition>> functions;
        std::vector<Entry<ModifierDefinition>> modifiers;
    };
    HierarchyMembersByName const& hierarchyMembersByName() const;

    /// Compiles a block of routines (see `appendInlineAssembly`).
    void appendRoutines(std::string const& _routines);
    /// The first function from `_start` on in the hierarchy that `_function` overrides or is.
    FunctionDefinition const& resolveVirtualFunction(FunctionDefinition const& _function,
                                                     std::vector<ContractDefinition const*>::const_iterator _start);
    std::vector<ContractDefinition const*>::const_iterator superContract(ContractDefinition const& _contract) const;

    FunctionCompilationQueue m_functionCompilationQueue;
    std::shared_ptr<zol::Assembly> m_assembly;
    OrvixVersion m_orvixVersion;
    std::set<ExperimentalFeature> m_experimentalFeatures;
    /// Not owned: a copy per context would make a compilation's memory grow with the square of its contracts.
    CompiledContracts const* m_compiledContracts = nullptr;
    /// The contracts that this context had compiled on demand.
    mutable CompiledContracts m_contractsCompiledOnDemand;
    ContractCompilationCallback m_contractCompiler;
    std::map<Declaration const*, std::pair<u256, unsigned>> m_stateVariables;
    /// A stack of base offsets per declaration: the same one can be active more than once.
    std::map<Declaration const*, std::vector<unsigned>> m_localVariables;
    /// Most derived first.
    std::vector<ContractDefinition const*> m_inheritanceHierarchy;
    /// What `resolveVirtualFunction` found for each function, for this hierarchy.
    std::map<FunctionDefinition const*, FunctionDefinition const*> m_virtualFunctions;
    /// Built on the first lookup by name, for this hierarchy.
    mutable std::unique_ptr<HierarchyMembersByName> m_hierarchyMembersByName;
    /// The position of each contract in the hierarchy, built on the first request for a base's position.
    mutable std::unordered_map<ContractDefinition const*, size_t> m_hierarchyPositions;
    std::stack<ASTNode const*> m_visitedNodes;
    CompilerContext* m_runtimeContext = nullptr;
    size_t m_runtimeSub = size_t(-1);
    std::map<std::string, zol::AssemblyItem> m_lowLevelFunctions;
    ABIFunctions m_abiFunctions;
    /// The routines that routine blocks placed in this assembly, with their numbers of parameters and return
    /// variables.
    std::map<std::string, std::pair<size_t, size_t>> m_placedRoutines;
    /// Per routine asked for by `routineTag`, the construct that first asked.
    std::map<std::string, SourceLocation> m_routineRequesters;
    std::queue<LowLevelFunctionRequest> m_lowLevelFunctionQueue;
};

} // namespace dev::corvel
