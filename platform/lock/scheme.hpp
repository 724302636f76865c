// platform/lock/scheme.hpp: where the locks of a table and its indexes lie.
//
// All locks are open-file-description byte-range locks beyond the end of the file, at the offsets
// conventional for DBF tables shared between workstations. The open-mode byte emulates shared and
// exclusive opens (read lock while open shared or read-only, write lock while open exclusive); a
// delete or rename of a table, index or memo file tries a write lock on it first and is refused
// while another open holds it.
#pragma once

#include <cstdint>

namespace plat::lockscheme {

inline constexpr uint64_t kOpenModeByte = 4294967280ull;  // 0xFFFFFFF0, length 1
inline constexpr uint64_t kRecordBase = 1000000000ull;    // record n at kRecordBase + n, length 1
inline constexpr uint64_t kFileLockStart = 1000000000ull; // file lock over [1e9, 2e9)
inline constexpr uint64_t kFileLockLength = 1000000000ull;
inline constexpr uint64_t kAppendLockByte = 1000000000ull; // length 1, inside the file-lock range
inline constexpr uint64_t kIndexLockByte = 1000000000ull;  // of the .ntx file, length 1

}  // namespace plat::lockscheme
