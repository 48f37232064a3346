/*
 * Gives the fuzz targets a scratch directory, file helpers and a check that aborts. FuzzDir makes
 * the directory on first call and keeps its path in g_dir, which WriteInput and CInFuzzDir reach
 * through it. A failed check ends in abort, which skips exit handlers, so the directory and its
 * input then stay on disk.
 */
#include "fuzz_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

std::string g_dir;

void RemoveDir() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

const std::string& FuzzDir() {
  if (g_dir.empty()) {
    // Memory-backed by default: the writers sync every file they replace.
    const char* env = std::getenv("TMPDIR");
    std::filesystem::path base = env && *env ? std::filesystem::path(env)
                                 : std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    // mkdtemp replaces the six X in place, so it needs this writable string.
    std::string pattern = (base / "tessik-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_dir = pattern;
    // Registered after g_dir was constructed, so it runs before g_dir is destroyed.
    std::atexit(RemoveDir);
  }
  return g_dir;
}

// A subdirectory in the name must already exist. Empty input leaves an empty file.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = FuzzDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FuzzCheck(f != nullptr, "cannot write the input file");
  if (size) FuzzCheck(std::fwrite(data, 1, size, f) == size, "short write of the input file");
  std::fclose(f);
  return path;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

CInFuzzDir::CInFuzzDir() {
  char buf[4096];
  FuzzCheck(getcwd(buf, sizeof buf) != nullptr, "getcwd");
  m_old = buf;
  FuzzCheck(chdir(FuzzDir().c_str()) == 0, "chdir into the fuzz directory");
}

CInFuzzDir::~CInFuzzDir() {
  if (chdir(m_old.c_str()) != 0) std::abort();
}
