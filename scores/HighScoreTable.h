// The 15 best results of a level directory, plus the live entry of the running
// game, and the "score.dat" file that keeps them. No window here: the high-score
// window derives from this class and shows the rows in RefillList.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct HighScoreEntry {
  char szName[20];  // NUL-terminated, at most 19 bytes
  int nScore;
};

class CHighScoreTable {
 public:
  static constexpr int kSlots = 15;
  static constexpr int kNameMax = 19;
  static constexpr int kStartLowest = 10000;
  static constexpr int kScanLowest = 1000000;
  static constexpr int kAlwaysQualifies = 13;  // largest m_nCount at which any score enters
  static constexpr int kSortSteps = 14;        // slot 15 is only ever a swap partner
  static constexpr int kLineBuf = 254;
  static constexpr int kPathMax = 259;

  CHighScoreTable();
  virtual ~CHighScoreTable();
  CHighScoreTable(const CHighScoreTable&) = delete;
  CHighScoreTable& operator=(const CHighScoreTable&) = delete;

  // 1 if the score would enter the table.
  int Qualifies(int score);
  // Puts score and name into the current entry and lists it; 1 if taken.
  int EnterScore(int score, const char* name);
  // Puts an entry that stands in no slot into slot m_nCount + 1; always 0.
  int AppendEntry(HighScoreEntry* entry);
  // Descending bubble sort that also counts slots 1..14 and finds the extremes.
  void SortTable();
  // Replaces the table by "<dir>score.dat"; a missing file changes nothing.
  void LoadScores(const char* dir);
  // Writes the filled slots to "<dir>score.dat": 0 when written, -1 when the
  // file could not be written (the old file and the table stay as they were).
  // Rows that another running copy saved since the load are merged in first.
  int SaveScores(const char* dir);
  // Saves to the old directory, then loads the new one. After a failed save in
  // the same directory nothing is read back: the file lacks the new rows.
  void SwitchScoreDirectory(const char* oldDir, const char* newDir);

  // Rebuilds the visible rows; the window overrides it.
  virtual void RefillList() {}

  // Copies a name into an entry, cut to 19 bytes at a UTF-8 character boundary.
  static void CopyName(HighScoreEntry* entry, const char* name);

  HighScoreEntry* m_pEntry[kSlots + 1];  // slots 1..15; element 0 is never used
  HighScoreEntry* m_pCurrent;
  int m_nLowest;
  int m_nCount;
  int m_bCurrentListed;
  int m_nMax;
  int m_nLastEntered;

 protected:
  // The body of LoadScores: 0 after reading the file, -1 when it cannot be opened.
  int ReadScoreFile(const char* dir);
  // Destroys every slot's entry and the current one.
  void ClearEntries();
  // Index of the slot holding the entry, or 0.
  int SlotOf(const HighScoreEntry* entry) const;
  // Takes in the rows of the file that are not in m_loaded: rows another copy
  // of the game saved since this one loaded the file.
  void MergeSavedRows(const char* path);
  // The rows of the slots, in slot order.
  std::vector<HighScoreEntry> Rows() const;

  // The rows of the score file m_loadedFrom as this table last read or wrote
  // it (none when it was not there); a save to another file merges nothing.
  std::vector<HighScoreEntry> m_loaded;
  std::string m_loadedFrom;
};
