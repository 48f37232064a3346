#include "scores/HighScoreTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"

namespace {

// The pairs of lines of a score file, at most 15. A name line that starts
// with a NUL ends the table: a direct save stopped before it cut the file
// leaves NULs after its text, not the old tail. False on a read error.
bool ReadRows(std::FILE* f, std::vector<HighScoreEntry>& rows) {
  rows.clear();
  char name[CHighScoreTable::kLineBuf];
  char score[CHighScoreTable::kLineBuf];
  while (rows.size() < std::size_t(CHighScoreTable::kSlots) &&
         ReadLine(f, name, CHighScoreTable::kLineBuf) && name[0] != '\0') {
    HighScoreEntry e;
    StripLineEnd(name);
    CHighScoreTable::CopyName(&e, name);
    // A name without a score line takes the number the name line starts with.
    const char* from = ReadLine(f, score, CHighScoreTable::kLineBuf) ? score : name;
    e.nScore = LeadingInt(from);
    rows.push_back(e);
  }
  return !std::ferror(f);
}

// The rows of the file at path: 0 when it was read, else an errno (ENOENT:
// there is no file).
// A link is saved through only to a file of the same name: a table shared by
// several sets, not some other file of the player's.
bool LinksToAScoreFile(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return target.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "score.dat") == 0;
}

int ReadRowsAt(const char* path, std::vector<HighScoreEntry>& rows) {
  rows.clear();
  std::FILE* f = OpenRegularFile(path, "r");
  if (!f) return errno ? errno : EIO;
  const bool ok = ReadRows(f, rows);
  std::fclose(f);
  return ok ? 0 : EIO;
}

bool SameRow(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.nScore == b.nScore && std::strcmp(a.szName, b.szName) == 0;
}

// Takes the first unused row equal to row out of from.
bool TakeRow(const std::vector<HighScoreEntry>& from, std::vector<bool>& used, const HighScoreEntry& row) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (!used[i] && SameRow(from[i], row)) {
      used[i] = true;
      return true;
    }
  }
  return false;
}

// "%sscore.dat"; false when it does not fit, which counts as an unopenable file.
bool ScorePath(const char* dir, char (&path)[CHighScoreTable::kPathMax + 1]) {
  int n = std::snprintf(path, sizeof path, "%sscore.dat", dir ? dir : "");
  return n >= 0 && n <= CHighScoreTable::kPathMax;
}

}  // namespace

CHighScoreTable::CHighScoreTable()
    : m_pCurrent(nullptr),
      m_nLowest(kStartLowest),
      m_nCount(0),
      m_bCurrentListed(0),
      m_nMax(0),
      m_nLastEntered(0) {
  for (auto*& p : m_pEntry) p = nullptr;
  m_pCurrent = NewEntry(HighScoreEntry{});
}

CHighScoreTable::~CHighScoreTable() = default;

void CHighScoreTable::ClearEntries() {
  for (auto*& p : m_pEntry) p = nullptr;
  m_pCurrent = nullptr;
}

