// The model of the boundary cases. It reads the encoded input as the decoder must: call data of the version-1
// coder without bounds checks (what lies past the data reads as zeros, though no length may pass 2^32), call data of the
// version-2 coder and the arguments of every constructor with them (whatever reaches past the data is refused). Each element is
// then cleaned as a single value of its type is, and an enum outside its members is refused.
// A lengths case keeps the length of its storage array and the elements pushed into it.
#include <test/differential/Boundary.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <algorithm>

namespace dev::test::differential
{

namespace
{

bigint const c_word = bigint(1) << 256;
/// The largest length that call data read without bounds checks may give an array.
bigint const c_lengthBound = bigint(1) << 32;
/// A length of at least this many elements needs more memory than any call can pay for. The generator makes
/// lengths either close to the number of elements present or far above this.
bigint const c_unaffordable = bigint(1) << 24;

enum class Verdict
{
    Fine,
    Revert,
    Failure,
};

struct Stop
{
    Verdict verdict;
};

/// The clean word of a value of the type, or a revert for an enum out of range.
bigint clean(Scalar const& _scalar, bigint const& _word)
{
    switch (_scalar.kind)
    {
    case Scalar::Kind::Unsigned:
        return _word % (bigint(1) << _scalar.bits);
    case Scalar::Kind::Signed:
    {
        bigint const low = _word % (bigint(1) << _scalar.bits);
        bool const negative = (low >> (_scalar.bits - 1)) != 0;
        return negative ? low + c_word - (bigint(1) << _scalar.bits) : low;
    }
    case Scalar::Kind::Bool:
        return _word != 0 ? 1 : 0;
    case Scalar::Kind::FixedBytes:
    {
        unsigned const unused = 256 - _scalar.bits;
        return (_word >> unused) << unused;
    }
    case Scalar::Kind::Enum:
        if (_word >= _scalar.members)
            throw Stop{Verdict::Revert};
        return _word;
    }
    return 0;
}

unsigned storageBytes(Scalar const& _scalar)
{
    return _scalar.kind == Scalar::Kind::Enum || _scalar.kind == Scalar::Kind::Bool ? 1 : _scalar.bits / 8;
}

/// The number a clean word leaves in the bytes of its storage place.
bigint storageNumber(Scalar const& _scalar, bigint const& _word)
{
    if (_scalar.kind == Scalar::Kind::FixedBytes)
        return _word >> (256 - _scalar.bits);
    return _word % (bigint(1) << (8 * storageBytes(_scalar)));
}

bytes wordBytes(bigint const& _value)
{
    return toBigEndian(u256(((_value % c_word) + c_word) % c_word));
}

/// The bytes of a clean word in the packed encoding of a single value: as many as the type takes.
bytes packedBytes(Scalar const& _scalar, bigint const& _word)
{
    bytes const word = wordBytes(_word);
    unsigned const size = storageBytes(_scalar);
    if (_scalar.kind == Scalar::Kind::FixedBytes)
        return bytes(word.begin(), word.begin() + size);
    return bytes(word.end() - size, word.end());
}

u256 hashOf(bytes const& _data)
{
    h256 const hash = keccak256(_data);
    return fromBigEndian<u256>(bytesConstRef(hash.data(), 32));
}

/// Places of items in consecutive slots: small ones share a slot in order, others start a fresh one and the
/// item after them does too.
class Packer
{
public:
    std::pair<bigint, unsigned> place(unsigned _bytes, bigint const& _slots)
    {
        if (m_offset + _bytes > 32)
        {
            ++m_slot;
            m_offset = 0;
        }
        std::pair<bigint, unsigned> const result{m_slot, m_offset};
        if (_slots == 1 && m_offset + _bytes <= 32)
            m_offset += _bytes;
        else
        {
            m_slot += _slots;
            m_offset = 0;
        }
        return result;
    }
    bigint end() const { return m_offset > 0 ? m_slot + 1 : m_slot; }

private:
    bigint m_slot = 0;
    unsigned m_offset = 0;
};

class Storage
{
public:
    void put(bigint const& _slot, unsigned _offset, bigint const& _number)
    {
        m_slots[u256(_slot % c_word)] |= u256(_number) << (8 * _offset);
    }

