/*
 * Checks member accesses and index accesses and writes the outcome (type, whether the expression
 * can be assigned to, whether it is pure) into the annotation of the node. Both visits first check
 * the inner expression, because what follows depends on its type, and then branch on the category
 * of that type. Ordinary type errors are reported and checking goes on with a usable result type,
 * whereas the code after a fatalTypeError counts on that call not returning. Both visits return
 * false because they walk their children themselves.
 */
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

// Looks the name up among the members of the object's type and narrows several overloads by the
// argument types, if the annotation carries them. Exactly one candidate must remain; its
// declaration and type become those of the access, and the later steps set flags or report further
// errors.
bool TypeChecker::visit(MemberAccess const& _memberAccess)
{
    // Must come first: the type read on the next line is a result of this visit.
    _memberAccess.expression().accept(*this);
    TypePointer const& objectType = type(_memberAccess.expression());
    std::string const& memberName = _memberAccess.memberName();
    MemberAccessAnnotation& annotation = _memberAccess.annotation();

    MemberList::MemberMap candidates = objectType->members(m_currentContract).membersByName(memberName);
    // Kept from before the filtering, so that an empty result can be told apart later: zero here
    // means the name does not exist on the type, more means that the arguments ruled out every
    // overload.
    size_t const initialCount = candidates.size();
    // A sole candidate is kept even if the arguments do not fit it, so this lookup does not reject
    // it for its arguments.
    if (initialCount > 1 && annotation.argumentTypes)
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](MemberList::Member const& _member)
                                        {
                                            // A member that is not a function gives null here and
                                            // stays a candidate whatever the arguments are.
                                            auto const* function = dynamic_cast<FunctionType const*>(_member.type.get());
                                            return function && !function->canTakeArguments(*annotation.argumentTypes, objectType);
                                        }),
                         candidates.end());

    // The hint depends on the name alone, not on the type of the object.
    std::string const hint = memberName == "value" ? " - did you forget the \"payable\" modifier?" : "";
    if (candidates.empty())
    {
        if (initialCount == 0)
        {
            // Repeats the lookup on the same type placed in storage. If the name exists there, the
            // data location is the real obstacle and the message says so; otherwise the general
            // message below applies.
            TypePointer storageType = ReferenceType::copyForLocationIfReference(DataLocation::Storage, objectType);
            if (!storageType->members(m_currentContract).membersByName(memberName).empty())
                m_errorReporter.fatalTypeError(_memberAccess.location(), "Member \"" + memberName + "\" is not available in " +
                                                                             objectType->toString() + " outside of storage.");
        }
        m_errorReporter.fatalTypeError(_memberAccess.location(),
                                       "Member \"" + memberName +
                                           "\" not found or not visible after argument-dependent lookup in " +
                                           objectType->toString() + hint);
    }
    // Several candidates are left when no argument types were known to choose by, or when more
    // than one overload accepts them.
    if (candidates.size() > 1)
        m_errorReporter.fatalTypeError(_memberAccess.location(), "Member \"" + memberName +
                                                                     "\" not unique after argument-dependent lookup in " +
                                                                     objectType->toString() + hint);

    annotation.referencedDeclaration = candidates.front().declaration;
    annotation.type = candidates.front().type;

    // A sole candidate skipped the overload filter, so a bound function may still expect another
    // self type. The error is not fatal, and the access keeps the function's type.
    if (auto const* function = dynamic_cast<FunctionType const*>(annotation.type.get()))
        if (function->bound() && !objectType->isImplicitlyConvertibleTo(*function->selfType()))
            m_errorReporter.typeError(_memberAccess.location(),
                                      "Function \"" + memberName + "\" cannot be called on an object of type " +
                                          objectType->toString() + " (expected " + function->selfType()->toString() + ")");

    // Decides whether the member can be assigned to. Categories without a case leave the flag as
    // the annotation already had it.
    switch (objectType->category())
    {
    case Type::Category::Struct:
        // Only data members are places; bound library functions are not.
        annotation.isLValue = dynamic_cast<VariableDeclaration const*>(annotation.referencedDeclaration) != nullptr;
        break;
    case Type::Category::Array:
    {
        auto const& array = dynamic_cast<ArrayType const&>(*objectType);
        // Assigning to length resizes the array, so it is allowed just for dynamically sized
        // storage arrays: for a uint[] in storage, but not for a uint[3] or for an array in
        // memory.
        annotation.isLValue = memberName == "length" && array.location() == DataLocation::Storage && array.isDynamicallySized();
        break;
    }
    case Type::Category::FixedBytes:
        annotation.isLValue = false;
        break;
    case Type::Category::TypeType:
    {
        auto const& typeType = dynamic_cast<TypeType const&>(*objectType);
        // For a member reached through a contract's name, the declaration itself knows whether it
        // is assignable. Without a declaration the flag is left alone.
        if (typeType.actualType()->category() == Type::Category::Contract && annotation.referencedDeclaration)
            annotation.isLValue = annotation.referencedDeclaration->isLValue();
        break;
    }
    default:
        break;
    }

    if (objectType->category() == Type::Category::Contract)
    {
        bool const v050Mode = v050();
        // Name and type must both match, so a member of the contract that shares a name with an
        // address member but has a different type draws no warning.
        for (auto const& member : TypeProvider::identity()->nativeMembers(nullptr))
            if (member.name == memberName && annotation.type && *member.type == *annotation.type)
            {
                // In v0.5.0 mode the member list of a contract must not contain address members at
                // all, so a match here means the lookup itself is inconsistent.
                internalAssert(!v050Mode, "Identity member still present on contract in v0.5.0.");
                m_errorReporter.warning(_memberAccess.location(),
                                        "Using contract member \"" + memberName +
                                            "\" inherited from the address type is deprecated. Convert the contract to "
                                            "\"address\" type to access the member, for example use \"address(contract)." +
                                            memberName + "\" instead.");
            }
        if (auto const* function = dynamic_cast<FunctionType const*>(annotation.type.get()))
        {
            auto const* contractType = dynamic_cast<ContractType const*>(objectType.get());
            internalAssert(contractType, "Should be contract type.");
            // Both kinds send value to the contract, which needs a payable fallback function to
            // receive it.
            if ((function->kind() == FunctionType::Kind::Send || function->kind() == FunctionType::Kind::Transfer) &&
                !contractType->isPayable())
                m_errorReporter.typeError(_memberAccess.location(),
                                          "Value transfer to a contract without a payable fallback function.");
        }
    }

    // Members of an enum type name are constants and therefore pure; members of other type names
    // are marked impure. Objects that are neither a type name nor a magic value keep the flag they
    // had.
    if (auto const* typeType = dynamic_cast<TypeType const*>(objectType.get()))
        annotation.isPure = typeType->actualType()->category() == Type::Category::Enum;
    else if (auto const* magic = dynamic_cast<MagicType const*>(objectType.get()))
        annotation.isPure = magic->kind() == MagicType::Kind::ABI;
    return false;
}

