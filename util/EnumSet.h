/*
 * Keeps each enumerator as bit 1 << value of one 32-bit word, so copying and == work on the whole
 * word. Include and Exclude return the set for chaining, and every member is constexpr, so sets
 * can be built at compile time.
 */
#pragma once
// A small set of the values of an enumeration whose values are 0..31, for option and button sets.
#include <cstdint>
#include <initializer_list>

template <typename E>
class TEnumSet {
public:
    constexpr TEnumSet() noexcept = default;
    constexpr TEnumSet(std::initializer_list<E> values) noexcept
    {
        for (E v : values)
            m_bits |= Bit(v);
    }

    constexpr bool Contains(E v) const noexcept { return (m_bits & Bit(v)) != 0; }
    constexpr bool IsEmpty() const noexcept { return m_bits == 0; }
    constexpr TEnumSet &Include(E v) noexcept
    {
        m_bits |= Bit(v);
        return *this;
    }
    constexpr TEnumSet &Exclude(E v) noexcept
    {
        m_bits &= ~Bit(v);
        return *this;
    }
    constexpr std::uint32_t Bits() const noexcept { return m_bits; }

    friend constexpr bool operator==(TEnumSet a, TEnumSet b) noexcept { return a.m_bits == b.m_bits; }

private:
    // The value must lie in 0..31 for the bit to fit the word.
    static constexpr std::uint32_t Bit(E v) noexcept { return std::uint32_t(1) << static_cast<unsigned>(v); }
    std::uint32_t m_bits = 0;
};
