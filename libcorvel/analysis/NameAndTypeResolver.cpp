/*
 * Resolves names against scope tables shared with the registration walk. The constructor puts the
 * built-ins into the null scope, registerDeclarations adds the tables of a unit, and
 * performImports then enters names from imported units, so these steps must come in this order.
 * Lookups start from the scope chosen with setScope or from one passed in. When a name has several
 * candidates, cleanedDeclarations keeps one for each distinct list of parameter types.
 */
#include <libcorvel/analysis/NameAndTypeResolver.h>

#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/StringUtils.h>

#include <unordered_set>

using namespace std;

namespace dev::corvel
{

namespace
{

/// The instruction names as assembly reads them, in the order of the instruction table.
vector<string> const& lowerCaseInstructionNames()
{
    static vector<string> const names = []
    {
        vector<string> result;
        // Assembly names are in lower case: a table entry ADD is looked up as add. The conversion
        // is done once, since the check may run for many scopes.
        for (auto const& instruction : c_instructions)
            result.push_back(toLowerAscii(instruction.first));
        return result;
    }();
    return names;
}

/// The parameter types under which an overload candidate is called, none when a type of its function type is not
/// resolved yet. A public state variable answers the parameters of its getter, which follow from its own type
/// alone: the getter's return types would need the members of structs that may not have types yet.
optional<TypePointers> overloadParameterTypes(Declaration const& _declaration)
{
    TypePointers parameters;
    if (auto variable = dynamic_cast<VariableDeclaration const*>(&_declaration))
    {
        internalAssert(variable->isStateVariable() && variable->isPublic(),
                       "Failed to determine the function type of the overloaded.");
        TypePointer current = variable->annotation().type;
        if (!current)
            return nullopt;
        // Each mapping or array level adds one getter parameter: mapping(bytes32 => uint8[]) gives
        // bytes32 for the key and uint256 for the index, then stops at uint8. A byte array counts
        // as a single value and adds no index.
        while (true)
            if (auto mapping = dynamic_pointer_cast<MappingType const>(current))
            {
                parameters.push_back(mapping->keyType());
                current = mapping->valueType();
            }
            else if (auto array = dynamic_pointer_cast<ArrayType const>(current); array && !array->isByteArray())
            {
                parameters.push_back(TypeProvider::uint256());
                current = array->baseType();
            }
            else
                break;
    }
    else
    {
        // Asks for one form of the function type first and for the other only when there is none.
        FunctionTypePointer functionType = _declaration.functionType(false);
        if (!functionType)
            functionType = _declaration.functionType(true);
        internalAssert(functionType, "Failed to determine the function type of the overloaded.");
        parameters = functionType->parameterTypes();
        for (TypePointer const& returnType : functionType->returnParameterTypes())
            if (!returnType)
                return nullopt;
    }
    // Covers both branches, for instance a mapping whose key type is not resolved yet.
    for (TypePointer const& parameter : parameters)
        if (!parameter)
            return nullopt;
    return parameters;
}

} // namespace

NameAndTypeResolver::NameAndTypeResolver(vector<Declaration const*> const& _globals, ScopeMap& _scopes,
                                         ErrorReporter& _errorReporter)
    : m_scopes(_scopes)
    , m_errorReporter(_errorReporter)
{
    // A global table already in the map is kept and extended. It has to exist before any unit is
    // walked, because unit tables take it as their parent.
    if (!m_scopes[nullptr])
        m_scopes[nullptr] = make_shared<DeclarationContainer>();
    // The registration is itself the asserted condition, so that condition must always be
    // evaluated.
    for (Declaration const* declaration : _globals)
        internalAssert(m_scopes[nullptr]->registerDeclaration(*declaration), "Unable to register global declaration.");
}

bool NameAndTypeResolver::guarded(function<bool()> const& _step)
{
    try
    {
        return _step();
    }
    catch (FatalError const&)
    {
        // Without any recorded diagnostic a plain false would leave the failure unexplained, so
        // the exception goes on to the caller.
        if (m_errorReporter.errors().empty())
            throw;
        return false;
    }
}

bool NameAndTypeResolver::registerDeclarations(SourceUnit& _sourceUnit, ASTNode const* _currentScope)
{
    bool const blockScoping = _sourceUnit.annotation().enabledFeatures.count(ExperimentalFeature::V050);
    return guarded(
        [&]
        {
            // The constructor does the whole walk, and the object has no further use. A
            // redeclaration is reported but does not change the true result, so callers must look
            // at the reporter too.
            DeclarationRegistrationHelper registrar(m_scopes, _sourceUnit, blockScoping, m_errorReporter, _currentScope);
            return true;
        });
}

bool NameAndTypeResolver::performImports(SourceUnit& _sourceUnit, map<string, SourceUnit const*> const& _sourceUnits)
{
    // Both this unit and the units it imports must have tables by now; a missing one is an
    // internal error, while an unknown path is reported to the user.
    auto targetScope = m_scopes.find(&_sourceUnit);
    internalAssert(targetScope != m_scopes.end() && targetScope->second, "");
    DeclarationContainer& target = *targetScope->second;
    bool error = false;
    for (auto const& node : _sourceUnit.nodes())
    {
        auto imp = dynamic_cast<ImportDirective const*>(node.get());
        if (!imp)
            continue;
        string const& path = imp->annotation().absolutePath;
        if (!_sourceUnits.count(path))
        {
            m_errorReporter.declarationError(imp->location(),
                                             "Import \"" + path + "\" (referenced as \"" + imp->path() + "\") not found.");
            error = true;
            continue;
        }
        auto scope = m_scopes.find(_sourceUnits.at(path));
        internalAssert(scope != m_scopes.end() && scope->second, "");
        // Listed symbols are entered one by one, under their alias if there is one: A as B enters
        // A's declarations as B. An import with neither symbols nor a name enters the whole table,
        // including names imported into it earlier. A named import enters nothing here, since its
        // directive already shares the importee's table.
        if (!imp->symbolAliases().empty())
            for (auto const& [symbol, alias] : imp->symbolAliases())
            {
                // Searches the unit's own table only, so a built-in name cannot be imported from
                // it.
                vector<Declaration const*> declarations = scope->second->resolveName(symbol->name(), false);
                if (declarations.empty())
                {
                    m_errorReporter.declarationError(imp->location(), "Declaration \"" + symbol->name() + "\" not found in \"" +
                                                                          path + "\" (referenced as \"" + imp->path() + "\").");
                    error = true;
                    continue;
                }
                // A name can stand for several overloads, and each is entered. Errors point to the
                // import directive, because the declaration itself lies in another source.
                for (Declaration const* declaration : declarations)
                    if (!DeclarationRegistrationHelper::registerDeclaration(target, *declaration,
                                                                            alias ? optional<string>(*alias) : nullopt,
                                                                            &imp->location(), true, false, m_errorReporter))
                        error = true;
            }
        else if (imp->name().empty())
            for (auto const& [name, declarations] : scope->second->declarations())
                for (Declaration const* declaration : declarations)
                    if (!DeclarationRegistrationHelper::registerDeclaration(target, *declaration, name, &imp->location(), true,
                                                                            false, m_errorReporter))
                        error = true;
    }
    return !error;
}

bool NameAndTypeResolver::updateDeclaration(Declaration const& _declaration)
{
    return guarded(
        [&]
        {
            m_scopes[nullptr]->registerDeclaration(_declaration, nullopt, false, true);
            // Built-ins pass, since the registration walk does not give them a scope; a
            // declaration from a source unit has one and is refused.
            internalAssert(!_declaration.scope(), "Updated declaration outside global scope.");
            return true;
        });
}

void NameAndTypeResolver::setScope(ASTNode const* _node)
{
    // The node needs a table of its own; for any other node the current scope becomes null and
    // lookups cannot be made.
    m_currentScope = m_scopes[_node].get();
}

void NameAndTypeResolver::activateVariable(string const& _name)
{
    internalAssert(m_currentScope, "");
    // Does nothing for a name that is already visible, so callers need not know whether block
    // scoping is on.
    if (m_currentScope->isInvisible(_name))
        m_currentScope->activateVariable(_name);
}

vector<Declaration const*> NameAndTypeResolver::nameFromCurrentScope(ASTString const& _name, bool _includeInvisibles) const
{
    return m_currentScope->resolveName(_name, true, _includeInvisibles);
}

Declaration const* NameAndTypeResolver::pathFromCurrentScope(vector<ASTString> const& _path) const
{
    internalAssert(!_path.empty(), "");
    // Only the first part is searched outwards; later parts must lie directly in the table of the
    // one before. For C.S, C is found from the current scope and S in C's table. A part with no
    // match or several ends the search with null.
    vector<Declaration const*> candidates = m_currentScope->resolveName(_path.front(), true);
    for (size_t i = 1; i < _path.size() && candidates.size() == 1; ++i)
    {
        auto scope = m_scopes.find(candidates.front());
        if (scope == m_scopes.end() || !scope->second)
            return nullptr;
        candidates = scope->second->resolveName(_path[i], false);
    }
    return candidates.size() == 1 ? candidates.front() : nullptr;
}

vector<Declaration const*> NameAndTypeResolver::resolveName(ASTString const& _name, ASTNode const* _scope) const
{
    // Uses find, so asking about an unknown node adds no empty entry to the map.
    auto scope = m_scopes.find(_scope);
    if (scope == m_scopes.end() || !scope->second)
        return {};
    return scope->second->resolveName(_name, false);
}

vector<Declaration const*> NameAndTypeResolver::cleanedDeclarations(Identifier const& _identifier,
                                                                    vector<Declaration const*> const& _declarations)
{
    internalAssert(_declarations.size() > 1, "");
    vector<Declaration const*> uniqueFunctions;
    unordered_set<size_t> classes;
    for (Declaration const* declaration : _declarations)
    {
        auto known = m_parameterClassOf.find(declaration);
        // The class of a declaration is worked out once and kept, so later uses of the same
        // overloads skip the type walk.
        if (known == m_parameterClassOf.end())
        {
            internalAssert(declaration, "");
            internalAssert(dynamic_cast<FunctionDefinition const*>(declaration) ||
                               dynamic_cast<EventDefinition const*>(declaration) ||
                               dynamic_cast<VariableDeclaration const*>(declaration) ||
                               dynamic_cast<MagicVariableDeclaration const*>(declaration),
                           "Found overloading involving something not a function, event or a (magic) variable.");
            optional<TypePointers> parameters = overloadParameterTypes(*declaration);
            // The fatal report must not return, because the next statement reads the parameters. A
            // type can be missing here when a name is used before its types are resolved.
            if (!parameters)
                m_errorReporter.fatalDeclarationError(_identifier.location(), "Function type can not be used in this context.");
            known = m_parameterClassOf.emplace(declaration, m_parameterClasses.classOf(*parameters)).first;
        }
        // The first candidate of each class wins and the order is kept: f(uint256), f(bool),
        // f(uint256) leaves the first two.
        if (classes.insert(known->second).second)
            uniqueFunctions.push_back(declaration);
    }
    return uniqueFunctions;
}

string NameAndTypeResolver::similarNameSuggestions(ASTString const& _name) const
{
    return quotedAlternativesList(m_currentScope->similarNames(_name));
}

void NameAndTypeResolver::warnVariablesNamedLikeInstructions()
{
    // Looks from the current scope outwards and includes inactive names, so setScope must come
    // first. Any declaration with an instruction's name is reported, whatever its kind, except
    // built-ins, which have no source location to point to.
    for (string const& name : lowerCaseInstructionNames())
        for (Declaration const* declaration : m_currentScope->resolveName(name, true, true))
        {
            internalAssert(declaration, "");
            if (!dynamic_cast<MagicVariableDeclaration const*>(declaration))
                m_errorReporter.warning(declaration->location(),
                                        "Variable is shadowed in inline assembly by an instruction of the same name");
        }
}

} // namespace dev::corvel
