// An insertion sort that needs no strict weak order, for orderings with a tolerance.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvale {

// Sorts `items` by `comesBefore(a, b)` ("a goes before b") with an insertion
// sort: the items are taken in their given order and each is placed right
// after the last already-placed item it does not come before.
//
// Unlike std::sort and std::stable_sort this needs no strict weak order: the
// orders that group items into rows by a tolerance are not transitive, and
// handing them to the standard algorithms is undefined behaviour. Here the
// result is always a permutation of the input, the same for the same input,
// and items that compare equal keep their given order. Quadratic, which is
// nothing for the handful of displays it sorts.
template <class T, class ComesBefore>
void stableOrder(std::vector<T>& items, ComesBefore comesBefore) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && comesBefore(items[i], items[j - 1])) --j;
        if (j == i) continue;
        T item = std::move(items[i]);
        for (std::size_t k = i; k > j; --k) items[k] = std::move(items[k - 1]);
        items[j] = std::move(item);
    }
}

}  // namespace quorvale
