#pragma once
// Typed, read-only range over one side of an array property (what the generated getter answers):
// the list as it was when the getter ran, shared with the storage record (the record copies it only
// if it changes the list while the range is held), with elements as the declared element type.
#include <cstddef>
#include <iterator>
#include <vector>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionPropertyTraits.h"
#include "TMBValue.h"

template <class Type>
class TMBTransactionArrayRange {
public:
    using Traits = TMBElementTraits<Type>;
    using value_type = typename Traits::Element;

    class iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = typename Traits::Element;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        iterator() = default;
        explicit iterator(TMBValue::Array::const_iterator position) : position_(position) {}
        value_type operator*() const { return Traits::unbox(*position_); }
        value_type operator[](difference_type n) const { return Traits::unbox(position_[n]); }
        iterator& operator++() { ++position_; return *this; }
        iterator operator++(int) { iterator old = *this; ++position_; return old; }
        iterator& operator--() { --position_; return *this; }
        iterator operator--(int) { iterator old = *this; --position_; return old; }
        iterator& operator+=(difference_type n) { position_ += n; return *this; }
        iterator& operator-=(difference_type n) { position_ -= n; return *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.position_ - b.position_; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.position_ == b.position_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.position_ <=> b.position_; }

    private:
        TMBValue::Array::const_iterator position_;
    };
    using const_iterator = iterator;

    TMBTransactionArrayRange() = default;
    explicit TMBTransactionArrayRange(TMBValue list) : list_(std::move(list)) {}

    std::size_t size() const { return elements().size(); }
    bool empty() const { return elements().empty(); }
    iterator begin() const { return iterator(elements().begin()); }
    iterator end() const { return iterator(elements().end()); }
    // The element at `index`; an index beyond the end is a programming error.
    value_type operator[](std::size_t index) const {
        const TMBValue::Array& list = elements();
        if (index >= list.size())
            TMB_FAIL("TMBTransactionArrayRange", "operator[]", TMBFormat("Index %lu beyond bounds (%lu elements)", index, list.size()));
        return Traits::unbox(list[index]);
    }
    value_type front() const { return (*this)[0]; }
    value_type back() const { return (*this)[size() - 1]; }
    // A typed copy of the list, to sort or change and set back.
    std::vector<value_type> vector() const {
        std::vector<value_type> copy;
        copy.reserve(size());
        for (const TMBValue& element : elements()) copy.push_back(Traits::unbox(element));
        return copy;
    }
    // The list as a dynamic value (by-name writes, archives).
    const TMBValue& value() const { return list_; }

private:
    const TMBValue::Array& elements() const { return list_.arrayValue(); }
    TMBValue list_;
};
