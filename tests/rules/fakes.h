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
#include "tests/common/level_text.h"
#include "tests/common/scratch.h"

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

using testcommon::LevelText;
using testcommon::ScratchDir;

// A level with the first n cells of Lo as slots.
inline std::string SlotsLevel(int time, int n, int difficulty = 3) {
  std::vector<std::string> lo(6, std::string(16, '.'));
  for (int i = 0; i < n; ++i) lo[i / 16][i % 16] = 'o';
  return LevelText(time, difficulty, 0, 0, lo);
}
