// Whether the tables that a run read have changed since it read them. The run read them in one
// snapshot, which its first connection still holds; a commit compares that snapshot with what
// a connection sees now, after it has locked the tables against writers.
//
// Every row version written since the snapshot was taken (inserted, or the new version of an
// update) carries an xmin of a transaction that was not yet finished when the oldest
// transaction still running then began: an xmin at or past the snapshot's xmin. So the tables
// are the same in both views exactly when each table has as many rows in both and the rows
// with such an xmin (normally none or few) are the same rows, by ctid and xmin. The xmin is
// compared within 2^31 transactions, as the server compares transaction ids; a frozen row of
// long ago that happens to fall into that window is in both views alike and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refhost/store/postgres/pg_connection.h"

namespace cuopr::refhost {

// The tables that differ between the snapshot of `then` and the view of `now`, in the order
// given; empty: none.
std::vector<std::string> pg_tables_changed(PgConnection& then, PgConnection& now, std::uint64_t snapshot_xmin,
                                           const std::vector<std::string>& tables);

}  // namespace cuopr::refhost
