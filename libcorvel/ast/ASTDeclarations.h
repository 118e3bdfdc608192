#pragma once

#include <libcorvel/ast/ASTNode.h>

#include <libsource/Token.h>

#include <libcore/FixedHash.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace dev::corvel
{

/// A parsed source file.
class SourceUnit : public ASTNode
{
public:
    using SourceUnitSet = std::set<SourceUnit const*, ASTCompareByID>;

    SourceUnit(SourceLocation const& _location, std::vector<ASTPointer<ASTNode>> const& _nodes)
        : ASTNode(_location)
        , m_nodes(_nodes)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    SourceUnitAnnotation& annotation() const override;

    /// Pragma directives, import directives and contracts in source order.
    std::vector<ASTPointer<ASTNode>> nodes() const { return m_nodes; }

    /// The units this unit imports, and with `_recurse` the units those import in turn. Units in `_skipList` and
    /// the units below them are left out unless reached otherwise. The unit itself is in the result only when an
    /// import cycle leads back to it. Every import must have been resolved.
    SourceUnitSet referencedSourceUnits(bool _recurse = false, SourceUnitSet _skipList = {}) const;

private:
    std::vector<ASTPointer<ASTNode>> m_nodes;
};

/// `pragma name ...;`: the tokens after the keyword up to the semicolon with their texts; the first is the name.
class PragmaDirective : public ASTNode
{
public:
    PragmaDirective(SourceLocation const& _location, std::vector<Token::Value> const& _tokens,
                    std::vector<ASTString> const& _literals)
        : ASTNode(_location)
        , m_tokens(_tokens)
        , m_literals(_literals)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    std::vector<Token::Value> const& tokens() const { return m_tokens; }
    std::vector<ASTString> const& literals() const { return m_literals; }

private:
    std::vector<Token::Value> m_tokens;
    std::vector<ASTString> m_literals;
};

/// `import "path" as alias;` and its other forms. The declared name is the unit alias (empty without one).
class ImportDirective : public Declaration
{
public:
    /// The imported symbol and its alias (null when none is given).
    using SymbolAlias = std::pair<ASTPointer<Identifier>, ASTPointer<ASTString>>;
    using SymbolAliasList = std::vector<SymbolAlias>;

    ImportDirective(SourceLocation const& _location, ASTPointer<ASTString> const& _path, ASTPointer<ASTString> const& _unitAlias,
                    SymbolAliasList _symbolAliases)
        : Declaration(_location, _unitAlias)
        , m_path(_path)
        , m_symbolAliases(std::move(_symbolAliases))
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    ImportAnnotation& annotation() const override;
    TypePointer type() const override;

    ASTString const& path() const { return *m_path; }
    SymbolAliasList const& symbolAliases() const { return m_symbolAliases; }

private:
    ASTPointer<ASTString> m_path;
    SymbolAliasList m_symbolAliases;
};

/// A contract, interface or library.
class ContractDefinition : public Declaration, public Documented
{
public:
    enum class ContractKind : int32_t
    {
        Interface,
        Contract,
        Library
    };

    using InterfaceFunctionList = std::vector<std::pair<FixedHash<4>, FunctionTypePointer>>;

    ContractDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                       ASTPointer<ASTString> const& _documentation,
                       std::vector<ASTPointer<InheritanceSpecifier>> const& _baseContracts,
                       std::vector<ASTPointer<ASTNode>> const& _subNodes, ContractKind _contractKind = ContractKind::Contract);
    ~ContractDefinition() override;

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    ContractDefinitionAnnotation& annotation() const override;
    TypePointer type() const override;

    std::vector<ASTPointer<InheritanceSpecifier>> const& baseContracts() const { return m_baseContracts; }
    /// Using-for directives, structs, enums, state variables, events, modifiers and functions in source order.
    std::vector<ASTPointer<ASTNode>> const& subNodes() const { return m_subNodes; }
    ContractKind contractKind() const { return m_contractKind; }
    bool isLibrary() const { return m_contractKind == ContractKind::Library; }

    // The contract's own members of one kind, in source order.
    std::vector<UsingForDirective const*> const& usingForDirectives() const { return m_members.usingForDirectives; }
    std::vector<StructDefinition const*> const& definedStructs() const { return m_members.structs; }
    std::vector<EnumDefinition const*> const& definedEnums() const { return m_members.enums; }
    std::vector<VariableDeclaration const*> const& stateVariables() const { return m_members.stateVariables; }
    std::vector<ModifierDefinition const*> const& functionModifiers() const { return m_members.modifiers; }
    std::vector<FunctionDefinition const*> const& definedFunctions() const { return m_members.functions; }
    std::vector<EventDefinition const*> const& events() const { return m_members.events; }

    /// The own members that a derived contract sees, the first visible one of each name; computed once.
    std::vector<Declaration const*> const& inheritableMembers() const;
    /// The contract's own constructor (a base's is not searched), or null.
    FunctionDefinition const* constructor() const;
    /// True also when there is no constructor.
    bool constructorIsPublic() const;
    /// The fallback function of the contract or of its nearest base that has one, or null. Needs the linearisation.
    FunctionDefinition const* fallbackFunction() const;

    /// The external functions and public state-variable accessors with their selectors, the most derived
    /// definition of each signature; computed once. Needs the linearisation.
    InterfaceFunctionList const& interfaceFunctionList() const;
    /// The same, by selector; fails on a selector shared by two signatures.
    std::map<FixedHash<4>, FunctionTypePointer> interfaceFunctions() const;
    /// The events the contract can emit, the most derived definition of each signature; computed once.
    std::vector<EventDefinition const*> const& interfaceEvents() const;

private:
    struct MemberLists
    {
        std::vector<UsingForDirective const*> usingForDirectives;
        std::vector<StructDefinition const*> structs;
        std::vector<EnumDefinition const*> enums;
        std::vector<VariableDeclaration const*> stateVariables;
        std::vector<ModifierDefinition const*> modifiers;
        std::vector<FunctionDefinition const*> functions;
        std::vector<EventDefinition const*> events;
    };

    std::vector<ASTPointer<InheritanceSpecifier>> m_baseContracts;
    std::vector<ASTPointer<ASTNode>> m_subNodes;
    ContractKind m_contractKind;
    /// Sorted once from the sub-nodes, which never change.
    MemberLists m_members;

    mutable std::unique_ptr<InterfaceFunctionList> m_interfaceFunctionList;
    mutable std::unique_ptr<std::vector<EventDefinition const*>> m_interfaceEvents;
    mutable std::unique_ptr<std::vector<Declaration const*>> m_inheritableMembers;
};