    /// The elements of an array, packed from `_data` on.
    void putElements(Scalar const& _scalar, bigint const& _data, std::vector<bigint> const& _words)
    {
        unsigned const size = storageBytes(_scalar);
        unsigned const perSlot = 32 / size;
        for (size_t i = 0; i < _words.size(); ++i)
            put(_data + i / perSlot, unsigned(i % perSlot) * size, storageNumber(_scalar, _words[i]));
    }

    std::map<u256, u256> slots() &&
    {
        std::erase_if(m_slots, [](auto const& _slot) { return _slot.second == 0; });
        return std::move(m_slots);
    }

private:
    std::map<u256, u256> m_slots;
};

bigint dataSlot(bigint const& _slot)
{
    return hashOf(wordBytes(_slot));
}

bigint entrySlot(bigint const& _key, bigint const& _slot)
{
    return hashOf(wordBytes(_key) + wordBytes(_slot));
}

/// A parameter as the decoder found it: the element words, not yet cleaned, the length, and where the elements
/// start. An array that claims more elements than can ever be read holds no words.
struct Argument
{
    bigint length;
    bigint data;
    std::vector<bigint> words;
};

class CallModel
{
public:
    explicit CallModel(BoundaryCase const& _case)
        : m_case(_case)
        , m_state(_case.parameters.size())
    {
        for (size_t i = 0; i < _case.parameters.size(); ++i)
            if (_case.parameters[i].length)
                m_state[i].assign(*_case.parameters[i].length, 0);
            else if (!_case.parameters[i].array)
                m_state[i].assign(1, 0);
    }

    BoundaryOutcome run(bytes const& _input)
    {
        BoundaryOutcome outcome;
        auto const saved = m_state;
        auto const savedHashes = m_hashes;
        try
        {
            outcome.output = evaluate(_input);
        }
        catch (Stop const& _stop)
        {
            outcome.kind = _stop.verdict == Verdict::Revert ? BoundaryOutcome::Kind::Revert : BoundaryOutcome::Kind::Failure;
            outcome.output.clear();
            m_state = saved;
            m_hashes = savedHashes;
        }
        outcome.storage = storage();
        return outcome;
    }

private:
    bool checked() const { return m_case.coderV2 || m_case.kind == BoundaryCase::Kind::Constructor; }
    /// External functions leave arrays in call data and read an element where it is used; everything else is
    /// decoded whole before the body runs.
    bool eager(BoundaryParameter const& _parameter) const { return !m_case.external || !_parameter.array; }

    bigint word(bytes const& _data, bigint const& _position) const
    {
        bytes word(32, 0);
        for (unsigned i = 0; i < 32; ++i)
            if (_position + i < _data.size())
                word[i] = _data[size_t(_position + i)];
        return bigint(fromBigEndian<u256>(bytesConstRef(word.data(), 32)));
    }

    Argument decode(bytes const& _data, BoundaryParameter const& _parameter, size_t _head) const
    {
        Argument argument;
        argument.data = _head;
        if (!_parameter.array)
            argument.length = 1;
        else if (_parameter.length)
            argument.length = *_parameter.length;
        else
        {
            bigint const offset = word(_data, _head);
            if (checked() && (offset >= bigint(1) << 64 || offset + 32 > _data.size()))
                throw Stop{Verdict::Revert};
            argument.length = word(_data, offset);
            argument.data = offset + 32;
            if (checked() && argument.data + 32 * argument.length > _data.size())
                throw Stop{Verdict::Revert};
            // Unchecked call data still bounds a length, so that no array can be made to span all of memory.
            if (argument.length > c_lengthBound)
                throw Stop{Verdict::Revert};
            if (argument.length >= c_unaffordable)
            {
                if (eager(_parameter))
                    throw Stop{Verdict::Failure};
                return argument;
            }
        }
        for (bigint i = 0; i < argument.length; ++i)
            argument.words.push_back(word(_data, argument.data + 32 * i));
        return argument;
    }

    std::vector<bigint> cleanAll(Scalar const& _scalar, Argument const& _argument) const
    {
        if (_argument.words.size() != _argument.length)
            throw Stop{Verdict::Failure};
        std::vector<bigint> words;
        for (bigint const& value : _argument.words)
            words.push_back(clean(_scalar, value));
        return words;
    }

    bytes encodeValue(BoundaryParameter const& _parameter, std::vector<bigint> const& _words) const
    {
        bytes data;
        if (_parameter.array && !_parameter.length)
            data += wordBytes(_words.size());
        for (bigint const& value : _words)
            data += wordBytes(value);
        return data;
    }

