// The 15 best results of a level directory, plus the live entry of the running
// game, and the "score.dat" file that keeps them. No window here: the high-score
// window derives from this class and shows the rows in RefillList.
#pragma once
#include <cstdio>
#include <map>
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
  // An entry of the table's own, holding value and standing in no slot. It
  // is free again, for the next NewEntry, while it stands in no slot and is
  // not the current entry.
  HighScoreEntry* NewEntry(const HighScoreEntry& value);
  // Descending bubble sort that also counts slots 1..14 and finds the extremes.
  void SortTable();
  // Replaces the table by "<dir>score.dat"; a missing file changes nothing.
  void LoadScores(const char* dir);
  // Writes the filled slots to "<dir>score.dat": 0 when written, -1 when the
  // file could not be written (the old file stays as it was, the rows stay in
  // the table for the next save, and SaveReport says why). Into the file the
  // table came from, the rows this table added since go into what the file
  // holds now, by the table's own entry rule, as if the games had been played
  // one after the other; a file that is there but cannot be read is not written.
  int SaveScores(const char* dir);
  // Saves to the old directory, then loads the new one. After a failed save in
  // the same directory nothing is read back: the file lacks the new rows. Rows
  // that another directory could not take come back when it is loaded again.
  void SwitchScoreDirectory(const char* oldDir, const char* newDir);
  // Takes the running game's row out of the table, unsaved: a game that ends
  // without a game over is no high score.
  void WithdrawCurrentEntry();
  // At the end of the program: saves the rows that earlier saves could not
  // write, into the files they belong to (dir: the present directory), so that
  // a folder made writable since keeps them. The running game's row is no
  // score and is left out. Nothing is written when every row is saved.
  void SaveUnsaved(const char* dir);
  // What the player should hear of the last failed save, once: empty when the
  // save worked, or when this failure of this file was told already.
  std::string TakeSaveReport();

  // Rebuilds the visible rows; the window overrides it.
  virtual void RefillList() {}

  // Copies a name into an entry, cut to 19 bytes at a UTF-8 character boundary,
  // each line end in it made a space.
  static void CopyName(HighScoreEntry* entry, const char* name);

  // The slots and the current entry point into m_store, which owns every
  // entry; nothing else does.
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
  // Empties every slot and drops the current entry.
  void ClearEntries();
  // Index of the slot holding the entry, or 0.
  int SlotOf(const HighScoreEntry* entry) const;
  // Makes the table what the file's rows (disk) become when the rows this
  // table added since it last read or wrote the file enter them one by one.
  void MergeSavedRows(const std::vector<HighScoreEntry>& disk);
  // The rows of the slots that are not in m_loaded, in slot order, and where
  // among them the current entry stands (-1: not listed).
  std::vector<HighScoreEntry> NewRows(int* current = nullptr) const;
  // WithdrawCurrentEntry without the window.
  void UnlistCurrent();
  // Enters an entry of the store as a newcomer if it qualifies.
  void EnterRow(HighScoreEntry* e);
  // A save that did not work: what to tell, unless told already.
  // linkedTo: the file a link named "score.dat" leads to, which is no score file.
  void SaveFailed(const char* path, int err, bool unreadable, const char* linkedTo = nullptr);
  // The rows of the slots, in slot order.
  std::vector<HighScoreEntry> Rows() const;

  // The rows of the score file m_loadedFrom as this table last read or wrote
  // it (none when it was not there); a save to another file merges nothing.
  std::vector<HighScoreEntry> m_loaded;
  std::string m_loadedFrom;
  // Rows a score file could not take when the table went to another
  // directory, by file; they come back when that directory is loaded again.
  std::map<std::string, std::vector<HighScoreEntry>> m_unsaved;
  // The last failure told to the player (file and errno; unreadable files
  // count apart), and the report waiting to be taken.
  std::string m_toldPath;
  int m_toldError = 0;
  std::string m_report;

 private:
  // Every entry: 15 slots, the current entry while it stands in none, and a
  // newcomer on its way into a full table.
  HighScoreEntry m_store[kSlots + 2];
};
