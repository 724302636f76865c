// platform/dbf/filemap.cpp: the shared map of a table file, its re-map on growth, and the SIGBUS
// guard that turns a copy from pages cut off the file into a plain "read it yourself".
#include "platform/dbf/filemap.hpp"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace plat::dbf::detail {

namespace {

constexpr uint64_t kMinMargin = uint64_t(1) << 20;  // mapped past the end, for later appends

// The copy in progress on this thread, if any: where the SIGBUS handler jumps back to.
struct Jump {
  sigjmp_buf env;
};
thread_local Jump* tJump = nullptr;

// The disposition that was in place when the handler was installed.
struct sigaction gPrev;

extern "C" void onBus(int sig, siginfo_t* si, void* ctx) {
  if (Jump* j = tJump) {
    tJump = nullptr;
    siglongjmp(j->env, 1);
  }
  // Not a copy from a map: the handler that was there before, or the default action (on return
  // the faulting instruction runs again and gets it; a signal sent by kill is raised again).
  if (gPrev.sa_flags & SA_SIGINFO) {
    if (gPrev.sa_sigaction) {
      gPrev.sa_sigaction(sig, si, ctx);
      return;
    }
  } else if (gPrev.sa_handler != SIG_DFL && gPrev.sa_handler != SIG_IGN) {
    gPrev.sa_handler(sig);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);
  if (si == nullptr || si->si_code <= 0) ::raise(SIGBUS);
}

// Puts the handler in place unless it is there (another part of the program, the terminal
// console, may have put its own over it; that one is then called for every other SIGBUS).
void ensureHandler() {
  struct sigaction cur {};
  if (::sigaction(SIGBUS, nullptr, &cur) != 0) return;
  if ((cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == onBus) return;
  gPrev = cur;
  struct sigaction sa {};
  sa.sa_sigaction = onBus;
  sigemptyset(&sa.sa_mask);
  // Nothing is blocked while the handler runs, so jumping out of it needs no mask restored.
  sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  ::sigaction(SIGBUS, &sa, nullptr);
}

// memcpy that answers false instead of dying when a page of `src` is gone.
bool guardedCopy(char* dst, const char* src, size_t n) {
  Jump j;
  if (sigsetjmp(j.env, 0) != 0) return false;
  tJump = &j;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(dst, src, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tJump = nullptr;
  return true;
}

}  // namespace

void FileMap::renewGuard() { ensureHandler(); }

bool FileMap::remap(int fd, uint64_t need) {
  if (unusable_) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const uint64_t size = uint64_t(st.st_size);
  if (size < need) return false;  // not in the file: the caller's read says what is wrong
  reset();
  const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  uint64_t len = size + std::max(size / 4, kMinMargin);
  len = (len + page - 1) / page * page;
  if (len > uint64_t(SIZE_MAX)) {
    unusable_ = true;
    return false;
  }
  ensureHandler();
  void* m = ::mmap(nullptr, size_t(len), PROT_READ, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    unusable_ = true;
    return false;
  }
  base_ = static_cast<const char*>(m);
  len_ = size_t(len);
  return true;
}

bool FileMap::readRaw(int fd, char* dst, size_t n, uint64_t at) {
  if (at + n > len_ && !remap(fd, at + n)) return false;
  return guardedCopy(dst, base_ + at, n);
}

bool FileMap::read(int fd, char* dst, size_t n, uint64_t at) {
  if (!readRaw(fd, dst, n, at)) return false;
  // Bytes past the end of a file cut inside a page read as zeros: such a copy is not trusted.
  return std::memchr(dst, 0, n) == nullptr;
}

void FileMap::reset() {
  if (base_) ::munmap(const_cast<char*>(base_), len_);
  base_ = nullptr;
  len_ = 0;
  unusable_ = false;
}

}  // namespace plat::dbf::detail
