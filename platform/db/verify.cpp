// platform/db/verify.cpp: an index checked against its table (structure, order, one entry per
// record, every key equal to its expression on the record).
#include "platform/db/verify.hpp"

#include "platform/db/internal.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"

namespace plat::db {

ntx::CheckReport verifyOrder(WorkArea& area, int n) {
  area.flush();
  area.orderKey(n);  // range check
  Order& o = *area.p_->orders[n - 1];
  ntx::CheckOptions opt;
  opt.recordCount = area.table().refreshLastRec();
  std::string buf;
  opt.expectedKey = [&](uint32_t recno) -> std::optional<std::string> {
    area.table().readRecord(recno, buf);
    return area.keyFor(o, buf, recno);
  };
  return ntx::check(*o.index, opt);
}

ntx::CheckReport verifyIndexFile(const std::string& tableHostPath,
                                 const std::string& indexHostPath) {
  ntx::CheckReport bad;
  bad.ok = false;
  try {
    Workspace ws;
    if (!ws.use("VERIFY", tableHostPath, OpenMode::ReadOnly, {indexHostPath})) {
      bad.problems.push_back("table in use elsewhere: " + tableHostPath);
      return bad;
    }
    return verifyOrder(ws.at("VERIFY"), 1);
  } catch (const Error& e) {
    // One line per failure: what went wrong, on which file.
    const ErrorInfo& i = e.info();
    std::string line = i.description.empty() ? std::string(e.what()) : i.description;
    if (!i.operation.empty() && line.find(i.operation) == std::string::npos) line += " (" + i.operation + ")";
    // A host path is UTF-8, every other text of the error CP866.
    const std::string file =
        !i.fileName.empty() && i.fileName[0] == '/' ? text::fromUtf8(i.fileName, '?') : i.fileName;
    if (!file.empty() && line.find(file) == std::string::npos) line += ": " + file;
    bad.problems.push_back(line);
    return bad;
  }
}

}  // namespace plat::db
