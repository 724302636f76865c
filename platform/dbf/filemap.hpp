// platform/dbf/filemap.hpp: a read-only shared memory map of an open table file, through which
// records are copied without a system call per read. Not part of the public interface.
//
// The map is MAP_SHARED over the file's pages, the same pages that pread reads and that every
// process's pwrite writes, so a copy from it sees other processes' writes exactly as a pread at
// that moment would. It promises to give either the bytes of the file as they are now or false,
// never other bytes:
//   - growth: the map reaches past the end of the file by a margin, so records appended later are
//     read through it as they come; a read past the map re-maps the file at its present size;
//   - a file cut short under the map (no process of this system does that to an open table, a
//     foreign program might): the pages wholly past the new end raise SIGBUS when touched, which a
//     process-wide handler turns into `false` for a copy in progress (other SIGBUS go on to the
//     handler that was there before); the bytes past the end inside the last page read as zeros,
//     so a copy that holds a zero byte is answered `false` too;
//   - a file that cannot be mapped (a file system without mmap, no address space): false forever.
// On false the caller reads with pread, which gives the bytes, a short read or the system's error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::dbf::detail {

class FileMap {
 public:
  FileMap() = default;
  ~FileMap() { reset(); }
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;

  // Copies the n bytes of file `fd` at offset `at` into dst (see above); false when the caller
  // must read them itself. `fd` must be the descriptor the map was made from since the last reset.
  bool read(int fd, char* dst, size_t n, uint64_t at);
  // As read, but bytes of the last page past a cut end come back as the zeros they read as: for a
  // caller whose bytes may well be zero (an index's change counter; a cut index is then found by
  // the reads of its pages, which are preads).
  bool readRaw(int fd, char* dst, size_t n, uint64_t at);
  // Drops the map (before the descriptor is closed); the next read maps afresh.
  void reset();
  // Puts the SIGBUS handler back on top when other code replaced it since (called at each open).
  static void renewGuard();

 private:
  bool remap(int fd, uint64_t need);

  const char* base_ = nullptr;
  size_t len_ = 0;
  bool unusable_ = false;
};

}  // namespace plat::dbf::detail