/// `is Base(arguments)`.
class InheritanceSpecifier : public ASTNode
{
public:
    InheritanceSpecifier(SourceLocation const& _location, ASTPointer<UserDefinedTypeName> const& _baseName,
                         std::unique_ptr<std::vector<ASTPointer<Expression>>> _arguments)
        : ASTNode(_location)
        , m_baseName(_baseName)
        , m_arguments(std::move(_arguments))
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    UserDefinedTypeName const& name() const { return *m_baseName; }
    /// Null without parentheses, empty for empty parentheses.
    std::vector<ASTPointer<Expression>> const* arguments() const { return m_arguments.get(); }

private:
    ASTPointer<UserDefinedTypeName> m_baseName;
    std::unique_ptr<std::vector<ASTPointer<Expression>>> m_arguments;
};

/// `using Library for Type;`; the type name is null for `using Library for *;`.
class UsingForDirective : public ASTNode
{
public:
    UsingForDirective(SourceLocation const& _location, ASTPointer<UserDefinedTypeName> const& _libraryName,
                      ASTPointer<TypeName> const& _typeName)
        : ASTNode(_location)
        , m_libraryName(_libraryName)
        , m_typeName(_typeName)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    UserDefinedTypeName const& libraryName() const { return *m_libraryName; }
    /// Null for the form that applies to every type.
    TypeName const* typeName() const { return m_typeName.get(); }

private:
    ASTPointer<UserDefinedTypeName> m_libraryName;
    ASTPointer<TypeName> m_typeName;
};

class StructDefinition : public Declaration
{
public:
    StructDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                     std::vector<ASTPointer<VariableDeclaration>> const& _members)
        : Declaration(_location, _name)
        , m_members(_members)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    TypeDeclarationAnnotation& annotation() const override;
    TypePointer type() const override;

    std::vector<ASTPointer<VariableDeclaration>> const& members() const { return m_members; }

private:
    std::vector<ASTPointer<VariableDeclaration>> m_members;
};

