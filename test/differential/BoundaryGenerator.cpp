// Builds the boundary cases from a seed and prints them as Corvel. The inputs are encoded here, the standard way,
// and then spoiled: narrow elements get high bits, enums values past their last member, and lengths, offsets
// and the end of the data move. The model reads the bytes afresh; it does not learn what was spoiled.
#include <test/differential/Boundary.h>

#include <libcore/CommonData.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace dev::test::differential
{

namespace
{

// Turns a seed into one BoundaryCase and turns such a case into source text and an ABI signature.
// A Generator draws the kind and the coder first, then the kind's own parts, and last the inputs,
// which depend on both. The printing functions draw nothing at random and read only the finished
// case, so source, signature and inputs agree as long as the case is not changed in between. The
// list from assignmentReads fixes what an assignment case returns and in which order, and
// printAssignment follows it. Values are held as bigint and become 32-byte big-endian words only
// when the input bytes are put together.
bigint const c_word = bigint(1) << 256;

// Gives the name used in the printed source. Fixed bytes hold their width in bits, so 24 bits
// print as bytes3; an enum is named by its index, which must match the order in which
// boundarySource declares the enums.
std::string scalarName(Scalar const& _scalar)
{
    switch (_scalar.kind)
    {
    case Scalar::Kind::Unsigned:
        return "uint" + std::to_string(_scalar.bits);
    case Scalar::Kind::Signed:
        return "int" + std::to_string(_scalar.bits);
    case Scalar::Kind::Bool:
        return "bool";
    case Scalar::Kind::FixedBytes:
        return "bytes" + std::to_string(_scalar.bits / 8);
    case Scalar::Kind::Enum:
        return "E" + std::to_string(_scalar.enumIndex);
    }
    return {};
}

/// The name in the ABI signature, where an enum is a uint8.
std::string abiName(Scalar const& _scalar)
{
    // One byte is enough for every enum made here, as calls() gives an enum at most 200 members.
    return _scalar.kind == Scalar::Kind::Enum ? "uint8" : scalarName(_scalar);
}

// Shared by the source type and the ABI type, so both show the same shape: nothing for a single
// value, [] for a dynamic array, [3] for a fixed-size one of three.
std::string arraySuffix(BoundaryParameter const& _parameter)
{
    if (!_parameter.array)
        return "";
    return "[" + (_parameter.length ? std::to_string(*_parameter.length) : std::string()) + "]";
}

std::string parameterType(BoundaryParameter const& _parameter)
{
    return scalarName(_parameter.element) + arraySuffix(_parameter);
}

class Generator
{
public:
    // The product wraps modulo 2^64, which is well defined for an unsigned type, so any seed is
    // accepted.
    explicit Generator(std::uint64_t _seed)
        : m_random(_seed * 104729 + 7)
    {
    }

    // Call this once per Generator, as the finished case is moved out of m_case at the end.
    BoundaryCase generate()
    {
        // Of twelve equally likely draws, 0 to 5 give a call, 6 and 7 a constructor, 8 and 9 an
        // assignment, 10 and 11 a lengths case.
        unsigned const kind = uniform(12);
        m_case.kind = kind < 6    ? BoundaryCase::Kind::Call
                      : kind < 8  ? BoundaryCase::Kind::Constructor
                      : kind < 10 ? BoundaryCase::Kind::Assignment
                                  : BoundaryCase::Kind::Lengths;
        // Must be settled before calls() runs: the choice of uses and the spoiling of offsets both
        // depend on the coder.
        m_case.coderV2 = chance(50);
        if (m_case.kind == BoundaryCase::Kind::Assignment)
            assignment();
        else if (m_case.kind == BoundaryCase::Kind::Lengths)
            lengths();
        else
            calls();
        return std::move(m_case);
    }

private:
    // Draws from 0 to _n - 1. _n must be at least 1: with 0 the upper bound would wrap to the
    // largest unsigned value.
    unsigned uniform(unsigned _n) { return unsigned(std::uniform_int_distribution<unsigned>(0, _n - 1)(m_random)); }
    bool chance(unsigned _percent) { return uniform(100) < _percent; }
    // Joins 32-bit pieces until there are enough bits, then cuts off the surplus: 40 bits take two
    // pieces, reduced modulo 2^40. For 0 bits the loop does not run and the result is 0, which
    // word() relies on for types that fill the whole word.
    bigint randomBits(unsigned _bits)
    {
        bigint value;
        for (unsigned i = 0; i < _bits; i += 32)
            value = (value << 32) | bigint(std::uint32_t(m_random()));
        return value % (bigint(1) << _bits);
    }

    /// Mostly narrow, as those are the types whose words carry bits the value does not use.
    Scalar scalar(bool _enums)
    {
        // With enums the shares are 25 percent enum, 15 bool, 15 fixed bytes and 45 integers.
        // Without them the enum share falls to bool, which then gets 40.
        static std::vector<unsigned> const c_widths{8, 16, 32, 64, 128, 248, 256};
        Scalar result;
        unsigned const kind = uniform(100);
        if (_enums && kind < 25)
        {
            result.kind = Scalar::Kind::Enum;
            // Needs at least one enum in the case, so calls() fills m_case.enums before it asks
            // for a scalar, and assignment(), which has none, passes false.
            result.enumIndex = uniform(unsigned(m_case.enums.size()));
            result.members = m_case.enums[result.enumIndex];
        }
        else if (kind < 40)
            result.kind = Scalar::Kind::Bool;
        else if (kind < 55)
        {
            result.kind = Scalar::Kind::FixedBytes;
            result.bits = 8 * (1 + uniform(32));
        }
        else
        {
            result.kind = chance(50) ? Scalar::Kind::Signed : Scalar::Kind::Unsigned;
            // Seven draws in ten take a width from the table; the others take any multiple of 8
            // from 8 to 256.
            result.bits = chance(70) ? c_widths[uniform(unsigned(c_widths.size()))] : 8 * (1 + uniform(32));
        }
        // Replaces the default of 256 bits, since both types take up one byte.
        if (result.kind == Scalar::Kind::Bool || result.kind == Scalar::Kind::Enum)
            result.bits = 8;
        return result;
    }

    /// The word of an element: most often clean, else with bits its type does not use.
    bigint word(Scalar const& _scalar)
    {
        // One bad enum refuses the whole input, so enums are spoiled less often.
        bool const dirty = chance(_scalar.kind == Scalar::Kind::Enum ? 12 : 30);
        switch (_scalar.kind)
        {
        case Scalar::Kind::Unsigned:
        {
            bigint const value = randomBits(_scalar.bits);
            // The random bits go above the value, so a uint8 keeps its low byte and gets 248
            // random bits on top. A uint256 has no room above it and stays clean.
            return dirty ? value | (randomBits(256 - _scalar.bits) << _scalar.bits) : value;
        }
        case Scalar::Kind::Signed:
        {
            bigint const low = randomBits(_scalar.bits);
            // A clean negative value must be sign-extended. For int8 with low byte 0x80 the sign
            // bit is set, so high becomes 248 one bits and the word reads as -128. At 256 bits
            // there is nothing to extend.
            bool const negative = _scalar.bits < 256 && (low >> (_scalar.bits - 1)) != 0;
            // Dirty high bits are drawn without regard to the sign, so they may contradict the
            // sign bit of the low part.
            bigint const high = dirty      ? randomBits(256 - _scalar.bits)
                                : negative ? (bigint(1) << (256 - _scalar.bits)) - 1
                                           : bigint(0);
            return low | (high << _scalar.bits);
        }
        case Scalar::Kind::Bool:
            // A clean bool is 0 or 1. Half of the dirty ones are 2 to 255, which still fit a byte,
            // and the rest spread over the whole word.
            return dirty ? (chance(50) ? bigint(2 + uniform(254)) : randomBits(256)) : bigint(uniform(2));
        case Scalar::Kind::FixedBytes:
        {
            // Fixed bytes sit at the high end of the word, so the dirt goes below them: bytes3
            // fills the top 24 bits and leaves 232 unused. A bytes32 leaves none and cannot be
            // dirty.
            unsigned const unused = 256 - _scalar.bits;
            bigint const value = randomBits(_scalar.bits) << unused;
            return dirty && unused > 0 ? value | randomBits(unused) : value;
        }
        case Scalar::Kind::Enum:
            if (!dirty)
                return uniform(_scalar.members);
            // Most bad values lie just past the last member: with 5 members they are 5, 6 or 7.
            // Values from 256 to 511 have a low byte that may itself be a valid member, as 256 has
            // 0, so looking at that byte alone would not reveal them.
            return chance(70) ? bigint(_scalar.members + uniform(3)) : chance(50) ? bigint(256 + uniform(256)) : randomBits(256);
        }
        return 0;
    }

    // The order matters: enums come before the parameters that may use them, parameters before the
    // uses that refer to them, and inputs last, as they encode the final parameter list.
    void calls()
    {
        m_case.external = m_case.kind == BoundaryCase::Kind::Call && chance(40);
        // Makes one or two enums. The size is drawn anew for each: one in five may have up to 200
        // members, the others up to 5.
        for (unsigned i = 1 + uniform(2); i > 0; --i)
            m_case.enums.push_back(1 + uniform(chance(20) ? 200 : 5));
        unsigned const parameters = 1 + uniform(3);
        for (unsigned i = 0; i < parameters; ++i)
        {
            BoundaryParameter parameter;
            parameter.element = scalar(true);
            parameter.array = chance(85);
            if (parameter.array && chance(40))
                parameter.length = 1 + uniform(4);
            m_case.parameters.push_back(parameter);
        }
        for (unsigned i = 0; i < parameters; ++i)
        {
            BoundaryParameter const& parameter = m_case.parameters[i];
            // Storing is drawn apart from the other uses, so a parameter can be both stored and
            // returned or hashed.
            if (chance(35))
                m_case.uses.push_back({Use::Kind::Store, i, 0});
            if (m_case.kind == BoundaryCase::Kind::Constructor)
            {
                // A constructor returns nothing, so its only other use of a single parameter is a
                // hash, which printCalls keeps in a state variable.
                if (chance(30))
                    m_case.uses.push_back({Use::Kind::PackedHash, i, 0});
                continue;
            }
            // A call gives each parameter exactly one use besides Store. An element index stays
            // inside a fixed-size array but runs from 0 to 2 for a dynamic one, whose encoded
            // length is 0 to 4 before spoiling, so it can be out of range. A fixed-size array is
            // returned whole where a dynamic one would give its length.
            unsigned const use = uniform(100);
            if (!parameter.array || use < 35)
                m_case.uses.push_back({Use::Kind::Whole, i, 0});
            else if (use < 60)
                m_case.uses.push_back({Use::Kind::PackedHash, i, 0});
            else if (use < 80)
                m_case.uses.push_back({Use::Kind::Element, i, parameter.length ? uniform(*parameter.length) : uniform(3)});
            else
                m_case.uses.push_back({parameter.length ? Use::Kind::Whole : Use::Kind::Length, i, 0});
        }
        if (chance(20))
            m_case.uses.push_back({Use::Kind::EncodedHash, 0, 0});
        // The version-2 coder cannot encode an array that stays in call data, except a fixed-size one returned.
        if (m_case.coderV2 && m_case.external)
        {
            // Dropping the hash cannot leave the function without a result, as the loop above gave
            // every parameter of a call a use that is returned.
            std::erase_if(m_case.uses, [](Use const& _use) { return _use.kind == Use::Kind::EncodedHash; });
            for (Use& use : m_case.uses)
                if (use.kind == Use::Kind::Whole && m_case.parameters[use.parameter].array &&
                    !m_case.parameters[use.parameter].length)
                    use.kind = Use::Kind::Length;
        }
        // Both draws can miss for every parameter, so the first one is stored to give the
        // constructor something to do.
        if (m_case.kind == BoundaryCase::Kind::Constructor && m_case.uses.empty())
            m_case.uses.push_back({Use::Kind::Store, 0, 0});
        // A call case gets two or three inputs and a constructor one or two.
        for (unsigned i = m_case.kind == BoundaryCase::Kind::Call ? 2 + uniform(2) : 1 + uniform(2); i > 0; --i)
            m_case.inputs.push_back(input());
    }

    /// Where the decoder checks the bounds of the data, anything may be out of them; where it reads call data
    /// unchecked, what lies past the data reads as zeros.
    bool checked() const { return m_case.coderV2 || m_case.kind == BoundaryCase::Kind::Constructor; }

    // Builds the standard encoding as whole words, keeps the positions of its offset and length
    // words, and spoils those before the words become bytes. For uint8[2] and a uint16[] of three
    // elements, the head has 3 words, the offset is 32 * 3 = 96 and the length is word 3, with its
    // elements in words 4 to 6.
    bytes input()
    {
        std::vector<bigint> head;
        std::vector<bigint> tail;
        std::vector<size_t> offsetWords;
        std::vector<size_t> lengthWords;
        // The size of the head must be known before the first offset is written, because offsets
        // count from the start of the data and the tail follows the whole head. A fixed-size array
        // lies in the head with one word per element.
        size_t headWords = 0;
        for (BoundaryParameter const& parameter : m_case.parameters)
            headWords += parameter.array && parameter.length ? *parameter.length : 1;
        for (BoundaryParameter const& parameter : m_case.parameters)
        {
            if (!parameter.array)
                head.push_back(word(parameter.element));
            else if (parameter.length)
                for (unsigned i = 0; i < *parameter.length; ++i)
                    head.push_back(word(parameter.element));
            else
            {
                // The head comes first in the joined list, so an index into it stays valid there.
                // The index of a length word needs headWords added.
                offsetWords.push_back(head.size());
                head.push_back(32 * (headWords + tail.size()));
                lengthWords.push_back(headWords + tail.size());
                unsigned const length = uniform(5);
                tail.push_back(length);
                for (unsigned i = 0; i < length; ++i)
                    tail.push_back(word(parameter.element));
            }
        }
        std::vector<bigint> words = head;
        words.insert(words.end(), tail.begin(), tail.end());
        if (!lengthWords.empty() && chance(30))
        {
            // The smaller change adds 1 to 3 to the length without adding elements, so the array
            // runs into whatever follows it or past the end.
            bigint& length = words[lengthWords[uniform(unsigned(lengthWords.size()))]];
            // Some of these overflow when the size is computed modulo 2^256: 32 * (2^251 + 1)
            // comes to 32, so a huge array would seem to need a single word.
            static std::vector<bigint> const c_huge{bigint(1) << 32,        (bigint(1) << 64) - 1,  bigint(1) << 64,
                                                    (bigint(1) << 251) + 1, (bigint(1) << 255) + 1, c_word - 1};
            length = chance(60) ? length + 1 + uniform(3) : c_huge[uniform(unsigned(c_huge.size()))];
        }
        if (!offsetWords.empty() && chance(15))
        {
            bigint& offset = words[offsetWords[uniform(unsigned(offsetWords.size()))]];
            // With 7 words the end is 224. A checked offset is then mostly 192, 224 or 256, that
            // is the last word, the end or one word past it, at times with 1 to 31 bytes added.
            // The other checked offsets are 2^64, or 32 or 64 below 2^256, which act as -32 and
            // -64 in wrapping arithmetic.
            bigint const end = 32 * words.size();
            // Unchecked, an offset only points past the end: one into the data would read some element as a
            // length, and what an array of such a length costs leaves its outcome to the gas.
            if (checked())
                offset = chance(40) ? (chance(50) ? bigint(1) << 64 : c_word - 32 * (1 + uniform(2)))
                                    : end - 32 + 32 * uniform(3) + (chance(30) ? 1 + uniform(31) : 0);
            else
                offset = end + 32 * uniform(3) + (chance(30) ? 1 + uniform(31) : 0);
        }
        // Removes one to three words but never more than there are, so a single word leaves empty
        // data. This comes after the changes above, whose recorded positions may no longer exist
        // once the list is cut.
        if (!words.empty() && chance(12))
            words.resize(words.size() - 1 - uniform(unsigned(std::min<size_t>(words.size(), 3))));
        // Holds whole words up to the last cut, so data that is not empty has at least 32 bytes
        // and losing 1 to 31 of them cannot underflow.
        bytes data;
        for (bigint const& value : words)
            data += toBigEndian(u256(value % c_word));
        // Now and then a part of a word is missing at the end.
        if (!data.empty() && chance(8))
            data.resize(data.size() - 1 - uniform(31));
        return data;
    }

    // Draws a struct of two to six members, then a list of writes into s and t that are all in
    // range when carried out in order.
    void assignment()
    {
        unsigned const members = 2 + uniform(5);
        for (unsigned i = 0; i < members; ++i)
        {
            Member member;
            unsigned const kind = uniform(100);
            member.kind = kind < 40   ? Member::Kind::Value
                          : kind < 55 ? Member::Kind::ValueArray
                          : kind < 70 ? Member::Kind::Mapping
                                      : Member::Kind::MappingArray;
            if (member.kind == Member::Kind::Value || member.kind == Member::Kind::ValueArray)
                member.scalar = scalar(false);
            if (member.kind == Member::Kind::MappingArray && chance(30))
                member.length = 1 + uniform(3);
            m_case.members.push_back(member);
        }
        // Every case has at least one array of mappings. If none was drawn, a random member is
        // replaced by a dynamic one.
        if (std::none_of(m_case.members.begin(), m_case.members.end(),
                         [](Member const& _member) { return _member.kind == Member::Kind::MappingArray; }))
            m_case.members[uniform(members)] = Member{Member::Kind::MappingArray, {}, {}};
        // The generator follows the lengths only to keep its writes inside the arrays.
        std::vector<std::vector<unsigned>> lengths(2, std::vector<unsigned>(members, 0));
        // Fixed-size arrays have their length from the start; dynamic ones begin at 0 in both
        // variables.
        for (unsigned variable = 0; variable < 2; ++variable)
            for (unsigned i = 0; i < members; ++i)
                if (m_case.members[i].length)
                    lengths[variable][i] = *m_case.members[i].length;
        for (unsigned count = 4 + uniform(10); count > 0; --count)
        {
            unsigned const variable = uniform(2);
            unsigned const index = uniform(members);
            Member const& member = m_case.members[index];
            // A reference, so that a resize below also updates the length that later writes are
            // checked against.
            unsigned& length = lengths[variable][index];
            // Keys come from 0 to 3 only, so that writes into s and t often meet at the same
            // entry. Members that are not mappings ignore the key.
            Write write{variable, index, 0, uniform(4), 0, false};
            bool const dynamic =
                (member.kind == Member::Kind::ValueArray || member.kind == Member::Kind::MappingArray) && !member.length;
            // An empty dynamic array must be given a length before an element can be written.
            // Later resizes may shrink it again, even to 0, and cut off elements already written,
            // which is why the printed reads test the length.
            if (dynamic && (length == 0 || chance(30)))
            {
                write.resize = true;
                write.index = length = uniform(6);
                m_case.writes.push_back(write);
                continue;
            }
            if (member.kind == Member::Kind::ValueArray || member.kind == Member::Kind::MappingArray)
            {
                if (length == 0)
                    continue;
                write.index = uniform(length);
            }
            // Values in mappings are never 0, so a written entry differs from one that was never
            // set.
            write.value = member.kind == Member::Kind::Value || member.kind == Member::Kind::ValueArray
                              ? cleanValue(member.scalar)
                              : bigint(1 + uniform(1000));
            m_case.writes.push_back(write);
        }
        m_case.throughPointer = chance(30);
        // The function takes no arguments, so a single empty input makes the one call.
        m_case.inputs.push_back({});
    }

    void lengths()
    {
        StoredArray& array = m_case.array;
        // Relies on StoredArray::Kind having exactly four enumerators numbered from 0.
        array.kind = StoredArray::Kind(uniform(4));
        static std::vector<unsigned> const c_packedWidths{8, 16, 24, 64, 128};
        // Packed widths stop at 128 bits, so at least two elements share a slot. One-slot widths
        // are 256 or 136 to 248, each more than half a slot, so no two fit together.
        array.element.bits = array.kind == StoredArray::Kind::Packed ? c_packedWidths[uniform(unsigned(c_packedWidths.size()))]
                             : array.kind == StoredArray::Kind::Word ? (chance(50) ? 256 : 136 + 8 * uniform(15))
                                                                     : 256;
        if (array.kind == StoredArray::Kind::Wide)
        {
            static std::vector<unsigned> const c_slots{2, 3, 5, 7};
            array.slots = c_slots[uniform(unsigned(c_slots.size()))];
            array.asStruct = chance(50);
        }
        unsigned const pushedWords = array.kind == StoredArray::Kind::Wide ? array.slots : 1;
        // Pushed values are never 0, so a push leaves a mark in storage. Drawing one bit less than
        // the width leaves room for the added 1: a uint8 gets 1 to 128.
        for (unsigned i = 0; i < pushedWords; ++i)
            array.pushed.push_back(array.kind == StoredArray::Kind::Bytes ? bigint(1 + uniform(255))
                                                                          : 1 + randomBits(array.element.bits - 1));

        // The lengths at which storage runs out, for every kind of array, and the largest this one can hold.
        bigint const half = bigint(1) << 255;
        std::vector<bigint> huge{half - 2, half - 1, half, half + 1, c_word - 2, c_word - 1};
        // The quotient is the largest length whose slot count still fits a word. With 2 slots it
        // is 2^255 - 1, and one more element makes 2^256 slots, which wraps to 0.
        if (array.kind == StoredArray::Kind::Wide)
            for (bigint const& near : {bigint(-1), bigint(0), bigint(1)})
                huge.push_back((c_word - 1) / array.slots + near);
        // The source printed for wide arrays has no branch for Copy, so draws from 85 up become
        // Set for them.
        bool const copies = array.kind != StoredArray::Kind::Wide;
        for (unsigned i = 4 + uniform(6); i > 0; --i)
        {
            unsigned const draw = uniform(100);
            LengthOperation const operation = draw < 50 || (!copies && draw >= 85) ? LengthOperation::Set
                                              : draw < 85                          ? LengthOperation::Push
                                                                                   : LengthOperation::Copy;
            // Small lengths around the short form of a byte array and a few slots of packed elements.
            bigint const length = chance(55) ? huge[uniform(unsigned(huge.size()))] : bigint(uniform(41));
            // Two words in the order of the parameters of f(op, n). A push carries a length as
            // well, which the printed function ignores.
            m_case.inputs.push_back(toBigEndian(u256(unsigned(operation))) + toBigEndian(u256(length)));
        }
    }

    /// A value that a literal of the type can spell.
    bigint cleanValue(Scalar const& _scalar)
    {
        switch (_scalar.kind)
        {
        case Scalar::Kind::Bool:
            return uniform(2);
        case Scalar::Kind::Signed:
            // Shifts the range to the signed one: for int8 the draws 0 to 255 become -128 to 127.
            return randomBits(_scalar.bits) - (bigint(1) << (_scalar.bits - 1));
        default:
            return randomBits(_scalar.bits);
        }
    }

    // Every draw advances this one engine, so adding, removing or reordering draws changes the
    // case that a given seed stands for.
    std::mt19937_64 m_random;
    BoundaryCase m_case;
};

// Spells a value as an explicit conversion. Fixed bytes go through the unsigned integer of the
// same width, so 0x010203 as bytes3 prints as bytes3(uint24(66051)).
std::string literal(Scalar const& _scalar, bigint const& _value)
{
    if (_scalar.kind == Scalar::Kind::Bool)
        return _value != 0 ? "true" : "false";
    return scalarName(_scalar) + "(" +
           (_scalar.kind == Scalar::Kind::FixedBytes ? "uint" + std::to_string(_scalar.bits) + "(" : "") + _value.str() +
           (_scalar.kind == Scalar::Kind::FixedBytes ? ")" : "") + ")";
}

std::string memberType(Member const& _member)
{
    switch (_member.kind)
    {
    case Member::Kind::Value:
        return scalarName(_member.scalar);
    case Member::Kind::ValueArray:
        return scalarName(_member.scalar) + "[]";
    case Member::Kind::Mapping:
        return "mapping(uint => uint)";
    case Member::Kind::MappingArray:
        return "mapping(uint => uint)[" + (_member.length ? std::to_string(*_member.length) : std::string()) + "]";
    }
    return {};
}

std::string joined(std::vector<std::string> const& _items)
{
    std::string text;
    for (size_t i = 0; i < _items.size(); ++i)
        text += (i ? ", " : "") + _items[i];
    return text;
}

// Prints the struct, both variables and a function that makes the writes, assigns and returns the
// reads. Types and values are pushed in pairs, so the returns clause matches the return statement.
void printAssignment(BoundaryCase const& _case, std::ostringstream& _out)
{
    _out << "    struct S {";
    for (size_t i = 0; i < _case.members.size(); ++i)
        _out << " " << memberType(_case.members[i]) << " m" << i << ";";
    _out << " }\n    S s;\n    S t;\n";
    std::vector<std::string> types;
    std::vector<std::string> values;
    for (Read const& read : assignmentReads(_case))
    {
        Member const& member = _case.members[read.member];
        std::string const place = "t.m" + std::to_string(read.member);
        switch (read.kind)
        {
        case Read::Kind::Value:
            types.push_back(scalarName(member.scalar));
            values.push_back(place);
            break;
        case Read::Kind::Length:
            types.push_back("uint");
            values.push_back(place + ".length");
            break;
        case Read::Kind::First:
            types.push_back(scalarName(member.scalar));
            // Indexing an empty array would fail the whole call, so the read falls back to the
            // zero value of the element type, as in (t.m1.length > 0 ? t.m1[0] : uint8(0)).
            values.push_back("(" + place + ".length > 0 ? " + place + "[0] : " + literal(member.scalar, 0) + ")");
            break;
        case Read::Kind::Entry:
            types.push_back("uint");
            // Only a dynamic array of mappings needs the length test: the index comes from a write
            // into s or t, and the target may be shorter after the assignment. A fixed-size array
            // was given only indexes inside it.
            if (member.kind == Member::Kind::Mapping)
                values.push_back(place + "[" + std::to_string(read.key) + "]");
            else if (member.length)
                values.push_back(place + "[" + std::to_string(read.index) + "][" + std::to_string(read.key) + "]");
            else
                values.push_back("(" + place + ".length > " + std::to_string(read.index) + " ? " + place + "[" +
                                 std::to_string(read.index) + "][" + std::to_string(read.key) + "] : 0)");
            break;
        }
    }
    _out << "    function f() public returns (" << joined(types) << ") {\n";
    // The order must be kept, since an element write depends on the resize before it.
    for (Write const& write : _case.writes)
    {
        Member const& member = _case.members[write.member];
        std::string const place = std::string(write.variable == 0 ? "s" : "t") + ".m" + std::to_string(write.member);
        if (write.resize)
            _out << "        " << place << ".length = " << write.index << ";\n";
        else if (member.kind == Member::Kind::Value)
            _out << "        " << place << " = " << literal(member.scalar, write.value) << ";\n";
        else if (member.kind == Member::Kind::ValueArray)
            _out << "        " << place << "[" << write.index << "] = " << literal(member.scalar, write.value) << ";\n";
        else if (member.kind == Member::Kind::Mapping)
            _out << "        " << place << "[" << write.key << "] = " << write.value << ";\n";
        else
            _out << "        " << place << "[" << write.index << "][" << write.key << "] = " << write.value << ";\n";
    }
    if (_case.throughPointer)
        _out << "        S storage p = s;\n        t = p;\n";
    else
        _out << "        t = s;\n";
    _out << "        return (" << joined(values) << ");\n    }\n";
}

// Gives the type of the whole array t, not of one element: bytes, uint24[], uint[3][] or S[].
std::string storedElementType(StoredArray const& _array)
{
    switch (_array.kind)
    {
    case StoredArray::Kind::Bytes:
        return "bytes";
    case StoredArray::Kind::Packed:
    case StoredArray::Kind::Word:
        return "uint" + std::to_string(_array.element.bits) + "[]";
    case StoredArray::Kind::Wide:
        return (_array.asStruct ? std::string("S") : "uint[" + std::to_string(_array.slots) + "]") + "[]";
    }
    return {};
}

// The numbers of the operations are printed from LengthOperation, the same enum that lengths()
// encodes into the inputs, so the two cannot drift apart.
void printLengths(BoundaryCase const& _case, std::ostringstream& _out)
{
    StoredArray const& array = _case.array;
    std::vector<std::string> pushed;
    for (bigint const& word : array.pushed)
        pushed.push_back(word.str());
    std::string value;
    switch (array.kind)
    {
    case StoredArray::Kind::Bytes:
        value = "byte(" + toCompactHexWithPrefix(u256(array.pushed.front())) + ")";
        break;
    case StoredArray::Kind::Packed:
    case StoredArray::Kind::Word:
        value = "uint" + std::to_string(array.element.bits) + "(" + pushed.front() + ")";
        break;
    case StoredArray::Kind::Wide:
        if (array.asStruct)
            value = "S(" + joined(pushed) + ")";
        else
        {
            // The conversion of the first item makes the literal an array of uint, as the elements
            // of t are, for example [uint(5), 7, 9].
            pushed.front() = "uint(" + pushed.front() + ")";
            value = "[" + joined(pushed) + "]";
        }
        break;
    }
    if (array.kind == StoredArray::Kind::Wide && array.asStruct)
    {
        _out << "    struct S {";
        for (unsigned i = 0; i < array.slots; ++i)
            _out << " uint m" << i << ";";
        _out << " }\n";
    }
    std::string const type = storedElementType(array);
    _out << "    " << type << " t;\n";
    _out << "    function f(uint op, uint n) public returns (uint) {\n";
    _out << "        if (op == " << unsigned(LengthOperation::Push) << ")\n";
    _out << "            return t.push(" << value << ");\n";
    if (array.kind != StoredArray::Kind::Wide)
    {
        std::string const created = array.kind == StoredArray::Kind::Bytes ? "bytes" : type;
        // The memory array is created empty and its length word is then overwritten, so it claims
        // n elements for which no memory was set aside. The assignment to t then has to deal with
        // that length.
        _out << "        if (op == " << unsigned(LengthOperation::Copy) << ") {\n";
        _out << "            " << created << " memory m = new " << created << "(0);\n";
        _out << "            assembly { mstore(m, n) }\n";
        _out << "            t = m;\n";
        // The else has no braces: its body is the assignment to the length printed next, and the
        // trailing blanks indent that line. For wide arrays nothing is printed here, and the
        // assignment follows the push branch directly.
        _out << "        } else\n    ";
    }
    _out << "        t.length = n;\n";
    _out << "        return t.length;\n    }\n";
}

// State variables are written out at once while statements are collected, so every declaration
// comes before the function. The variables s0, s1 and so on come first, one per parameter whether
// stored or not, then the hashes of a constructor; this order decides their storage slots.
void printCalls(BoundaryCase const& _case, std::ostringstream& _out)
{
    for (size_t i = 0; i < _case.parameters.size(); ++i)
        _out << "    " << parameterType(_case.parameters[i]) << " s" << i << ";\n";
    std::vector<std::string> parameters;
    std::vector<std::string> arguments;
    for (size_t i = 0; i < _case.parameters.size(); ++i)
    {
        parameters.push_back(parameterType(_case.parameters[i]) + " a" + std::to_string(i));
        arguments.push_back("a" + std::to_string(i));
    }
    std::vector<std::string> statements;
    std::vector<std::string> types;
    std::vector<std::string> values;
    bool const constructor = _case.kind == BoundaryCase::Kind::Constructor;
    for (size_t k = 0; k < _case.uses.size(); ++k)
    {
        Use const& use = _case.uses[k];
        std::string const name = "a" + std::to_string(use.parameter);
        std::string value;
        // The type of both hashes; the other uses that yield a value replace it.
        std::string type = "bytes32";
        switch (use.kind)
        {
        case Use::Kind::Store:
            statements.push_back("s" + std::to_string(use.parameter) + " = " + name + ";");
            // Goes on to the next use, past the code below that would return or keep a value.
            continue;
        case Use::Kind::Whole:
            type = parameterType(_case.parameters[use.parameter]);
            value = name;
            break;
        case Use::Kind::Element:
            type = scalarName(_case.parameters[use.parameter].element);
            value = name + "[" + std::to_string(use.index) + "]";
            break;
        case Use::Kind::Length:
            type = "uint";
            value = name + ".length";
            break;
        case Use::Kind::PackedHash:
            value = "keccak256(abi.encodePacked(" + name + "))";
            break;
        case Use::Kind::EncodedHash:
            value = "keccak256(abi.encode(" + joined(arguments) + "))";
            break;
        }
        if (constructor)
        {
            // The variable is numbered by the position of the use, so numbers skip where a Store
            // lies between: uses Store, PackedHash give only h1.
            _out << "    " << type << " h" << k << ";\n";
            statements.push_back("h" + std::to_string(k) + " = " + value + ";");
        }
        else
        {
            types.push_back(type);
            values.push_back(value);
        }
    }
    if (constructor)
        _out << "    constructor(" << joined(parameters) << ") public {\n";
    else
    {
        _out << "    function f(" << joined(parameters) << ") " << (_case.external ? "external" : "public");
        if (!types.empty())
            _out << " returns (" << joined(types) << ")";
        _out << " {\n";
    }
    // Stores come before the return statement, whatever the order of the uses.
    for (std::string const& statement : statements)
        _out << "        " << statement << "\n";
    if (!values.empty())
        _out << "        return (" << joined(values) << ");\n";
    _out << "    }\n";
}

} // namespace

// Depends on the case alone, so each caller gets the same list in the same order. The final cut
// takes reads from the end, so the last members of a large struct may not be returned.
std::vector<Read> assignmentReads(BoundaryCase const& _case)
{
    std::vector<Read> reads;
    for (unsigned i = 0; i < _case.members.size(); ++i)
    {
        Member const& member = _case.members[i];
        switch (member.kind)
        {
        case Member::Kind::Value:
            reads.push_back({Read::Kind::Value, i, 0, 0});
            break;
        case Member::Kind::ValueArray:
            reads.push_back({Read::Kind::Length, i, 0, 0});
            reads.push_back({Read::Kind::First, i, 0, 0});
            break;
        case Member::Kind::Mapping:
        case Member::Kind::MappingArray:
            if (member.kind == Member::Kind::MappingArray && !member.length)
                reads.push_back({Read::Kind::Length, i, 0, 0});
            // Writes into s and into t both count, so entries that only one of the two had are
            // read from the target as well. Two writes to the same entry give the same read twice.
            for (Write const& write : _case.writes)
                if (write.member == i && !write.resize)
                    reads.push_back({Read::Kind::Entry, i, write.index, write.key});
            break;
        }
    }
    // Too many results leave the stack too deep to reach them.
    reads.resize(std::min<size_t>(reads.size(), 10));
    return reads;
}

BoundaryCase generateBoundaryCase(std::uint64_t _seed)
{
    return Generator(_seed).generate();
}

std::string boundarySource(BoundaryCase const& _case)
{
    std::ostringstream out;
    out << "pragma corvel >=0.0;\n";
    if (_case.coderV2)
        out << "pragma experimental ABIEncoderV2;\n";
    out << "contract C {\n";
    for (size_t i = 0; i < _case.enums.size(); ++i)
    {
        // Members are named in order of value, so value 2 is V2. Both enums may use the same
        // names, as each enum has its own scope.
        std::vector<std::string> names;
        for (unsigned member = 0; member < _case.enums[i]; ++member)
            names.push_back("V" + std::to_string(member));
        out << "    enum E" << i << " { " << joined(names) << " }\n";
    }
    if (_case.kind == BoundaryCase::Kind::Assignment)
        printAssignment(_case, out);
    else if (_case.kind == BoundaryCase::Kind::Lengths)
        printLengths(_case, out);
    else
        printCalls(_case, out);
    out << "}\n";
    return out.str();
}

std::string boundarySignature(BoundaryCase const& _case)
{
    if (_case.kind == BoundaryCase::Kind::Assignment)
        return "f()";
    // The source says uint, but a signature needs the full name uint256.
    if (_case.kind == BoundaryCase::Kind::Lengths)
        return "f(uint256,uint256)";
    std::vector<std::string> types;
    for (BoundaryParameter const& parameter : _case.parameters)
        types.push_back(abiName(parameter.element) + arraySuffix(parameter));
    // Joined without blanks, unlike joined(), because the selector is a hash of this exact text:
    // f(uint8[],bytes3).
    std::string signature = "f(";
    for (size_t i = 0; i < types.size(); ++i)
        signature += (i ? "," : "") + types[i];
    return signature + ")";
}

} // namespace dev::test::differential
