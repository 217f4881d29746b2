// Lists of large records shared record by record between their copies, so that copying a list or changing one record costs a pointer per record rather than a copy of each.
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quorvale {

// An immutable list whose records are shared: copying a list shares all of
// it, and each edit below builds a new list that shares every record it
// does not change with the list it came from. A list of 10,000 workspaces
// is copied in one step and changed in one pointer per record, where a
// std::vector of them is copied record by record, string by string.
//
// Records are never changed once in a list, so a list (and any record read
// from it) may be read on any thread while the main thread builds the next
// one; a record's address stays valid for as long as some list holds it.
//
// It reads like a const std::vector<T>: begin/end over const T&, size,
// operator[], front, back. Code that takes a plain vector gets one through
// the conversion, which copies every record once per list, at its first
// use, and keeps the copy with the list: a reference into it stays valid
// for as long as the list lives, as one into a vector held did.
template <class T>
class SharedList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using const_reference = const T&;
    // One record, shared by every list that holds it.
    using Entry = std::shared_ptr<const T>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<Entry>::const_iterator at) : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

        // The shared record this points at.
        const Entry& entry() const { return *at_; }

    private:
        typename std::vector<Entry>::const_iterator at_;
    };
    using iterator = const_iterator;

    SharedList() = default;
    // Takes the records over, each into an entry of its own.
    SharedList(std::vector<T> items) {  // NOLINT: a plain list is a list
        std::vector<Entry> entries;
        entries.reserve(items.size());
        for (T& item : items) entries.push_back(std::make_shared<const T>(std::move(item)));
        adopt(std::move(entries));
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
    // Shares the given records, which must not be null.
    static SharedList fromEntries(std::vector<Entry> entries) {
        SharedList list;
        list.adopt(std::move(entries));
        return list;
    }

    size_type size() const { return state_ ? state_->entries.size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return const_iterator(entries().begin()); }
    const_iterator end() const { return const_iterator(entries().end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const T& operator[](size_type index) const { return *entries()[index]; }
    const T& at(size_type index) const {
        if (index >= size()) throw std::out_of_range("SharedList::at");
        return (*this)[index];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const Entry& entry(size_type index) const { return entries()[index]; }
    const std::vector<Entry>& entries() const { return state_ ? state_->entries : noEntries(); }

    // --- edits: each returns a new list and leaves this one as it is ---

    // `item` in place of the record at `index`.
    SharedList replacing(size_type index, T item) const {
        std::vector<Entry> entries = this->entries();
        entries.at(index) = std::make_shared<const T>(std::move(item));
        return fromEntries(std::move(entries));
    }
    SharedList appending(T item) const {
        std::vector<T> items;
        items.push_back(std::move(item));
        return appending(std::move(items));
    }
    SharedList appending(std::vector<T> items) const {
        std::vector<Entry> entries;
        entries.reserve(size() + items.size());
        entries.insert(entries.end(), this->entries().begin(), this->entries().end());
        for (T& item : items) entries.push_back(std::make_shared<const T>(std::move(item)));
        return fromEntries(std::move(entries));
    }
    // `more`'s records after these, shared with it.
    SharedList appending(const SharedList& more) const {
        if (empty()) return more;
        std::vector<Entry> entries;
        entries.reserve(size() + more.size());
        entries.insert(entries.end(), this->entries().begin(), this->entries().end());
        entries.insert(entries.end(), more.entries().begin(), more.entries().end());
        return fromEntries(std::move(entries));
    }
    // The records for which `keep(record)` is true, in order.
    template <class Keep>
    SharedList filtered(Keep keep) const {
        std::vector<Entry> entries;
        for (const Entry& entry : this->entries()) {
            if (keep(*entry)) entries.push_back(entry);
        }
        return fromEntries(std::move(entries));
    }
    // Each record for which `matches(record)` is true copied and changed by
    // `edit(T& copy)`; the others shared as they are.
    template <class Matches, class Edit>
    SharedList editing(Matches matches, Edit edit) const {
        std::vector<Entry> entries = this->entries();
        for (Entry& entry : entries) {
            if (!matches(*entry)) continue;
            T copy = *entry;
            edit(copy);
            entry = std::make_shared<const T>(std::move(copy));
        }
        return fromEntries(std::move(entries));
    }

    // A plain copy of every record.
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }
    // The records as a plain vector, copied at the first call on any copy
    // of this list and kept with it. Safe on any thread.
    const std::vector<T>& plain() const {
        if (!state_) return noItems();
        std::call_once(state_->plainOnce, [this] { state_->plain = toVector(); });
        return state_->plain;
    }
    operator const std::vector<T>&() const { return plain(); }  // NOLINT: for code that takes a plain list

    // Record by record with T's ==; a record shared by both is equal without asking.
    friend bool operator==(const SharedList& a, const SharedList& b) {
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            if (a.entry(i) != b.entry(i) && !(a[i] == b[i])) return false;
        }
        return true;
    }
    friend bool operator==(const SharedList& a, const std::vector<T>& b) {
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }

private:
    struct State {
        explicit State(std::vector<Entry> all) : entries(std::move(all)) {}
        const std::vector<Entry> entries;
        mutable std::once_flag plainOnce;
        mutable std::vector<T> plain;
    };

    static const std::vector<Entry>& noEntries() {
        static const std::vector<Entry> none;
        return none;
    }
    static const std::vector<T>& noItems() {
        static const std::vector<T> none;
        return none;
    }
    void adopt(std::vector<Entry> entries) {
        if (!entries.empty()) state_ = std::make_shared<const State>(std::move(entries));
    }

    std::shared_ptr<const State> state_;
};

}  // namespace quorvale