class EnumDefinition : public Declaration
{
public:
    EnumDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                   std::vector<ASTPointer<EnumValue>> const& _members)
        : Declaration(_location, _name)
        , m_members(_members)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    TypeDeclarationAnnotation& annotation() const override;
    TypePointer type() const override;

    std::vector<ASTPointer<EnumValue>> const& members() const { return m_members; }

private:
    std::vector<ASTPointer<EnumValue>> m_members;
};

/// One value of an enum; its scope is the enum.
class EnumValue : public Declaration
{
public:
    EnumValue(SourceLocation const& _location, ASTPointer<ASTString> const& _name)
        : Declaration(_location, _name)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    TypePointer type() const override;
};

/// The parameters or the return parameters of a callable or a function type name, possibly none.
class ParameterList : public ASTNode
{
public:
    /// Each parameter records this list as its own.
    ParameterList(SourceLocation const& _location, std::vector<ASTPointer<VariableDeclaration>> const& _parameters);

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    std::vector<ASTPointer<VariableDeclaration>> const& parameters() const { return m_parameters; }

private:
    std::vector<ASTPointer<VariableDeclaration>> m_parameters;
};

/// A function, modifier or event.
class CallableDeclaration : public Declaration, public VariableScope
{
public:
    CallableDeclaration(SourceLocation const& _location, ASTPointer<ASTString> const& _name, Visibility _visibility,
                        ASTPointer<ParameterList> const& _parameters, ASTPointer<ParameterList> const& _returnParameters = {})
        : Declaration(_location, _name, _visibility)
        , m_parameters(_parameters)
        , m_returnParameters(_returnParameters)
    {
    }

    std::vector<ASTPointer<VariableDeclaration>> const& parameters() const { return m_parameters->parameters(); }
    ParameterList const& parameterList() const { return *m_parameters; }
    /// Null for modifiers and events; for functions always present, possibly empty.
    ASTPointer<ParameterList> const& returnParameterList() const { return m_returnParameters; }

protected:
    ASTPointer<ParameterList> m_parameters;
    ASTPointer<ParameterList> m_returnParameters;
};

class FunctionDefinition : public CallableDeclaration, public Documented, public ImplementationOptional
{
public:
    FunctionDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name, Visibility _visibility,
                       StateMutability _stateMutability, bool _isConstructor, ASTPointer<ASTString> const& _documentation,
                       ASTPointer<ParameterList> const& _parameters,
                       std::vector<ASTPointer<ModifierInvocation>> const& _modifiers,
                       ASTPointer<ParameterList> const& _returnParameters, ASTPointer<Block> const& _body)
        : CallableDeclaration(_location, _name, _visibility, _parameters, _returnParameters)
        , Documented(_documentation)
        , ImplementationOptional(_body != nullptr)
        , m_stateMutability(_stateMutability)
        , m_isConstructor(_isConstructor)
        , m_functionModifiers(_modifiers)
        , m_body(_body)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    FunctionDefinitionAnnotation& annotation() const override;

    StateMutability stateMutability() const { return m_stateMutability; }
    bool isPayable() const { return m_stateMutability == StateMutability::Payable; }
    /// Both forms: the constructor keyword (unnamed) and a function named like its contract.
    bool isConstructor() const { return m_isConstructor; }
    bool isOldStyleConstructor() const { return m_isConstructor && !name().empty(); }
    bool isFallback() const { return !m_isConstructor && name().empty(); }
    std::vector<ASTPointer<ModifierInvocation>> const& modifiers() const { return m_functionModifiers; }
    std::vector<ASTPointer<VariableDeclaration>> const& returnParameters() const { return m_returnParameters->parameters(); }
    /// Requires an implementation.
    Block const& body() const;

    /// The kind of the contract in which the function is declared.
    ContractDefinition::ContractKind inContractKind() const;
    /// "source:Contract.name", with "<fallback>" for an unnamed function. Not an override: through a
    /// `Declaration` the shorter form answers.
    std::string fullyQualifiedName() const;

    bool isVisibleInContract() const override;
    bool isPartOfExternalInterface() const override;
    TypePointer type() const override;
    FunctionTypePointer functionType(bool _internal) const override;
    /// The external signature of the internal function type, as in "transfer(identity,uint256)".
    std::string externalSignature() const;

