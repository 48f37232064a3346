#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/base/files.h"
#include "rules/board.h"

void CBoard::SetLevelDir(const char* dir) {
  // Cut to the field; the level record cuts again to its own, shorter one.
  std::strncpy(m_szLevelDir, dir, sizeof m_szLevelDir - 1);
  m_szLevelDir[sizeof m_szLevelDir - 1] = '\0';
  m_level.SetDir(m_szLevelDir);
}

void CBoard::CopyLevelProps() {
  for (int i = 0; i < 3; ++i) m_nDifficulty[i] = m_level.m_nDifficulty[i];
  m_nLevelTime = m_level.m_nTime;
}

void CBoard::StoreLevelProps() {
  for (int i = 0; i < 3; ++i) m_level.m_nDifficulty[i] = m_nDifficulty[i];
  m_level.m_nTime = m_nLevelTime;
}

// The end of the level set is no fault; a missing first level, or a level
// file that is there but cannot be read, means a broken install.
void CBoard::ReportLevelFile(int r, int err) const {
  if (r != -1 || (m_nLevel != 1 && err == ENOENT)) return;
  char name[CLevel::kNameCap];
  m_level.NumberedName(m_nLevel, name, CLevel::kNameCap);
  ReportGameFile(name, err);
}

int CBoard::NextLevelFile() {
  // A loaded "2147483647.lvl" has no number after it; counting on would overflow.
  if (m_nLevel == INT_MAX) {
    CopyLevelProps();
    return -1;
  }
  ++m_nLevel;
  const int r = m_level.LoadNumber(m_nLevel);
  ReportLevelFile(r, errno);
  CopyLevelProps();
  if (r == -1) --m_nLevel;
  return r;
}

int CBoard::PrevLevelFile() {
  if (m_nLevel == INT_MIN) {
    CopyLevelProps();
    return -1;
  }
  --m_nLevel;
  const int r = m_level.LoadNumber(m_nLevel);
  ReportLevelFile(r, errno);
  CopyLevelProps();
  if (r == -1) ++m_nLevel;
  return r;
}

int CBoard::FirstLevelFile() {
  m_nLevel = 0;
  return NextLevelFile();
}

int CBoard::LoadLevelFile(const char* path) {
  // The number is the file name's leading digits; stepping then goes on from it.
  if (const char* slash = std::strrchr(path, '/')) m_nLevel = LeadingInt(slash + 1);
  m_level.Load(path);
  CopyLevelProps();
  return 0;
}

int CBoard::SaveLevelFile(const char* path) {
  StoreLevelProps();
  // -1, with errno saying why, when the file could not be written; the old one
  // is then untouched.
  return m_level.Write(path, m_pLayer[0], m_pLayer[1], m_pLayer[2]);
}
