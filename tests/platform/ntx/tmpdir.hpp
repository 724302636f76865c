// tests/platform/ntx/tmpdir.hpp: a scratch directory per test, removed afterwards.
#pragma once

#include "tests/support/tempdir.hpp"

namespace ntxtest {

// A scratch directory named "ntxtest.XXXXXX".
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("ntxtest") {}
};

}  // namespace ntxtest