private:
    StateMutability m_stateMutability;
    bool m_isConstructor;
    std::vector<ASTPointer<ModifierInvocation>> m_functionModifiers;
    ASTPointer<Block> m_body;
};

/// A state variable, parameter, local variable or struct member.
class VariableDeclaration : public Declaration
{
public:
    /// The data location as written.
    enum class Location : int32_t
    {
        Default,
        Storage,
        Memory
    };

    VariableDeclaration(SourceLocation const& _location, ASTPointer<TypeName> const& _type, ASTPointer<ASTString> const& _name,
                        ASTPointer<Expression> _value, Visibility _visibility, bool _isStateVar = false, bool _isIndexed = false,
                        bool _isConstant = false, Location _referenceLocation = Location::Default)
        : Declaration(_location, _name, _visibility)
        , m_typeName(_type)
        , m_value(std::move(_value))
        , m_isStateVariable(_isStateVar)
        , m_isIndexed(_isIndexed)
        , m_isConstant(_isConstant)
        , m_location(_referenceLocation)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    VariableDeclarationAnnotation& annotation() const override;

    /// Null for a variable declared with `var`.
    TypeName const* typeName() const { return m_typeName.get(); }
    /// The initial value, null when none.
    ASTPointer<Expression> const& value() const { return m_value; }
    bool isStateVariable() const { return m_isStateVariable; }
    /// An event parameter marked `indexed`.
    bool isIndexed() const { return m_isIndexed; }
    bool isConstant() const { return m_isConstant; }
    Location referenceLocation() const { return m_location; }

    // Roles by scope: a callable for parameters, a block or for statement for locals, a contract for state
    // variables, a struct for members. Parameters count as local variables.
    bool isLocalVariable() const;
    bool isCallableParameter() const;
    bool isReturnParameter() const;
    /// A parameter (not a return parameter) of an external callable.
    bool isExternalCallableParameter() const;
    bool isLocalOrReturn() const;
    bool canHaveAutoType() const;

    bool isLValue() const override;
    bool isPartOfExternalInterface() const override { return isPublic(); }
    TypePointer type() const override;
    /// The accessor of a public state variable for `_internal` false, else null.
    FunctionTypePointer functionType(bool _internal) const override;
    Visibility defaultVisibility() const override { return Visibility::Internal; }

private:
    ASTPointer<TypeName> m_typeName;
    ASTPointer<Expression> m_value;
    bool m_isStateVariable;
    bool m_isIndexed;
    bool m_isConstant;
    Location m_location;
    /// The parameter list that holds this variable, null for any other variable. The roles of a parameter are
    /// told by this list, without a search through the callable's lists.
    ParameterList const* m_parameterList = nullptr;

    friend class ParameterList;
};

/// Always internal, always with a body and without return parameters.
class ModifierDefinition : public CallableDeclaration, public Documented
{
public:
    ModifierDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                       ASTPointer<ASTString> const& _documentation, ASTPointer<ParameterList> const& _parameters,
                       ASTPointer<Block> const& _body)
        : CallableDeclaration(_location, _name, Visibility::Internal, _parameters)
        , Documented(_documentation)
        , m_body(_body)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    ModifierDefinitionAnnotation& annotation() const override;
    TypePointer type() const override;

    Block const& body() const { return *m_body; }

private:
    ASTPointer<Block> m_body;
};

/// A modifier, or a base constructor with its arguments, in a function header.
class ModifierInvocation : public ASTNode
{
public:
    ModifierInvocation(SourceLocation const& _location, ASTPointer<Identifier> const& _name,
                       std::unique_ptr<std::vector<ASTPointer<Expression>>> _arguments)
        : ASTNode(_location)
        , m_modifierName(_name)
        , m_arguments(std::move(_arguments))
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    ASTPointer<Identifier> const& name() const { return m_modifierName; }
    /// Null without parentheses.
    std::vector<ASTPointer<Expression>> const* arguments() const { return m_arguments.get(); }

private:
    ASTPointer<Identifier> m_modifierName;
    std::unique_ptr<std::vector<ASTPointer<Expression>>> m_arguments;
};

/// Without return parameters.
class EventDefinition : public CallableDeclaration, public Documented
{
public:
    EventDefinition(SourceLocation const& _location, ASTPointer<ASTString> const& _name,
                    ASTPointer<ASTString> const& _documentation, ASTPointer<ParameterList> const& _parameters,
                    bool _anonymous = false)
        : CallableDeclaration(_location, _name, Visibility::Default, _parameters)
        , Documented(_documentation)
        , m_anonymous(_anonymous)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    EventDefinitionAnnotation& annotation() const override;

