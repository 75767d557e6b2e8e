#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace qv {

// Adds item to list unless the list already holds it, creating the list
// when there is none; true when added. Objects are compared with ==, so a
// list of pointers holds each object once.
//
// Lists that own their objects are vectors of std::unique_ptr and a
// TStringList's objects are values: both free what they hold by themselves,
// so no separate "free the list and its items" helper exists.
template <typename T> bool ListAddUnique(std::unique_ptr<std::vector<T>> &list, const T &item)
{
    if (!list)
        list = std::make_unique<std::vector<T>>();
    if (std::find(list->begin(), list->end(), item) != list->end())
        return false;
    list->push_back(item);
    return true;
}

} // namespace qv
