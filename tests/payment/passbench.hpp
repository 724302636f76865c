// tests/payment/passbench.hpp: the bench of the register-wide passes over a work copy: the copy
// with its four orders, an error writer that puts each MEK row on the record the pass stands on,
// and a check environment over them, with the temporary directory of the pass orders in the
// bench's own directory while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "startup/globals.hpp"
#include "tests/support/checkcase.hpp"

namespace paytest {

// The memory writer, with each MEK row on the record the pass stands on and the flag of each entry.
class PassWriter : public testsupport::MemoryErrorWriter {
 public:
  plat::db::WorkArea* src = nullptr;
  std::vector<int> flags;
  using testsupport::MemoryErrorWriter::mek;
  std::string mek(const std::vector<rc::ErrEntry>& entries, int flag) override {
    recno = src ? src->recNo() : 0;
    for (size_t i = 0; i < entries.size(); ++i) flags.push_back(flag);
    return testsupport::MemoryErrorWriter::mek(entries, flag);
  }
};

class PassFixture : public ::testing::Test {
 protected:
  explicit PassFixture(plat::dbf::Structure fields) : bench_(std::move(fields)) {}
  void SetUp() override {
    saveTmp_ = su::CPATHTMP;
    su::CPATHTMP = bench_.dir().path("");
  }
  void TearDown() override { su::CPATHTMP = saveTmp_; }

  // Loads the records as the work copy with its four orders and an environment over it.
  chk::CheckEnv& load(const std::vector<testsupport::FieldValues>& recs) {
    bench_.load(recs);
    bench_.indexWorkCopy();
    src_ = &bench_.ws().at("SRC");
    writer_ = PassWriter{};
    writer_.src = src_;
    rec_ = std::make_unique<chk::Record>(*src_);
    env_ = std::make_unique<chk::CheckEnv>(chk::CheckEnv{bench_.rcx, bench_.totals, bench_.rx,
                                                         *rec_, bench_.ws(), writer_});
    return *env_;
  }
  double num(long recno, const char* field) {
    src_->goTo(uint32_t(recno));
    return src_->get(field).number();
  }

  testsupport::CheckBench bench_;
  plat::db::WorkArea* src_ = nullptr;
  PassWriter writer_;
  std::unique_ptr<chk::Record> rec_;
  std::unique_ptr<chk::CheckEnv> env_;
  std::string saveTmp_;
};

}  // namespace paytest
