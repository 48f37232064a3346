// Recorders for the seams the rules reach out through, and a scratch directory.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/seams.h"
#include "rules/sound.h"

struct RecordingTrace : CTraceList {
  std::vector<std::string> lines;
  int resets = 0;
  void ResetLines() override {
    lines.clear();
    ++resets;
  }
  void AddLine(const char* text) override { lines.emplace_back(text); }
};

struct SoundCall {
  std::string file;
  unsigned flags;
};

// One set of recorders per test; the seams go back to their defaults after it.
struct Seams {
  static inline RecordingTrace trace;
  static inline std::vector<std::string> messages;
  static inline std::vector<SoundCall> sounds;
  static inline std::time_t now = 1000;

  Seams() {
    trace = RecordingTrace{};
    messages.clear();
    sounds.clear();
    now = 1000;
    g_pDebugDlg = &trace;
    g_pfnMessageBox = [](const char* text) { messages.emplace_back(text); };
    g_pfnPlaySound = [](const char* file, unsigned flags) {
      sounds.push_back({file, flags});
      return 1;
    };
    g_pfnTime = [](std::time_t* t) {
      if (t) *t = now;
      return now;
    };
  }
  ~Seams() {
    g_pDebugDlg = nullptr;
    g_pfnMessageBox = nullptr;
    g_pfnPlaySound = nullptr;
    g_pfnTime = [](std::time_t* t) { return std::time(t); };
  }
};

// A fresh directory under the system's temporary directory, removed afterwards.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessik-rules-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // The directory as the board holds it: with its trailing separator.
  std::string Dir() const { return path.string() + "/"; }
  std::string File(const std::string& name) const { return (path / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// Level file text in the written format. Grids are given as 6 rows of 16
// characters per layer: '.' empty, 'o' slot, '#' wall.
inline std::string LevelText(int time, int dLo, int dMid, int dHi, const std::vector<std::string>& lo,
                             const std::vector<std::string>& mid = {},
                             const std::vector<std::string>& hi = {}) {
  std::string s = "Test\n" + std::to_string(time) + "\n" + std::to_string(dLo) + "\n" +
                  std::to_string(dMid) + "\n" + std::to_string(dHi) + "\n0\n0\n0\n";
  auto grid = [&](const std::vector<std::string>& rows) {
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 16; ++x) {
        char c = y < int(rows.size()) ? rows[y][x] : '.';
        s += c == 'o' ? "1" : c == '#' ? "2" : "0";
        s += x < 15 ? ", " : "\n";
      }
    }
    s += "\n";
  };
  grid(lo);
  grid(mid);
  grid(hi);
  return s;
}

// A level with the first n cells of Lo as slots.
inline std::string SlotsLevel(int time, int n, int difficulty = 3) {
  std::vector<std::string> lo(6, std::string(16, '.'));
  for (int i = 0; i < n; ++i) lo[i / 16][i % 16] = 'o';
  return LevelText(time, difficulty, 0, 0, lo);
}