HighScoreEntry* CHighScoreTable::NewEntry(const HighScoreEntry& value) {
  for (HighScoreEntry& e : m_store) {
    if (&e == m_pCurrent || SlotOf(&e)) continue;
    e = value;
    return &e;
  }
  std::abort();  // 15 slots, the current entry and one newcomer never fill the store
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
  // A name is one line of the file: a line end in it (pasted into the Game
  // Over field) would pair every later line with the wrong one.
  for (char* c = entry->szName; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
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
  // The entry that falls out of a full table is free again, unless it is the running game's.
  if (old && old == m_pCurrent) m_bCurrentListed = 0;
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
  std::vector<HighScoreEntry> rows;
  const int err = ReadRowsAt(path, rows);
  if (err != 0) {
    // No table yet is normal; one that is there but cannot be read is not.
    if (err != ENOENT) ReportGameFile(path, err);
    // Every row a later save finds there is another copy's, unless this is
    // the file the table last read or wrote, which it still knows.
    if (m_loadedFrom != path || err == ENOENT) m_loaded.clear();
    m_loadedFrom = path;
    return -1;
  }
  m_loaded = rows;
  m_loadedFrom = path;

  ClearEntries();
  m_pCurrent = NewEntry(HighScoreEntry{});
  int slot = 0;
  for (const HighScoreEntry& row : m_loaded) m_pEntry[++slot] = NewEntry(row);
  return 0;
}

std::vector<HighScoreEntry> CHighScoreTable::Rows() const {
  std::vector<HighScoreEntry> rows;
  for (int i = 1; i <= kSlots; ++i)
    if (m_pEntry[i]) rows.push_back(*m_pEntry[i]);
  return rows;
}

std::vector<HighScoreEntry> CHighScoreTable::NewRows(int* current) const {
  std::vector<HighScoreEntry> ours;
  std::vector<bool> used(m_loaded.size(), false);
  if (current) *current = -1;
  for (int i = 1; i <= kSlots; ++i) {
    const HighScoreEntry* e = m_pEntry[i];
    if (!e) continue;
    // The running game's entry is always new, even where its row equals one of the file's.
    if (e == m_pCurrent) {
      if (current) *current = int(ours.size());
      ours.push_back(*e);
    } else if (!TakeRow(m_loaded, used, *e)) {
      ours.push_back(*e);
    }
  }
  return ours;
}

void CHighScoreTable::EnterRow(HighScoreEntry* e) {
  SortTable();  // the bar as a table freshly read from these rows has it
  if (!Qualifies(e->nScore)) return;  // in no slot: free again, or still the current entry
  AppendEntry(e);
  if (e == m_pCurrent) m_bCurrentListed = 1;
  SortTable();
}

void CHighScoreTable::MergeSavedRows(const std::vector<HighScoreEntry>& disk) {
  // A row of the last read that is gone from the table was pushed out here;
  // one gone from the file was pushed out by another copy. Either way only
  // the file's rows and this table's new ones are left to decide.
  int current = -1;
  const std::vector<HighScoreEntry> ours = NewRows(&current);
  for (auto*& p : m_pEntry) p = nullptr;
  m_bCurrentListed = 0;
  int slot = 0;
  for (const HighScoreEntry& row : disk) m_pEntry[++slot] = NewEntry(row);
  for (std::size_t i = 0; i < ours.size(); ++i) EnterRow(int(i) == current ? m_pCurrent : NewEntry(ours[i]));
  SortTable();
  m_loaded = disk;
}

void CHighScoreTable::LoadScores(const char* dir) {
  if (ReadScoreFile(dir) != 0) return;
  SortTable();
  RefillList();
}

int CHighScoreTable::SaveScores(const char* dir) {
  char path[kPathMax + 1];
  if (!ScorePath(dir, path)) {
    SaveFailed((std::string(dir ? dir : "") + "score.dat").c_str(), ENAMETOOLONG, false);
    return -1;
  }
  // A failure is news only where a row could be lost: a set switched in a
  // read-only folder, with every row in the file already, is no failure to tell.
  const bool atStake = m_loadedFrom != path || !NewRows().empty();
  // The writer locks the folder from here to its end: read, merge and write
  // are one step for every copy of the game.
  CSafeFile file(path);
  std::FILE* f = file.Get();
  if (!f) {
    if (atStake) SaveFailed(path, file.Error(), false);
    return -1;
  }
  if (!LinksToAScoreFile(file.Target())) {
    // A level set comes from anywhere: its "score.dat" may be a link to any
    // file of the player's, which a save would replace by score rows.
    if (atStake) SaveFailed(path, 0, false, file.Target().c_str());
    return -1;
  }
  if (m_loadedFrom == path) {
    // Never over rows it cannot see: another copy's, or a table that could not be read.
    std::vector<HighScoreEntry> disk;
    const int err = ReadRowsAt(path, disk);
    if (err != 0 && err != ENOENT) {
      if (atStake) SaveFailed(path, err, true);
      return -1;
    }
    MergeSavedRows(disk);
  }
  for (int i = 1; i <= kSlots; ++i) {
    if (!m_pEntry[i]) continue;
    std::fprintf(f, "%s\n", m_pEntry[i]->szName);
    std::fprintf(f, "%d\n", m_pEntry[i]->nScore);
  }
  if (!file.Commit()) {
    if (atStake) SaveFailed(path, file.Error(), false);  // the old file stays
    return -1;
  }
  m_loaded = Rows();
  m_loadedFrom = path;
  if (m_toldPath == path) {
    m_toldPath.clear();  // a later failure is news again
    m_toldError = 0;
  }
  return 0;
}

void CHighScoreTable::SaveFailed(const char* path, int err, bool unreadable, const char* linkedTo) {
  const int key = linkedTo ? INT_MIN : unreadable ? -err : err;
  if (m_toldPath == path && m_toldError == key) return;
  m_toldPath = path;
  m_toldError = key;
  const std::string why =
      linkedTo ? std::string("it is a link to \"") + PlayerPath(linkedTo) +
                     "\", which is no score file, and saving would replace that file"
      : unreadable ? std::string("the file is there but cannot be read (") + std::strerror(err) +
                         "), and writing over it would lose its scores"
                   : SafeFileErrorText(err);
  m_report = "The high scores could not be saved in \"" + PlayerPath(path) + "\": " + why +
             ". New scores are kept and saved with the next game that can write the file.";
}

std::string CHighScoreTable::TakeSaveReport() {
  std::string r;
  r.swap(m_report);
  return r;
}

void CHighScoreTable::WithdrawCurrentEntry() {
  UnlistCurrent();
  RefillList();
}

void CHighScoreTable::UnlistCurrent() {
  const int slot = SlotOf(m_pCurrent);
  if (slot) {
    for (int i = slot; i < kSlots; ++i) m_pEntry[i] = m_pEntry[i + 1];
    m_pEntry[kSlots] = nullptr;
  }
  m_bCurrentListed = 0;
  m_pCurrent->szName[0] = '\0';
  m_pCurrent->nScore = 0;
  // The row the running game pushed out of a full table is the file's still:
  // the best of the file's rows the table lacks takes the freed slot.
  if (slot) {
    std::vector<bool> used(m_loaded.size(), false);
    for (const HighScoreEntry& row : Rows()) TakeRow(m_loaded, used, row);
    const HighScoreEntry* back = nullptr;
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
      if (!used[i] && (!back || m_loaded[i].nScore > back->nScore)) back = &m_loaded[i];
    int free = 1;
    while (free <= kSlots && m_pEntry[free]) ++free;
    if (back && free <= kSlots) m_pEntry[free] = NewEntry(*back);
  }
  SortTable();
}

void CHighScoreTable::SaveUnsaved(const char* dir) {
  UnlistCurrent();  // the window may be gone already: no refill
  char path[kPathMax + 1];
  if (ScorePath(dir, path) && m_loadedFrom == path && !NewRows().empty()) SaveScores(dir);
  const auto waiting = std::move(m_unsaved);
  m_unsaved.clear();
  for (const auto& [file, rows] : waiting) {
    // Each into a table of its own set, read afresh, as the next visit would do.
    const std::string setDir = file.substr(0, file.size() - std::strlen("score.dat"));
    CHighScoreTable set;
    set.LoadScores(setDir.c_str());
    for (const HighScoreEntry& row : rows) set.EnterRow(set.NewEntry(row));
    set.SaveScores(setDir.c_str());
  }
}

void CHighScoreTable::SwitchScoreDirectory(const char* oldDir, const char* newDir) {
  const bool saved = SaveScores(oldDir) == 0;
  const bool same = oldDir && newDir && std::strcmp(oldDir, newDir) == 0;
  char path[kPathMax + 1];
  if (!saved && !same && ScorePath(oldDir, path)) {
    // What the old file could not take waits for the next visit to its set.
    std::vector<HighScoreEntry>& keep = m_unsaved[path];
    if (m_loadedFrom == path) {
      for (const HighScoreEntry& e : NewRows()) keep.push_back(e);
    } else {
      const std::vector<HighScoreEntry> rows = Rows();
      keep.insert(keep.end(), rows.begin(), rows.end());
    }
    if (keep.empty()) m_unsaved.erase(path);
  }
  m_bCurrentListed = 0;
  m_nLowest = kStartLowest;
  m_nCount = 0;
  m_nLastEntered = -1;
  // After a failed save the file lacks the new rows, so it is not read back.
  if ((same && !saved) || ReadScoreFile(newDir) != 0) {
    // Nothing read. Back in the same directory the rows stay, the finished
    // game becoming an ordinary row; another directory is another level set
    // and starts with an empty table.
    if (!same) ClearEntries();
    m_pCurrent = NewEntry(HighScoreEntry{});
  }
  if (!same && ScorePath(newDir, path)) {
    const auto waiting = m_unsaved.find(path);
    if (waiting != m_unsaved.end()) {
      // Not in the file yet, so the next save takes them as this table's new rows.
      for (const HighScoreEntry& row : waiting->second) EnterRow(NewEntry(row));
      m_unsaved.erase(waiting);
    }
  }
  SortTable();
  RefillList();
}
