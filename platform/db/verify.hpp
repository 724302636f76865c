// platform/db/verify.hpp: verification of an index file against its table.
//
// An index is right when its pages are sound (platform/ntx check), its entries are in (key, record)
// order, it holds exactly one entry for every record of the table (deleted ones included) and every
// entry's key equals the index's key expression evaluated on that record. The tool `ntxverify`
// runs the same check from the command line, and the rebuild of damaged indexes uses it to decide
// which files to build again.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/workarea.hpp"
#include "platform/ntx/ntx.hpp"

namespace plat::db {

// Checks order n (1-based) of an open area against the area's table. The area's buffer is flushed
// first; its position is kept.
ntx::CheckReport verifyOrder(WorkArea& area, int n);
// Opens the table and the index read-only (host paths) and checks the index against the table.
// Failures to open are reported, not thrown.
ntx::CheckReport verifyIndexFile(const std::string& tableHostPath, const std::string& indexHostPath);

}  // namespace plat::db
