// Replaces a file only when the whole new content was written: the text goes
// to memory, then to a temporary file in the file's folder, which is synced
// and renamed over the old file; the folder is synced after the rename. On any
// failure the old file stays byte for byte as it was and no temporary file is
// left behind.
//
// While the writer lives it holds an advisory lock on the file's folder, so
// that two copies of the game never interleave their read-merge-write of the
// same file (the file itself is replaced by the rename, so it cannot carry the
// lock). A symbolic link is written through: its target is replaced, in the
// target's folder. A replaced file keeps its mode, and its owner where the
// user may set it. A file the user may not write is left alone; where the
// folder is read-only, or will not let this user replace the file (a sticky
// shared folder and another user's file), a writable file is written in place.
// A direct write that is cut off after the new text never shows the old
// file's tail: the text is padded with NUL bytes, where readers stop, before
// the file is cut to its new length.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

class CSafeFile {
 public:
  explicit CSafeFile(const char* path);
  ~CSafeFile();  // without a successful Commit nothing on disk changes
  CSafeFile(const CSafeFile&) = delete;
  CSafeFile& operator=(const CSafeFile&) = delete;

  // The stream to write to; null when the file cannot be written at all (a
  // folder or file the user may not write, something that is not a regular
  // file in its place, a lock that another copy does not give up).
  std::FILE* Get() const { return m_f; }
  // Writes what the stream holds to the file; false (old file kept) on any error.
  bool Commit();
  // Why Get() was null or Commit() failed: an errno value (EWOULDBLOCK: another
  // copy held the folder too long); 0 before any failure.
  int Error() const { return m_error; }
  // The file that is replaced, symbolic links followed.
  const std::string& Target() const { return m_target; }

 private:
  void Open(const char* path);
  bool CommitByRename(const char* data, std::size_t size);
  void Fail();  // m_error from errno
  bool CommitInPlace(const char* data, std::size_t size);

  std::string m_target, m_dir, m_base;
  int m_dirFd = -1;
  bool m_locked = false;
  bool m_inPlace = false;
  bool m_hadOld = false;
  mode_t m_oldMode = 0;
  uid_t m_oldUid = 0;
  gid_t m_oldGid = 0;
  char* m_buf = nullptr;
  std::size_t m_size = 0;
  std::FILE* m_f = nullptr;
  int m_error = 0;
};

// Error() for a FIFO, a device or a link loop in the file's place.
constexpr int kNotARegularFile = 1 << 16;
// Error() for a file in the folder ProtectFolderFromWrites names.
constexpr int kProtectedFolder = 1 << 17;
// What an Error() value means, for the player.
const char* SafeFileErrorText(int err);

// No writer touches this folder or anything below it from now on (null: none),
// whatever the file modes would let this user (root) do: the installed game
// folder, when the game has to play in it.
void ProtectFolderFromWrites(const char* dir);

// Removes the game's own temporary files that a killed save left in the
// folder: those no live writer holds. The game calls it at start for the
// folders it writes to; every save does it for its own folder.
void RemoveStaleTempFiles(const char* dir);

// The system calls the writer makes, so that tests can make each of them fail.
struct SafeFileCalls {
  ssize_t (*write)(int fd, const void* buf, std::size_t n);
  int (*fsync)(int fd);
  int (*renameat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath);
  int (*ftruncate)(int fd, off_t length);
};
// The calls in use; tests change them and put the real ones back after.
SafeFileCalls& SafeFileSystemCalls();
// The real calls.
SafeFileCalls RealSafeFileCalls();
