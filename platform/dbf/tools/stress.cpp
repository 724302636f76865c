// platform/dbf/tools/stress.cpp: writer and reader processes of the append stress and the check of
// the resulting table.
#include "platform/dbf/tools/stress.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/dbf/table.hpp"

namespace plat::dbf::stress {

namespace {

Structure stressFields() {
  return {{"PID", 'N', 6, 0}, {"SEQ", 'N', 8, 0}, {"PAYLOAD", 'C', 40, 0}, {"CRC", 'N', 10, 0}};
}

// FNV-1a of the bytes of PID, SEQ and PAYLOAD.
uint32_t crcOf(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string payloadOf(int proc, int seq) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "writer %d row %d %08x", proc, seq,
                unsigned(proc * 2654435761u + unsigned(seq) * 40503u));
  return buf;
}

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int writer(const std::string& path, int proc, int each) {
  Table t;
  if (!t.open(path, OpenMode::Shared)) return 10;
  const Structure& f = t.fields();
  for (int seq = 1; seq <= each; ++seq) {
    uint32_t recno = 0;
    while ((recno = t.tryAppend()) == 0) sched_yield();
    std::string rec;
    t.readRecord(recno, rec);
    putNumber(f[0], rec, proc);
    putNumber(f[1], rec, seq);
    putText(f[2], rec, payloadOf(proc, seq));
    std::string_view covered(rec.data() + f[0].offset, size_t(f[3].offset - f[0].offset));
    putNumber(f[3], rec, double(crcOf(covered)));
    t.writeRecord(recno, rec);
    t.unlockRecord(recno);
  }
  return 0;
}

// Re-reads the count until told to stop (its stdin pipe closes); exit 0 when it only grew.
int reader(const std::string& path, int stopFd, int resultFd) {
  Table t;
  if (!t.open(path, OpenMode::ReadOnly)) return 10;
  uint32_t last = 0;
  uint64_t checks = 0;
  std::string rec;
  for (;;) {
    uint32_t n = t.refreshLastRec();
    ++checks;
    if (n < last) return 20;
    if (n > 0) t.readRecord(n, rec);  // the counted record is readable
    last = n;
    char c;
    struct timespec ts{0, 200000};
    nanosleep(&ts, nullptr);
    ssize_t r = ::read(stopFd, &c, 1);
    if (r == 0) break;  // parent closed the pipe
  }
  if (::write(resultFd, &checks, sizeof checks) != sizeof checks) return 30;
  return 0;
}

int waitExit(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  return 100 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

}  // namespace

Result runAppendStress(const std::string& path, int procs, int each) {
  Result res;
  create(path, stressFields());
  int start[2], stop[2], out[2];
  if (pipe(start) != 0 || pipe(stop) != 0 || pipe(out) != 0) {
    res.message = "pipe failed";
    return res;
  }
  std::fflush(nullptr);
  auto child = [&](auto&& body) -> pid_t {
    pid_t pid = fork();
    if (pid == 0) {
      int code = 1;
      try {
        code = body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "stress child: %s\n", e.what());
        code = 2;
      }
      _exit(code);
    }
    return pid;
  };
  // The reader polls `stop` without blocking; end of file on it means the writers are done.
  pid_t rd = child([&]() {
    ::close(stop[1]);
    ::close(start[1]);
    ::close(out[0]);
    int fl = fcntl(stop[0], F_GETFL);
    fcntl(stop[0], F_SETFL, fl | O_NONBLOCK);
    return reader(path, stop[0], out[1]);
  });
  std::vector<pid_t> writers;
  for (int p = 1; p <= procs; ++p) {
    writers.push_back(child([&, p]() {
      ::close(start[1]);
      ::close(stop[1]);
      char c;
      (void)::read(start[0], &c, 1);  // returns 0 when the parent closes: everyone starts
      return writer(path, p, each);
    }));
  }
  ::close(start[0]);
  ::close(stop[0]);
  ::close(out[1]);
  double t0 = now();
  ::close(start[1]);  // go
  std::string failures;
  for (size_t i = 0; i < writers.size(); ++i) {
    int code = waitExit(writers[i]);
    if (code != 0) failures += "writer " + std::to_string(i + 1) + " exit " + std::to_string(code) + "; ";
  }
  res.seconds = now() - t0;
  ::close(stop[1]);
  int rcode = waitExit(rd);
  uint64_t checks = 0;
  if (::read(out[0], &checks, sizeof checks) == sizeof checks) res.readerChecks = checks;
  ::close(out[0]);
  if (rcode == 20) failures += "reader saw the count shrink; ";
  else if (rcode != 0) failures += "reader exit " + std::to_string(rcode) + "; ";
  if (!failures.empty()) {
    res.message = failures;
    return res;
  }
  Result v = verifyAppendStress(path, procs, each);
  v.seconds = res.seconds;
  v.readerChecks = res.readerChecks;
  return v;
}

Result verifyAppendStress(const std::string& path, int procs, int each) {
  Result res;
  Table t;
  t.openOrThrow(path, OpenMode::ReadOnly);
  const Structure& f = t.fields();
  uint32_t n = t.lastRec();
  res.rows = n;
  if (n != uint32_t(procs) * uint32_t(each)) {
    res.message = "count " + std::to_string(n) + ", expected " + std::to_string(procs * each);
    return res;
  }
  std::vector<std::vector<bool>> seen(size_t(procs) + 1, std::vector<bool>(size_t(each) + 1));
  std::string rec;
  for (uint32_t r = 1; r <= n; ++r) {
    t.readRecord(r, rec);
    int p = int(getNumber(f[0], rec));
    int s = int(getNumber(f[1], rec));
    std::string_view covered(rec.data() + f[0].offset, size_t(f[3].offset - f[0].offset));
    if (p < 1 || p > procs || s < 1 || s > each) {
      res.message = "record " + std::to_string(r) + " holds no valid (writer, sequence)";
      return res;
    }
    if (seen[size_t(p)][size_t(s)]) {
      res.message = "pair (" + std::to_string(p) + ", " + std::to_string(s) + ") twice";
      return res;
    }
    seen[size_t(p)][size_t(s)] = true;
    if (uint32_t(getNumber(f[3], rec)) != crcOf(covered) ||
        getText(f[2], rec).rfind(payloadOf(p, s), 0) != 0) {
      res.message = "record " + std::to_string(r) + " has a wrong CRC";
      return res;
    }
  }
  res.ok = true;
  return res;
}

}  // namespace plat::dbf::stress
