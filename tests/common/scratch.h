// A fresh directory under the system's temporary directory for one test, removed
// with all it holds when the object goes; and whole-file reading and writing.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testcommon {

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ScratchDir {
 public:
  // Entered, the directory is the working directory until the object goes.
  enum Enter { kStayOutside, kEnter };

  explicit ScratchDir(const char* prefix = "tessik", Enter enter = kStayOutside) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path = tmpl;
    if (enter == kEnter) {
      m_before = std::filesystem::current_path();
      std::filesystem::current_path(path);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!m_before.empty()) std::filesystem::current_path(m_before, ec);
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory as the game holds one: with its trailing separator.
  std::string Dir() const { return path.string() + "/"; }
  std::string File(const std::string& name) const { return (path / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(path / name, bytes); }
  std::string Read(const std::string& name) const { return ReadFile(path / name); }

  std::filesystem::path path;

 private:
  std::filesystem::path m_before;
};

}  // namespace testcommon
