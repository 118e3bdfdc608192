#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace dev
{

/// A non-owning view of a run of elements; the viewed memory must outlive the view.
template<class T>
class vector_ref
{
public:
    using element_type = T;
    using mutable_value_type = std::remove_const_t<T>;

    vector_ref() = default;
    vector_ref(T* _data, uint64_t _count)
        : m_data(_data)
        , m_count(_count)
    {
    }
    vector_ref(std::conditional_t<std::is_const_v<T>, std::vector<mutable_value_type> const, std::vector<T>>* _vector)
        : m_data(_vector->data())
        , m_count(_vector->size())
    {
    }
    vector_ref(std::conditional_t<std::is_const_v<T>, std::vector<mutable_value_type> const, std::vector<T>>& _vector)
        : vector_ref(&_vector)
    {
    }
    /// A view of the characters of a string as bytes.
    vector_ref(std::conditional_t<std::is_const_v<T>, std::string const*, std::string*> _string) requires(sizeof(T) == 1)
        : m_data(reinterpret_cast<T*>(_string->data()))
        , m_count(_string->size())
    {
    }
    vector_ref(std::conditional_t<std::is_const_v<T>, std::string const&, std::string&> _string) requires(sizeof(T) == 1)
        : vector_ref(&_string)
    {
    }

    T* data() const { return m_data; }
    uint64_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T* begin() const { return m_data; }
    T* end() const { return m_data + m_count; }

    T& operator[](uint64_t _index) const;

    std::vector<mutable_value_type> toBytes() const { return std::vector<mutable_value_type>(begin(), end()); }

    /// The view from `_begin` to the end, or an empty view when `_begin` lies beyond it.
    vector_ref cropped(uint64_t _begin) const
    {
        if (m_data && _begin <= m_count)
            return vector_ref(m_data + _begin, m_count - _begin);
        return {};
    }
    /// `_count` elements from `_begin`, or an empty view when they do not all lie inside.
    vector_ref cropped(uint64_t _begin, uint64_t _count) const
    {
        if (m_data && _begin <= m_count && _count <= m_count && _begin + _count <= m_count)
            return vector_ref(m_data + _begin, _count);
        return {};
    }

private:
    T* m_data = nullptr;
    uint64_t m_count = 0;
};

using bytesRef = vector_ref<uint8_t>;
using bytesConstRef = vector_ref<uint8_t const>;

} // namespace dev

#include <libcore/Assertions.h>

template<class T>
T& dev::vector_ref<T>::operator[](uint64_t _index) const
{
    internalAssert(m_data && _index < m_count, "View index out of range.");
    return m_data[_index];
}