    /// The standard encoding of a list of values, each static or dynamic.
    static bytes encodeTuple(std::vector<std::pair<bool, bytes>> const& _values)
    {
        size_t headSize = 0;
        for (auto const& [dynamic, data] : _values)
            headSize += dynamic ? 32 : data.size();
        bytes head;
        bytes tail;
        for (auto const& [dynamic, data] : _values)
            if (dynamic)
            {
                head += wordBytes(headSize + tail.size());
                tail += data;
            }
            else
                head += data;
        return head + tail;
    }

    bytes evaluate(bytes const& _input)
    {
        size_t headSize = 0;
        bool dynamic = false;
        for (BoundaryParameter const& parameter : m_case.parameters)
        {
            headSize += 32 * (parameter.array && parameter.length ? *parameter.length : 1);
            dynamic = dynamic || (parameter.array && !parameter.length);
        }
        // Arguments of static types have a known size: a constructor takes that many bytes after its code,
        // zeros where the deployer gave fewer.
        bytes data = _input;
        if (m_case.kind == BoundaryCase::Kind::Constructor && !dynamic)
            data.resize(headSize, 0);
        if (checked() && data.size() < headSize)
            throw Stop{Verdict::Revert};
        std::vector<Argument> arguments;
        size_t head = 0;
        for (BoundaryParameter const& parameter : m_case.parameters)
        {
            arguments.push_back(decode(data, parameter, head));
            if (eager(parameter))
                cleanAll(parameter.element, arguments.back());
            head += 32 * (parameter.array && parameter.length ? *parameter.length : 1);
        }
        // The uses run in an order the language leaves open where they fail differently, so a call that fails
        // is only a refusal when every failing use refuses.
        std::vector<Verdict> failures;
        std::vector<std::pair<bool, bytes>> results;
        auto const attempt = [&](auto const& _use)
        {
            try
            {
                _use();
            }
            catch (Stop const& _stop)
            {
                failures.push_back(_stop.verdict);
            }
        };
        for (size_t k = 0; k < m_case.uses.size(); ++k)
        {
            Use const& use = m_case.uses[k];
            BoundaryParameter const& parameter = m_case.parameters[use.parameter];
            Argument const& argument = arguments[use.parameter];
            attempt(
                [&]()
                {
                    switch (use.kind)
                    {
                    case Use::Kind::Store:
                        m_state[use.parameter] = cleanAll(parameter.element, argument);
                        break;
                    case Use::Kind::Whole:
                        results.emplace_back(parameter.array && !parameter.length,
                                             encodeValue(parameter, cleanAll(parameter.element, argument)));
                        break;
                    case Use::Kind::Element:
                        if (use.index >= argument.length)
                            throw Stop{Verdict::Failure};
                        results.emplace_back(false,
                                             wordBytes(clean(parameter.element, word(data, argument.data + 32 * use.index))));
                        break;
                    case Use::Kind::Length:
                        results.emplace_back(false, wordBytes(argument.length));
                        break;
                    case Use::Kind::PackedHash:
                    {
                        // A single value is packed in its own size; array elements keep their whole words.
                        bytes packed;
                        for (bigint const& value : cleanAll(parameter.element, argument))
                            packed += parameter.array ? wordBytes(value) : packedBytes(parameter.element, value);
                        hashResult(k, hashOf(packed), results);
                        break;
                    }
                    case Use::Kind::EncodedHash:
                    {
                        std::vector<std::pair<bool, bytes>> values;
                        for (size_t i = 0; i < arguments.size(); ++i)
                        {
                            BoundaryParameter const& each = m_case.parameters[i];
                            values.emplace_back(each.array && !each.length,
                                                encodeValue(each, cleanAll(each.element, arguments[i])));
                        }
                        hashResult(k, hashOf(encodeTuple(values)), results);
                        break;
                    }
                    }
                });
        }
        if (!failures.empty())
            throw Stop{std::all_of(failures.begin(), failures.end(), [](Verdict _v) { return _v == Verdict::Revert; })
                           ? Verdict::Revert
                           : Verdict::Failure};
        return encodeTuple(results);
    }

