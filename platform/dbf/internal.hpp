// platform/dbf/internal.hpp: helpers shared by the header and table code of the DBF engine
// (error construction, whole writes, descriptor guard). Not part of the public interface.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/dbf/header.hpp"

namespace plat::dbf {

std::string displayOr(const std::string& hostPath, std::string_view displayName);
Error makeError(int gen, int os, std::string_view file, std::string description,
                bool canRetry = false, bool canDefault = false, std::string operation = {});
// EG_CORRUPTION whose description names the file and says why.
Error damaged(std::string_view file, std::string_view why);
// The header of the open file `fd`, checked against its size.
Header readHeaderFd(int fd, std::string_view name);
// pwrite of all n bytes at `at`; false with errno set on failure.
bool writeAll(int fd, const char* data, size_t n, uint64_t at);
// Year - 1900, month, day (zeros for the empty date) into three bytes.
void writeDateBytes(char* at, const Date& d);

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

}  // namespace plat::dbf
