#pragma once

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <cstddef>
#include <map>

namespace dev::zol
{

class Assembly;

/// Chooses for each large constant between its literal push, a copy from the data area and a short computation, by
/// the gas over the contract's life: run gas times the expected executions plus the gas of storing the code.
class ConstantOptimisationMethod
{
public:
    struct Params
    {
        bool isCreation = false;
        size_t runs = 0;
        size_t multiplicity = 0;
        corvel::OrvixVersion orvixVersion;
    };

    /// Rewrites the pushes of @a _items; new data blobs go into @a _assembly. @returns the number of constants replaced.
    static unsigned optimiseConstants(bool _isCreation, size_t _runs, corvel::OrvixVersion _orvixVersion, Assembly& _assembly,
                                      AssemblyItems& _items);

    ConstantOptimisationMethod(Params const& _params, u256 const& _value)
        : m_params(_params)
        , m_value(_value)
    {
    }
    virtual ~ConstantOptimisationMethod() = default;
    virtual bigint gasNeeded() const = 0;
    /// The replacement of a push of the constant; empty when the push stays.
    virtual AssemblyItems execute(Assembly& _assembly) const = 0;

protected:
    bigint combineGas(bigint const& _runGas, bigint const& _repeatedDataGas, bigint const& _uniqueDataGas) const
    {
        return bigint(m_params.runs) * _runGas + bigint(m_params.multiplicity) * _repeatedDataGas + _uniqueDataGas;
    }
    bigint dataGas(bytes const& _data) const;
    /// The data gas of the constant's own compact bytes.
    bigint dataGas() const;
    /// The byte length of the constant, at least 1.
    size_t dataSize() const;
    /// The price of one byte of code.
    bigint codeByteGas() const;

    static bigint simpleRunGas(AssemblyItems const& _items);
    static size_t bytesRequired(AssemblyItems const& _items);
    static void replaceConstants(AssemblyItems& _items, std::map<u256, AssemblyItems> const& _replacements);

    Params m_params;
    u256 const& m_value;
};

/// Keeps the push.
class LiteralMethod : public ConstantOptimisationMethod
{
public:
    using ConstantOptimisationMethod::ConstantOptimisationMethod;
    bigint gasNeeded() const override;
    AssemblyItems execute(Assembly&) const override { return {}; }
};

/// Copies the constant from the data area with a fixed routine that leaves memory as it was.
class CodeCopyMethod : public ConstantOptimisationMethod
{
public:
    using ConstantOptimisationMethod::ConstantOptimisationMethod;
    bigint gasNeeded() const override;
    AssemblyItems execute(Assembly& _assembly) const override;

private:
    static AssemblyItems const& copyRoutine();
};

/// Computes the constant from smaller pushes with EXP, MUL, ADD, SUB and NOT.
class ComputeMethod : public ConstantOptimisationMethod
{
public:
    ComputeMethod(Params const& _params, u256 const& _value);
    bigint gasNeeded() const override { return gasNeeded(m_routine); }
    AssemblyItems execute(Assembly&) const override { return m_routine; }

private:
    AssemblyItems findRepresentation(u256 const& _value);
    bool checkRepresentation(u256 const& _value, AssemblyItems const& _routine) const;
    bigint gasNeeded(AssemblyItems const& _routine) const;

    /// The decompositions the search may still evaluate, shared by all levels of its recursion.
    size_t m_maxSteps = 10000;
    AssemblyItems m_routine;
};

} // namespace dev::zol