    /// A constructor keeps a hash in its state variable; a function returns it.
    void hashResult(size_t _use, bigint const& _hash, std::vector<std::pair<bool, bytes>>& _results)
    {
        if (m_case.kind == BoundaryCase::Kind::Constructor)
            m_hashes[_use] = _hash;
        else
            _results.emplace_back(false, wordBytes(_hash));
    }

    std::map<u256, u256> storage() const
    {
        Storage storage;
        Packer packer;
        for (size_t i = 0; i < m_case.parameters.size(); ++i)
        {
            BoundaryParameter const& parameter = m_case.parameters[i];
            Scalar const& element = parameter.element;
            if (!parameter.array)
            {
                auto const [slot, offset] = packer.place(storageBytes(element), 1);
                storage.put(slot, offset, storageNumber(element, m_state[i].at(0)));
            }
            else if (parameter.length)
            {
                unsigned const perSlot = 32 / storageBytes(element);
                auto const [slot, offset] = packer.place(32, (*parameter.length + perSlot - 1) / perSlot);
                storage.putElements(element, slot, m_state[i]);
            }
            else
            {
                auto const [slot, offset] = packer.place(32, 1);
                storage.put(slot, 0, m_state[i].size());
                storage.putElements(element, dataSlot(slot), m_state[i]);
            }
        }
        for (size_t k = 0; k < m_case.uses.size(); ++k)
        {
            Use::Kind const kind = m_case.uses[k].kind;
            if (m_case.kind != BoundaryCase::Kind::Constructor ||
                (kind != Use::Kind::PackedHash && kind != Use::Kind::EncodedHash))
                continue;
            auto const [slot, offset] = packer.place(32, 1);
            if (m_hashes.count(k))
                storage.put(slot, 0, m_hashes.at(k));
        }
        return std::move(storage).slots();
    }

    BoundaryCase const& m_case;
    /// The clean words of the state variable of each parameter.
    std::vector<std::vector<bigint>> m_state;
    std::map<size_t, bigint> m_hashes;
};

/// A variable of the struct of an assignment case.
struct StructValue
{
    std::vector<bigint> values;
    std::vector<std::vector<bigint>> arrays;
    std::vector<bigint> lengths;
    /// Entries by array index (0 for a mapping member) and key; assignments never touch them.
    std::vector<std::map<std::pair<unsigned, unsigned>, bigint>> entries;
};

class AssignmentModel
{
public:
    explicit AssignmentModel(BoundaryCase const& _case)
        : m_case(_case)
    {
        size_t const members = _case.members.size();
        for (StructValue& variable : m_variables)
        {
            variable.values.assign(members, 0);
            variable.arrays.assign(members, {});
            variable.lengths.assign(members, 0);
            variable.entries.assign(members, {});
            for (size_t i = 0; i < members; ++i)
                if (_case.members[i].length)
                    variable.lengths[i] = *_case.members[i].length;
        }
    }

    BoundaryOutcome run()
    {
        for (Write const& write : m_case.writes)
        {
            StructValue& variable = m_variables[write.variable];
            switch (m_case.members[write.member].kind)
            {
            case Member::Kind::Value:
                variable.values[write.member] = write.value;
                break;
            case Member::Kind::ValueArray:
                if (write.resize)
                    variable.arrays[write.member].resize(write.index, 0);
                else
                    variable.arrays[write.member].at(write.index) = write.value;
                break;
            case Member::Kind::Mapping:
                variable.entries[write.member][{0, write.key}] = write.value;
                break;
            case Member::Kind::MappingArray:
                if (write.resize)
                    variable.lengths[write.member] = write.index;
                else
                    variable.entries[write.member][{write.index, write.key}] = write.value;
                break;
            }
        }
        // Every member but a mapping is assigned; an array of mappings takes the source's length and keeps its
        // mappings, which are never copied or cleared.
        StructValue const& source = m_variables[0];
        StructValue& target = m_variables[1];
        target.values = source.values;
        target.arrays = source.arrays;
        for (size_t i = 0; i < m_case.members.size(); ++i)
            if (m_case.members[i].kind == Member::Kind::MappingArray)
                target.lengths[i] = source.lengths[i];
        BoundaryOutcome outcome;
        for (Read const& read : assignmentReads(m_case))
        {
            Member const& member = m_case.members[read.member];
            switch (read.kind)
            {
            case Read::Kind::Value:
                outcome.output += wordBytes(abiWord(member.scalar, target.values[read.member]));
                break;
            case Read::Kind::Length:
                outcome.output += wordBytes(member.kind == Member::Kind::ValueArray ? bigint(target.arrays[read.member].size())
                                                                                    : target.lengths[read.member]);
                break;
            case Read::Kind::First:
            {
                auto const& array = target.arrays[read.member];
                outcome.output += wordBytes(array.empty() ? bigint(0) : abiWord(member.scalar, array[0]));
                break;
            }
            case Read::Kind::Entry:
            {
                auto const& entries = target.entries[read.member];
                auto const found = entries.find({member.kind == Member::Kind::Mapping ? 0 : read.index, read.key});
                bool const inside = member.kind == Member::Kind::Mapping || read.index < target.lengths[read.member];
                outcome.output += wordBytes(inside && found != entries.end() ? found->second : bigint(0));
                break;
            }
            }
        }
        outcome.storage = storage();
        return outcome;
    }

private:
    static bigint abiWord(Scalar const& _scalar, bigint const& _value)
    {
        if (_scalar.kind == Scalar::Kind::FixedBytes)
            return _value << (256 - _scalar.bits);
        return (_value + c_word) % c_word;
    }