    bool isAnonymous() const { return m_anonymous; }

    TypePointer type() const override;
    /// The event's function type for `_internal` true, else null.
    FunctionTypePointer functionType(bool _internal) const override;

private:
    bool m_anonymous;
};

/// The base of the five type-name classes.
class TypeName : public ASTNode
{
public:
    explicit TypeName(SourceLocation const& _location)
        : ASTNode(_location)
    {
    }

    TypeNameAnnotation& annotation() const override;
};

/// A built-in type name such as uint256, identity or bytes.
class ElementaryTypeName : public TypeName
{
public:
    ElementaryTypeName(SourceLocation const& _location, ElementaryTypeNameToken const& _elementaryTypeName)
        : TypeName(_location)
        , m_type(_elementaryTypeName)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    ElementaryTypeNameToken const& typeName() const { return m_type; }

private:
    ElementaryTypeNameToken m_type;
};

/// A dotted name of a contract, struct or enum.
class UserDefinedTypeName : public TypeName
{
public:
    UserDefinedTypeName(SourceLocation const& _location, std::vector<ASTString> const& _namePath)
        : TypeName(_location)
        , m_namePath(_namePath)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    UserDefinedTypeNameAnnotation& annotation() const override;

    std::vector<ASTString> const& namePath() const { return m_namePath; }

private:
    std::vector<ASTString> m_namePath;
};

/// `function (parameters) visibility mutability returns (results)`.
class FunctionTypeName : public TypeName
{
public:
    FunctionTypeName(SourceLocation const& _location, ASTPointer<ParameterList> const& _parameterTypes,
                     ASTPointer<ParameterList> const& _returnTypes, Declaration::Visibility _visibility,
                     StateMutability _stateMutability)
        : TypeName(_location)
        , m_parameterTypes(_parameterTypes)
        , m_returnTypes(_returnTypes)
        , m_visibility(_visibility)
        , m_stateMutability(_stateMutability)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    std::vector<ASTPointer<VariableDeclaration>> const& parameterTypes() const { return m_parameterTypes->parameters(); }
    std::vector<ASTPointer<VariableDeclaration>> const& returnParameterTypes() const { return m_returnTypes->parameters(); }
    ASTPointer<ParameterList> const& parameterTypeList() const { return m_parameterTypes; }
    ASTPointer<ParameterList> const& returnParameterTypeList() const { return m_returnTypes; }

    /// The written visibility, internal when none was written.
    Declaration::Visibility visibility() const
    {
        return m_visibility == Declaration::Visibility::Default ? Declaration::Visibility::Internal : m_visibility;
    }
    StateMutability stateMutability() const { return m_stateMutability; }
    bool isPayable() const { return m_stateMutability == StateMutability::Payable; }

private:
    ASTPointer<ParameterList> m_parameterTypes;
    ASTPointer<ParameterList> m_returnTypes;
    Declaration::Visibility m_visibility;
    StateMutability m_stateMutability;
};

/// `mapping(Key => Value)`.
class Mapping : public TypeName
{
public:
    Mapping(SourceLocation const& _location, ASTPointer<ElementaryTypeName> const& _keyType,
            ASTPointer<TypeName> const& _valueType)
        : TypeName(_location)
        , m_keyType(_keyType)
        , m_valueType(_valueType)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    ElementaryTypeName const& keyType() const { return *m_keyType; }
    TypeName const& valueType() const { return *m_valueType; }

private:
    ASTPointer<ElementaryTypeName> m_keyType;
    ASTPointer<TypeName> m_valueType;
};

/// `Base[length]`; the length is null for a dynamically sized array.
class ArrayTypeName : public TypeName
{
public:
    ArrayTypeName(SourceLocation const& _location, ASTPointer<TypeName> const& _baseType, ASTPointer<Expression> const& _length)
        : TypeName(_location)
        , m_baseType(_baseType)
        , m_length(_length)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    TypeName const& baseType() const { return *m_baseType; }
    Expression const* length() const { return m_length.get(); }

private:
    ASTPointer<TypeName> m_baseType;
    ASTPointer<Expression> m_length;
};

} // namespace dev::corvel
