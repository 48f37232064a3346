// Shared pieces of the fuzz targets: a private directory for the input files,
// and checks that stop the run like a sanitizer does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// This process's own temporary directory, made on first use and removed at exit.
const std::string& FuzzDir();
// Writes the bytes to FuzzDir()/name (replacing it) and returns the full path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);
// The whole content of a file; empty when it cannot be read.
std::string ReadWhole(const std::string& path);

// Aborts with a message when a property of the readers does not hold.
void FuzzCheck(bool ok, const char* what);

// Runs the readers that name their file relative to the working directory
// inside FuzzDir(), and goes back afterwards so libFuzzer's own files land
// where it was started.
class CInFuzzDir {
 public:
  CInFuzzDir();
  ~CInFuzzDir();
  CInFuzzDir(const CInFuzzDir&) = delete;
  CInFuzzDir& operator=(const CInFuzzDir&) = delete;

 private:
  std::string m_old;
};