    std::map<u256, u256> storage() const
    {
        Storage storage;
        std::vector<std::pair<bigint, unsigned>> places;
        Packer packer;
        for (Member const& member : m_case.members)
            places.push_back(member.kind == Member::Kind::Value ? packer.place(storageBytes(member.scalar), 1)
                                                                : packer.place(32, member.length ? *member.length : 1));
        bigint const size = packer.end();
        for (unsigned variable = 0; variable < 2; ++variable)
        {
            StructValue const& value = m_variables[variable];
            for (size_t i = 0; i < m_case.members.size(); ++i)
            {
                Member const& member = m_case.members[i];
                bigint const slot = size * variable + places[i].first;
                switch (member.kind)
                {
                case Member::Kind::Value:
                    storage.put(slot, places[i].second, storageNumber(member.scalar, abiWord(member.scalar, value.values[i])));
                    break;
                case Member::Kind::ValueArray:
                {
                    storage.put(slot, 0, value.arrays[i].size());
                    std::vector<bigint> words;
                    for (bigint const& element : value.arrays[i])
                        words.push_back(abiWord(member.scalar, element));
                    storage.putElements(member.scalar, dataSlot(slot), words);
                    break;
                }
                case Member::Kind::Mapping:
                    for (auto const& [place, entry] : value.entries[i])
                        storage.put(entrySlot(place.second, slot), 0, entry);
                    break;
                case Member::Kind::MappingArray:
                {
                    bigint const data = member.length ? slot : dataSlot(slot);
                    if (!member.length)
                        storage.put(slot, 0, value.lengths[i]);
                    for (auto const& [place, entry] : value.entries[i])
                        storage.put(entrySlot(place.second, data + place.first), 0, entry);
                    break;
                }
                }
            }
        }
        return std::move(storage).slots();
    }

    BoundaryCase const& m_case;
    StructValue m_variables[2];
};

/// A storage array of a lengths case, as the language defines it: a length up to the largest the array can hold,
/// elements that were pushed, zeros elsewhere.
class LengthsModel
{
public:
    explicit LengthsModel(StoredArray const& _array)
        : m_array(_array)
    {
    }

    BoundaryOutcome run(bytes const& _input)
    {
        auto const operation = LengthOperation(unsigned(fromBigEndian<u256>(bytesConstRef(_input.data(), 32))));
        bigint const n(fromBigEndian<u256>(bytesConstRef(_input.data() + 32, 32)));
        BoundaryOutcome outcome;
        outcome.kind = apply(operation, n);
        if (outcome.kind == BoundaryOutcome::Kind::Success)
            outcome.output = wordBytes(m_length);
        outcome.storage = storage();
        return outcome;
    }

private:
    /// Clearing or writing at least this many slots costs more gas than a call has; the lengths of the cases
    /// lead either to a few slots or to far more than this.
    static bigint affordable() { return bigint(1) << 20; }

    bigint maxLength() const
    {
        if (m_array.kind == StoredArray::Kind::Bytes)
            return (bigint(1) << 255) - 1;
        return (c_word - 1) / m_array.slots;
    }

    unsigned perSlot() const
    {
        if (m_array.kind == StoredArray::Kind::Bytes)
            return 32;
        return m_array.kind == StoredArray::Kind::Packed ? 32 / storageBytes(m_array.element) : 1;
    }

