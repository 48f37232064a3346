// Replaces a file only when the whole new content was written: the text goes
// to a temporary file in the same directory, which is renamed over the old
// file on success. On any failure the old file stays as it was.
#pragma once
#include <cstdio>
#include <string>

class CSafeFile {
 public:
  explicit CSafeFile(const char* path);
  ~CSafeFile();  // without Commit, the temporary file is removed
  CSafeFile(const CSafeFile&) = delete;
  CSafeFile& operator=(const CSafeFile&) = delete;

  // The stream to write to; null when the temporary file could not be made.
  std::FILE* Get() const { return m_f; }
  // Flushes, syncs, closes and renames; false (old file kept) on any error.
  bool Commit();

 private:
  std::string m_path, m_tmp;
  std::FILE* m_f = nullptr;
};
