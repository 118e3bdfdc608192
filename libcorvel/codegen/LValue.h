#pragma once

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/SourceLocation.h>

#include <memory>
#include <vector>

namespace dev::corvel
{

class CompilerContext;

/// A place that can be read, written and reset: its reference occupies `sizeOnStack` slots on the stack.
class LValue
{
protected:
    LValue(CompilerContext& _context, Type const* _dataType = nullptr)
        : m_context(_context)
        , m_dataType(_dataType)
    {
    }

public:
    virtual ~LValue() = default;
    /// Slots of the reference.
    virtual unsigned sizeOnStack() const { return 1; }
    /// Stack: reference -> value (with `_remove`), reference -> reference value (without)
    virtual void retrieveValue(SourceLocation const& _location, bool _remove = false) const = 0;
    /// Stack: value reference -> value' (without `_move`), value reference -> (with it)
    virtual void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                            bool _move = false) const = 0;
    /// Stack: reference -> (with `_removeReference`), reference -> reference (without)
    virtual void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const = 0;

protected:
    CompilerContext& m_context;
    Type const* m_dataType;
};

/// A local variable; its reference is its position, so nothing is on the stack.
class StackVariable : public LValue
{
public:
    StackVariable(CompilerContext& _context, VariableDeclaration const& _declaration);

    unsigned sizeOnStack() const override { return 0; }
    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;

private:
    /// Base offset of the variable's first slot.
    unsigned m_baseStackOffset;
    unsigned m_size;
};

/// A value in memory at the address on the stack: a padded word, or a single byte.
class MemoryItem : public LValue
{
public:
    MemoryItem(CompilerContext& _context, Type const& _type, bool _padded = true);

    unsigned sizeOnStack() const override { return 1; }
    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;

private:
    bool m_padded = false;
};

/// A value in storage: reference slot, byte offset inside the slot.
class StorageItem : public LValue
{
public:
    /// Pushes the state variable's slot and byte offset.
    StorageItem(CompilerContext& _context, VariableDeclaration const& _declaration);
    /// The slot and byte offset are already on the stack.
    StorageItem(CompilerContext& _context, Type const& _type);

    unsigned sizeOnStack() const override { return 2; }
    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;
};

/// One byte of a storage byte array: reference slot, byte index 0-31 (0 the most significant).
class StorageByteArrayElement : public LValue
{
public:
    explicit StorageByteArrayElement(CompilerContext& _context);

    unsigned sizeOnStack() const override { return 2; }
    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;
};

/// The length of a dynamic storage array; reference: the array's slot.
class StorageArrayLength : public LValue
{
public:
    StorageArrayLength(CompilerContext& _context, ArrayType const& _arrayType);

    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;

private:
    ArrayType const& m_arrayType;
};

/// The components of a tuple that is assigned to; a component may be absent. Reference: the components'
/// references in order, the last one on top.
class TupleObject : public LValue
{
public:
    TupleObject(CompilerContext& _context, std::vector<std::unique_ptr<LValue>>&& _lvalues);

    unsigned sizeOnStack() const override;
    void retrieveValue(SourceLocation const& _location, bool _remove = false) const override;
    void storeValue(Type const& _sourceType, SourceLocation const& _location = SourceLocation(),
                    bool _move = false) const override;
    void setToZero(SourceLocation const& _location = SourceLocation(), bool _removeReference = true) const override;

private:
    std::vector<std::unique_ptr<LValue>> m_lvalues;
};

} // namespace dev::corvel
