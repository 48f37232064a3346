#include "scores/HighScoreTable.h"

#include <cstdio>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"

namespace {

HighScoreEntry* NewBlankEntry() {
  auto* e = new HighScoreEntry;
  e->szName[0] = '\0';
  e->nScore = 0;
  return e;
}

// "%sscore.dat"; false when it does not fit, which counts as an unopenable file.
bool ScorePath(const char* dir, char (&path)[CHighScoreTable::kPathMax + 1]) {
  int n = std::snprintf(path, sizeof path, "%sscore.dat", dir ? dir : "");
  return n >= 0 && n <= CHighScoreTable::kPathMax;
}

}  // namespace

CHighScoreTable::CHighScoreTable()
    : m_pCurrent(NewBlankEntry()),
      m_nLowest(kStartLowest),
      m_nCount(0),
      m_bCurrentListed(0),
      m_nMax(0),
      m_nLastEntered(0) {
  for (auto*& p : m_pEntry) p = nullptr;
}

CHighScoreTable::~CHighScoreTable() { ClearEntries(); }

void CHighScoreTable::ClearEntries() {
  for (int i = 1; i <= kSlots; ++i) {
    if (m_pEntry[i] == m_pCurrent) m_pCurrent = nullptr;
    delete m_pEntry[i];
    m_pEntry[i] = nullptr;
  }
  delete m_pCurrent;
  m_pCurrent = nullptr;
}

int CHighScoreTable::SlotOf(const HighScoreEntry* entry) const {
  for (int i = 1; i <= kSlots; ++i)
    if (entry && m_pEntry[i] == entry) return i;
  return 0;
}

void CHighScoreTable::CopyName(HighScoreEntry* entry, const char* name) {
  if (!name) name = "";
  std::size_t len = std::strlen(name);
  if (len > std::size_t(kNameMax)) {
    // Back up to the lead byte of the character that byte 19 belongs to, and
    // cut before it when that character would not fit whole. Bytes that are
    // not UTF-8 are cut at 19 as they stand.
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    auto isCont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    int k = kNameMax;
    while (k > kNameMax - 3 && isCont(s[k])) --k;
    unsigned char lead = s[k];
    int seq = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    len = std::size_t(lead >= 0xC0 && k + seq > kNameMax ? k : kNameMax);
  }
  std::memcpy(entry->szName, name, len);
  entry->szName[len] = '\0';
}

int CHighScoreTable::Qualifies(int score) {
  if (m_nCount <= kAlwaysQualifies) return 1;
  return score >= m_nLowest ? 1 : 0;
}

int CHighScoreTable::EnterScore(int score, const char* name) {
  if (!Qualifies(score)) return 0;
  if (score == m_nLastEntered) return 0;
  m_nLastEntered = score;
  m_pCurrent->nScore = score;
  CopyName(m_pCurrent, name);
  if (!m_bCurrentListed) {
    m_bCurrentListed = 1;
    AppendEntry(m_pCurrent);
  }
  SortTable();
  RefillList();
  return 1;
}

int CHighScoreTable::AppendEntry(HighScoreEntry* entry) {
  int slot = m_nCount + 1 > kSlots ? kSlots : m_nCount + 1;
  HighScoreEntry* old = m_pEntry[slot];
  if (old == entry) return 0;
  if (old && old == m_pCurrent) {
    m_bCurrentListed = 0;  // pushed out, but still the running game's entry
  } else {
    delete old;  // the entry that falls out of a full table
  }
  m_pEntry[slot] = entry;
  return 0;
}

void CHighScoreTable::SortTable() {
  m_nLowest = kScanLowest;
  m_nMax = 0;
  bool swapped;
  do {
    swapped = false;
    m_nCount = 0;
    for (int i = 1; i <= kSortSteps; ++i) {
      HighScoreEntry* a = m_pEntry[i];
      if (a) {
        ++m_nCount;
        if (a->nScore < m_nLowest) m_nLowest = a->nScore;
        if (a->nScore > m_nMax) m_nMax = a->nScore;
      }
      HighScoreEntry* b = m_pEntry[i + 1];
      if (a && b && b->nScore > a->nScore) {
        m_pEntry[i] = b;
        m_pEntry[i + 1] = a;
        swapped = true;
      }
    }
  } while (swapped);
}

int CHighScoreTable::ReadScoreFile(const char* dir) {
  char path[kPathMax + 1];
  if (!ScorePath(dir, path)) return -1;
  std::FILE* f = std::fopen(path, "r");
  if (!f) return -1;

  ClearEntries();
  m_pCurrent = NewBlankEntry();

  char name[kLineBuf];
  char score[kLineBuf];
  int read = 0;
  while (read < kSlots && std::fgets(name, kLineBuf, f)) {
    auto* e = new HighScoreEntry;
    StripLineEnd(name);
    CopyName(e, name);
    // A name without a score line takes the number the name line starts with.
    const char* from = std::fgets(score, kLineBuf, f) ? score : name;
    e->nScore = LeadingInt(from);
    m_pEntry[++read] = e;
  }
  std::fclose(f);
  return 0;
}

void CHighScoreTable::LoadScores(const char* dir) {
  if (ReadScoreFile(dir) != 0) return;
  SortTable();
  RefillList();
}

void CHighScoreTable::SaveScores(const char* dir) {
  char path[kPathMax + 1];
  if (!ScorePath(dir, path)) return;
  CSafeFile file(path);
  std::FILE* f = file.Get();
  if (!f) return;
  for (int i = 1; i <= kSlots; ++i) {
    if (!m_pEntry[i]) continue;
    std::fprintf(f, "%s\n", m_pEntry[i]->szName);
    std::fprintf(f, "%d\n", m_pEntry[i]->nScore);
  }
  file.Commit();  // on failure the old file stays, unreported
}

void CHighScoreTable::SwitchScoreDirectory(const char* oldDir, const char* newDir) {
  SaveScores(oldDir);
  m_bCurrentListed = 0;
  m_nLowest = kStartLowest;
  m_nCount = 0;
  m_nLastEntered = -1;
  if (ReadScoreFile(newDir) != 0) {
    // No score file in the new directory. Back in the same directory (the
    // save after a game could not be written) the rows stay, the finished game
    // becoming an ordinary row; another directory is another level set and
    // starts with an empty table.
    const bool same = oldDir && newDir && std::strcmp(oldDir, newDir) == 0;
    if (!same)
      ClearEntries();
    else if (!SlotOf(m_pCurrent))
      delete m_pCurrent;
    m_pCurrent = NewBlankEntry();
  }
  SortTable();
  RefillList();
}
