#pragma once
// Typed, read-only range over one side of a set property (what the generated getter answers): the
// members as they were when the getter ran, shared with the storage record, as the declared element
// type.
#include <cstddef>
#include <iterator>
#include <vector>

#include "TMBTransactionPropertyTraits.h"
#include "TMBValue.h"

template <class Type>
class TMBTransactionSetRange {
public:
    using Traits = TMBElementTraits<Type>;
    using value_type = typename Traits::Element;

    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = typename Traits::Element;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        iterator() = default;
        explicit iterator(TMBValue::Set::const_iterator position) : position_(position) {}
        value_type operator*() const { return Traits::unbox(*position_); }
        iterator& operator++() { ++position_; return *this; }
        iterator operator++(int) { iterator old = *this; ++position_; return old; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.position_ == b.position_; }

    private:
        TMBValue::Set::const_iterator position_;
    };
    using const_iterator = iterator;

    TMBTransactionSetRange() = default;
    explicit TMBTransactionSetRange(TMBValue members) : members_(std::move(members)) {}

    std::size_t size() const { return elements().size(); }
    bool empty() const { return elements().empty(); }
    iterator begin() const { return iterator(elements().begin()); }
    iterator end() const { return iterator(elements().end()); }
    bool contains(const value_type& member) const { return elements().count(Traits::box(member)) > 0; }
    // A typed copy of the members (in no particular order).
    std::vector<value_type> vector() const {
        std::vector<value_type> copy;
        copy.reserve(size());
        for (const TMBValue& member : elements()) copy.push_back(Traits::unbox(member));
        return copy;
    }
    // The members as a dynamic value (by-name writes, archives).
    const TMBValue& value() const { return members_; }

private:
    const TMBValue::Set& elements() const { return members_.setValue(); }
    TMBValue members_;
};
