// The loans of a payroll by employee and by key, for joining the rows of HSL, BALANCES and
// LIB to the loans that read them as the check reads those tables in rowid order.
//
// The join is made here rather than by SQLite: on 1,000,000 loans with 10,000,009 movements,
// LIB joined on its loan key to a temporary table of the run's keys took 2.54 s on one
// connection where LIB read alone takes 1.13 s (and the temporary table, filled on each
// reader's connection, 0.2 s more), while the whole data check with this index takes 3.2 s.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// Loans of one employee, and the loans of one key, lie next to each other in key order.
struct LoanRange {
  std::size_t first = 0;
  std::size_t count = 0;
  std::vector<std::size_t> indices() const {
    std::vector<std::size_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = first + i;
    return out;
  }
};

using LoanKey = std::pair<std::string_view, std::string_view>;

// Groups of loans by a key, in key order, found by binary search: built in one pass over the
// loans (read in key order, so a group's loans lie next to each other) with no allocation
// per loan, which a hash map of a million loans would need.
template <typename Key>
class LoanGroups {
public:
  using Group = std::pair<Key, LoanRange>;
  void add(const Key& key, std::size_t loan) {
    if (!groups_.empty() && groups_.back().first == key)
      ++groups_.back().second.count;
    else
      groups_.push_back({key, LoanRange{loan, 1}});
  }
  // Key order of the texts (bytes, as SQLite's ORDER BY on TEXT); loans read in another order
  // (keys stored as numbers) are sorted here.
  void seal() {
    auto by_key = [](const Group& a, const Group& b) { return a.first < b.first; };
    if (!std::is_sorted(groups_.begin(), groups_.end(), by_key))
      std::stable_sort(groups_.begin(), groups_.end(), by_key);
  }
  const Group* find(const Key& key) const {
    const auto it =
        std::lower_bound(groups_.begin(), groups_.end(), key, [](const Group& g, const Key& k) { return g.first < k; });
    return it != groups_.end() && it->first == key ? &*it : nullptr;
  }
  std::size_t size() const { return groups_.size(); }
  std::size_t position(const Group* group) const { return static_cast<std::size_t>(group - groups_.data()); }
  const Group& operator[](std::size_t position) const { return groups_[position]; }
  // Rows are mostly stored loan by loan in key order: the group of the row before, or the one
  // after it, is tried before the search.
  const Group* find_from(const Group* before, const Key& key) const {
    if (before != nullptr) {
      if (before->first == key) return before;
      const Group* next = before + 1;
      if (next != groups_.data() + groups_.size() && next->first == key) return next;
    }
    return find(key);
  }

private:
  std::vector<Group> groups_;
};

// The loans by employee and by key; the views point into the payroll's loans.
struct LoanIndex {
  // With `side_by_side`, the two are built on two threads.
  LoanIndex(const Payroll& p, bool side_by_side) {
    auto employees = [&] {
      for (std::size_t i = 0; i < p.loans.size(); ++i) by_employee.add(p.loans[i].employee, i);
      by_employee.seal();
    };
    std::thread other;
    if (side_by_side)
      other = std::thread(employees);
    else
      employees();
    for (std::size_t i = 0; i < p.loans.size(); ++i) by_key.add(LoanKey{p.loans[i].employee, p.loans[i].number}, i);
    by_key.seal();
    if (other.joinable()) other.join();
  }
  LoanGroups<std::string_view> by_employee;
  LoanGroups<LoanKey> by_key;
};

}  // namespace cuopr::refhost
