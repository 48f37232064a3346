#include "scores/HighScoreTable.h"

#include <cerrno>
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

// The pairs of lines of a score file, at most 15.
std::vector<HighScoreEntry> ReadRows(std::FILE* f) {
  std::vector<HighScoreEntry> rows;
  char name[CHighScoreTable::kLineBuf];
  char score[CHighScoreTable::kLineBuf];
  while (rows.size() < std::size_t(CHighScoreTable::kSlots) &&
         ReadLine(f, name, CHighScoreTable::kLineBuf)) {
    HighScoreEntry e;
    StripLineEnd(name);
    CHighScoreTable::CopyName(&e, name);
    // A name without a score line takes the number the name line starts with.
    const char* from = ReadLine(f, score, CHighScoreTable::kLineBuf) ? score : name;
    e.nScore = LeadingInt(from);
    rows.push_back(e);
  }
  return rows;
}

bool SameRow(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.nScore == b.nScore && std::strcmp(a.szName, b.szName) == 0;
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
  std::FILE* f = OpenRegularFile(path, "r");
  if (!f) {
    // No table yet is normal; one that is there but cannot be read is not.
    if (errno != ENOENT) {
      ReportGameFile(path, errno);
    } else {
      m_loaded.clear();  // every row a later save finds there is another copy's
      m_loadedFrom = path;
    }
    return -1;
  }
  m_loaded = ReadRows(f);
  m_loadedFrom = path;
  std::fclose(f);

  ClearEntries();
  m_pCurrent = NewBlankEntry();
  int slot = 0;
  for (const HighScoreEntry& row : m_loaded) m_pEntry[++slot] = new HighScoreEntry(row);
  return 0;
}

std::vector<HighScoreEntry> CHighScoreTable::Rows() const {
  std::vector<HighScoreEntry> rows;
  for (int i = 1; i <= kSlots; ++i)
    if (m_pEntry[i]) rows.push_back(*m_pEntry[i]);
  return rows;
}

void CHighScoreTable::MergeSavedRows(const char* path) {
  if (m_loadedFrom != path) return;  // not the file this table came from
  std::FILE* f = OpenRegularFile(path, "r");
  if (!f) return;
  const std::vector<HighScoreEntry> disk = ReadRows(f);
  std::fclose(f);

  // Rows of the file that were not there at the load: another copy saved them.
  std::vector<bool> seen(m_loaded.size(), false);
  auto takeFrom = [](const std::vector<HighScoreEntry>& from, std::vector<bool>& used,
                     const HighScoreEntry& row) -> bool {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (!used[i] && SameRow(from[i], row)) {
        used[i] = true;
        return true;
      }
    }
    return false;
  };
  bool theirs = false;
  for (const HighScoreEntry& row : disk) theirs = !takeFrom(m_loaded, seen, row) || theirs;
  if (!theirs) return;

  // The file is the table now; the rows this copy added since its load enter
  // it as newcomers, by the table's own rule, in their order.
  std::vector<HighScoreEntry*> ours;
  std::vector<bool> loadedUsed(m_loaded.size(), false);
  for (int i = 1; i <= kSlots; ++i) {
    HighScoreEntry* e = m_pEntry[i];
    m_pEntry[i] = nullptr;
    if (!e) continue;
    if (e != m_pCurrent && takeFrom(m_loaded, loadedUsed, *e))
      delete e;  // the file's copy of it, or gone because another copy pushed it out
    else
      ours.push_back(e);
  }
  int slot = 0;
  for (const HighScoreEntry& row : disk) m_pEntry[++slot] = new HighScoreEntry(row);
  m_bCurrentListed = 0;
  SortTable();
  for (HighScoreEntry* e : ours) {
    AppendEntry(e);
    if (e == m_pCurrent) m_bCurrentListed = 1;
    SortTable();
  }
  // An entry that fell out again was destroyed by AppendEntry, unless it is the running game's.
  if (!SlotOf(m_pCurrent)) m_bCurrentListed = 0;
  m_loaded = disk;
}

void CHighScoreTable::LoadScores(const char* dir) {
  if (ReadScoreFile(dir) != 0) return;
  SortTable();
  RefillList();
}

int CHighScoreTable::SaveScores(const char* dir) {
  char path[kPathMax + 1];
  if (!ScorePath(dir, path)) return -1;
  // The writer locks the folder from here to its end: read, merge and write
  // are one step for every copy of the game.
  CSafeFile file(path);
  std::FILE* f = file.Get();
  if (!f) return -1;
  MergeSavedRows(path);
  for (int i = 1; i <= kSlots; ++i) {
    if (!m_pEntry[i]) continue;
    std::fprintf(f, "%s\n", m_pEntry[i]->szName);
    std::fprintf(f, "%d\n", m_pEntry[i]->nScore);
  }
  if (!file.Commit()) return -1;  // the old file stays, unreported
  m_loaded = Rows();
  m_loadedFrom = path;
  return 0;
}

void CHighScoreTable::SwitchScoreDirectory(const char* oldDir, const char* newDir) {
  const bool saved = SaveScores(oldDir) == 0;
  const bool same = oldDir && newDir && std::strcmp(oldDir, newDir) == 0;
  m_bCurrentListed = 0;
  m_nLowest = kStartLowest;
  m_nCount = 0;
  m_nLastEntered = -1;
  // After a failed save the file lacks the new rows, so it is not read back.
  if ((same && !saved) || ReadScoreFile(newDir) != 0) {
    // Nothing read. Back in the same directory the rows stay, the finished
    // game becoming an ordinary row; another directory is another level set
    // and starts with an empty table.
    if (!same) {
      ClearEntries();
    } else if (!SlotOf(m_pCurrent)) {
      delete m_pCurrent;
    }
    m_pCurrent = NewBlankEntry();
  }
  SortTable();
  RefillList();
}