    /// The slots of the data area of `_length` elements.
    bigint size(bigint const& _length) const { return (_length + perSlot() - 1) / perSlot() * m_array.slots; }

    /// How the operation ends; a failure leaves everything as it was. A length that cannot be held executes
    /// INVALID; more slots than a call can pay for fail in any way.
    BoundaryOutcome::Kind apply(LengthOperation _operation, bigint const& _n)
    {
        bool const byteArray = m_array.kind == StoredArray::Kind::Bytes;
        switch (_operation)
        {
        case LengthOperation::Set:
        {
            if (_n > maxLength())
                return BoundaryOutcome::Kind::Invalid;
            // A byte array that becomes short clears all of its data area, one that stays long the slots past
            // its new end; a short one has none.
            bigint const cleared = _n >= m_length                ? bigint(0)
                                   : byteArray && m_length <= 31 ? bigint(0)
                                   : byteArray && _n <= 31       ? size(m_length)
                                                                 : size(m_length) - size(_n);
            if (cleared >= affordable())
                return BoundaryOutcome::Kind::Failure;
            std::erase_if(m_elements, [&](auto const& _element) { return _element.first >= _n; });
            m_length = _n;
            return BoundaryOutcome::Kind::Success;
        }
        case LengthOperation::Push:
            if (m_length >= maxLength())
                return BoundaryOutcome::Kind::Invalid;
            m_elements[m_length] = m_array.pushed;
            ++m_length;
            return BoundaryOutcome::Kind::Success;
        case LengthOperation::Copy:
        {
            if (_n > maxLength())
                return BoundaryOutcome::Kind::Invalid;
            // Every slot of the new length is written, and those of the old length past it are cleared.
            bigint const written = byteArray && _n <= 31 ? bigint(0) : size(_n);
            if (std::max(written, size(m_length)) >= affordable())
                return BoundaryOutcome::Kind::Failure;
            // What lies past a new memory array is zeros.
            m_elements.clear();
            m_length = _n;
            return BoundaryOutcome::Kind::Success;
        }
        }
        return BoundaryOutcome::Kind::Failure;
    }

    std::map<u256, u256> storage() const
    {
        Storage storage;
        bigint const data = dataSlot(0);
        if (m_array.kind == StoredArray::Kind::Bytes)
        {
            bool const shortForm = m_length <= 31;
            storage.put(0, 0, shortForm ? 2 * m_length : 2 * m_length + 1);
            for (auto const& [index, byte] : m_elements)
                storage.put(shortForm ? bigint(0) : data + index / 32, unsigned(31 - index % 32), byte.front());
        }
        else
        {
            storage.put(0, 0, m_length);
            unsigned const bytesEach = m_array.kind == StoredArray::Kind::Packed ? storageBytes(m_array.element) : 32;
            for (auto const& [index, words] : m_elements)
                for (size_t i = 0; i < words.size(); ++i)
                    storage.put(data + index / perSlot() * m_array.slots + i, unsigned(index % perSlot()) * bytesEach,
                                storageNumber(m_array.element, words[i]));
        }
        return std::move(storage).slots();
    }

    StoredArray const& m_array;
    bigint m_length = 0;
    /// The words of each element that holds more than zeros, by index.
    std::map<bigint, std::vector<bigint>> m_elements;
};

} // namespace

std::vector<BoundaryOutcome> boundaryModel(BoundaryCase const& _case)
{
    if (_case.kind == BoundaryCase::Kind::Assignment)
        return {AssignmentModel(_case).run()};
    if (_case.kind == BoundaryCase::Kind::Lengths)
    {
        LengthsModel model(_case.array);
        std::vector<BoundaryOutcome> outcomes;
        for (bytes const& input : _case.inputs)
            outcomes.push_back(model.run(input));
        return outcomes;
    }
    std::vector<BoundaryOutcome> outcomes;
    if (_case.kind == BoundaryCase::Kind::Constructor)
        // Every deployment starts afresh.
        for (bytes const& input : _case.inputs)
            outcomes.push_back(CallModel(_case).run(input));
    else
    {
        CallModel model(_case);
        for (bytes const& input : _case.inputs)
            outcomes.push_back(model.run(input));
    }
    return outcomes;
}

} // namespace dev::test::differential
