/*
 * Turns a chosen folder's path into one relative to the working directory, comparing both with
 * links resolved.
 */
#include "shell/levelpath.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

void RelativeToGameFolder(char* dir, std::size_t cap) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
  if (ec || here.empty()) return;
  const fs::path chosen = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return;
  const fs::path rest = chosen.lexically_relative(here);
  // Outside the game folder (or on another root): the absolute path stays.
  if (rest.empty() || *rest.begin() == "..") return;
  // In /g, /g/a/ becomes "./a/" and /g itself "./".
  std::string out = rest == "." ? "./" : "./" + rest.generic_string();
  if (out.back() != '/') out += '/';
  // A result too long for cap leaves dir unchanged, not cut short.
  if (out.size() < cap) std::snprintf(dir, cap, "%s", out.c_str());
}