// Determines the element type for the category of the base. An omitted index is an error except on
// a type name, where T[] denotes a dynamic array type. The result type is set even after a
// non-fatal error, so that enclosing expressions can still be checked.
bool TypeChecker::visit(IndexAccess const& _access)
{
    _access.baseExpression().accept(*this);
    TypePointer const& baseType = type(_access.baseExpression());
    Expression const* index = _access.indexExpression();
    bool isPure = _access.baseExpression().annotation().isPure;
    TypePointer resultType;
    bool isLValue = false;

    // The bounds test reads the constant index as a word, a negative one in two's complement. A constant that no
    // word holds has already failed the conversion to uint256, and is not tested further.
    auto const constantIndex = [&](Expression const& _index) -> RationalNumberType const*
    {
        auto const* rational = dynamic_cast<RationalNumberType const*>(type(_index).get());
        // An index that is not a compile-time constant has no value to test, so the callers skip
        // the bounds test. The callers run expectType first, which gives the index the type read
        // here.
        if (!rational)
            return nullptr;
        if (rational->isFractional())
            return rational->fixedPointType() ? rational : nullptr;
        return rational->integerType() ? rational : nullptr;
    };

    switch (baseType->category())
    {
    case Type::Category::Array:
    {
        auto const& array = dynamic_cast<ArrayType const&>(*baseType);
        if (!index)
            m_errorReporter.typeError(_access.location(), "Index expression cannot be omitted.");
        else if (array.isString())
        {
            m_errorReporter.typeError(_access.location(), "Index access for string is not possible.");
            // The index is still visited although the access is refused, because its annotation is
            // read for the purity at the end.
            index->accept(*this);
        }
        else
        {
            expectType(*index, *TypeProvider::uint256());
            if (auto const* rational = constantIndex(*index); rational && !rational->isFractional())
                if (!array.isDynamicallySized() && array.length() <= rational->literalValue(nullptr))
                    m_errorReporter.typeError(_access.location(), "Out of bounds array access.");
        }
        resultType = array.baseType();
        // Calldata is read-only, so its elements cannot be assigned to, unlike those in memory or
        // storage.
        isLValue = array.location() != DataLocation::CallData;
        break;
    }
    case Type::Category::FixedBytes:
    {
        auto const& bytes = dynamic_cast<FixedBytesType const&>(*baseType);
        if (!index)
            m_errorReporter.typeError(_access.location(), "Index expression cannot be omitted.");
        else
        {
            expectType(*index, *TypeProvider::uint256());
            // The same bound as for arrays, taken from the byte count: in a bytes4, index 3 passes
            // and index 4 is refused.
            if (auto const* rational = constantIndex(*index))
                if (bytes.numBytes() <= rational->literalValue(nullptr))
                    m_errorReporter.typeError(_access.location(), "Out of bounds array access.");
        }
        // The flag for assignment stays false here, so a single byte of a fixed-size value can be
        // read but not written.
        resultType = TypeProvider::fixedBytes(1);
        break;
    }
    case Type::Category::Mapping:
    {
        auto const& mapping = dynamic_cast<MappingType const&>(*baseType);
        if (index)
            expectType(*index, *mapping.keyType());
        else
            m_errorReporter.typeError(_access.location(), "Index expression cannot be omitted.");
        resultType = mapping.valueType();
        isLValue = true;
        break;
    }
    case Type::Category::TypeType:
    {
        // Here the expression denotes a type, not a value: T[5] is parsed as an index access on T.
        // The result is therefore wrapped in a TypeType again, which also lets T[5][2] work by
        // applying this case twice.
        TypePointer const& elementType = dynamic_cast<TypeType const&>(*baseType).actualType();
        if (!index)
            resultType = std::make_shared<TypeType>(std::make_shared<ArrayType>(DataLocation::Memory, elementType));
        else
        {
            expectType(*index, *TypeProvider::uint256());
            auto const* rational = constantIndex(*index);
            // The constant becomes the array length, so it has to be a non-negative integer. The
            // error is fatal because no array type can be built without it.
            if (!rational || rational->isFractional() || rational->isNegative())
                m_errorReporter.fatalTypeError(index->location(), "Integer constant expected.");
            resultType = std::make_shared<TypeType>(
                std::make_shared<ArrayType>(DataLocation::Memory, elementType, rational->literalValue(nullptr)));
        }
        break;
    }
    default:
        m_errorReporter.fatalTypeError(_access.baseExpression().location(),
                                       "Indexed expression has to be a type, mapping or array (is " + baseType->toString() + ")");
    }

    _access.annotation().type = resultType;
    _access.annotation().isLValue = isLValue;
    // An omitted index does not count against purity, so T[] is as pure as T.
    _access.annotation().isPure = isPure && (!index || index->annotation().isPure);
    return false;
}
