#include "platform/base/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

CSafeFile::CSafeFile(const char* path) : m_path(path ? path : "") {
  if (m_path.empty()) return;
  m_tmp = m_path + ".XXXXXX";
  int fd = mkstemp(m_tmp.data());
  if (fd < 0) {
    m_tmp.clear();
    return;
  }
  // mkstemp makes the file private; a replaced data file keeps ordinary rights.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  m_f = fdopen(fd, "w");
  if (!m_f) {
    close(fd);
    unlink(m_tmp.c_str());
    m_tmp.clear();
  }
}

CSafeFile::~CSafeFile() {
  if (m_f) {
    std::fclose(m_f);
    m_f = nullptr;
  }
  if (!m_tmp.empty()) unlink(m_tmp.c_str());
}

bool CSafeFile::Commit() {
  if (!m_f) return false;
  bool ok = std::fflush(m_f) == 0 && !std::ferror(m_f) && fsync(fileno(m_f)) == 0;
  ok = (std::fclose(m_f) == 0) && ok;
  m_f = nullptr;
  if (ok && std::rename(m_tmp.c_str(), m_path.c_str()) == 0) {
    m_tmp.clear();
    return true;
  }
  return false;  // the destructor removes the temporary file
}
