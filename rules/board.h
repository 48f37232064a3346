// The board: three stacked layers of stones on 16 x 6 cells, the blocking map,
// the path record, the selection, the level and its counters, and the render cache.
#pragma once
#include <array>
#include <ctime>
#include <memory>

#include "platform/raster/raster.h"
#include "rules/geometry.h"
#include "rules/level.h"

// a + b held at the int range: numbers from a level file may be anything.
int AddClamped(int a, int b);

class CBoard {
 public:
  CBoard();
  ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  static constexpr int kCols = geo::kCols;
  static constexpr int kRows = geo::kRows;
  static constexpr int kPathCap = 100;
  static constexpr unsigned kOffBoard = 0xFFFFFFFFu;

  // Cells (rules/board.cpp)
  unsigned GetCell(int x, int y, int map) const;
  void SetCell(int x, int y, int map, int value);
  int TopLayer(int x, int y) const;
  void RemoveTop(int x, int y);
  void ClearLayers();
  void PushPath(int x, int y);
  void MarkPath();
  void RewindPath();
  void ForgetMark();
  void ClearPath();
  // No selected stone and no marker.
  void ClearSelection();

  // Level set (rules/levels.cpp)
  void SetLevelDir(const char* dir);
  void CopyLevelProps();
  void StoreLevelProps();
  int NextLevelFile();
  int PrevLevelFile();
  int FirstLevelFile();
  int LoadLevelFile(const char* path);
  // One line on the console for a level file read r = -1 of that says the install is broken.
  void ReportLevelFile(int r, int err) const;
  int SaveLevelFile(const char* path);

  // Deal (rules/deal.cpp)
  int Deal();
  int CountStones(const unsigned char* map) const;
  void SplitStones(int difficulty, int n, int& pairs, int& quads) const;
  int DealLayer(int n, unsigned char* layer, unsigned char* tmpl, int difficulty);
  // A random index whose template code is 1; -1 when the layer has none left.
  int PickSlot(const unsigned char* tmpl);

  // Connection search (rules/search.cpp)
  int CanConnect(int x1, int y1, int x2, int y2);
  void BuildBlockMap(int x1, int y1, int x2, int y2);
  // One attempt from (sx, sy) toward m_ptB: along the row to B's column, then
  // along that column; or along the column to B's row, then along that row.
  int TryRowThenColumn(int sx, int sy);
  int TryColumnThenRow(int sx, int sy);
  int TryTwoLegs(int sx, int sy, bool rowFirst);
  void RemoveEndpoints();

  // Click and edit painting (rules/click.cpp)
  int ClickCell(int px, int py);

  // Counters and level changes (rules/progress.cpp)
  void NewGame();
  int NextLevel();
  int PrevLevel();
  void DealCurrentLevel();
  // The game flow's own steps, shared by the main window and the headless players.
  // The level-complete step: the seconds left go to the score, then the next level.
  void CompleteLevel();
  // Its first half: the seconds left to the score, the clock to 0, the level counted.
  void BankClearedLevel();
  // One second of a running game: 0 when the time was already up, else 1.
  int TickClock();
  // The seconds given to every level the game started by NewGame and NextLevel.
  int MatchTime() const;

  // Drawing (render/)
  int LoadBitmaps();
  void DrawTransparent(CDC* dc, int x, int y, int w, int h, int sx, int sy);
  void RebuildBackBuffer(CDC* dc);
  void DrawLayers(CDC* dc);
  void SpriteOrigin(int code, int bx, int by, int layer, int& sx, int& sy) const;
  void DrawSprite(CDC* dc, CBitmap* src, CPalette* pal, int x, int y, int w, int h, int sx,
                  int sy);
  void DrawWholeBitmap(CDC* dc, CBitmap* src, CPalette* pal, int x, int y);
  // The marks of the path, drawn into the back buffer (dc, the window's
  // context, serves only as the reference). The back buffer then shows more
  // than the board, so the next redraw of it draws it whole.
  void DrawPathMarks(CDC* dc);
  // The same into dc, the window's copy of the back buffer: the window's
  // paint keeps them out of the back buffer, so a line goes without drawing
  // the cells under it again.
  void DrawPathMarksOver(CDC* dc);
  void DrawStrip(CDC* dc, int phase);
  void DrawNumber(CDC* dc, int x, int y, int value, int digits);
  // The same over the picture of DrawNumber with shownBefore: only the places
  // whose digit picture differs are drawn.
  void DrawNumberOver(CDC* dc, int x, int y, int value, int digits, int shownBefore);
  // Both: every place, or (before given) the places whose picture differs from before's.
  void DrawDigits(CDC* dc, int x, int y, int value, int digits, const int* before);
  // Rectangles where window, a picture of the whole window, differs from what
  // composing it afresh would show now: the cells the back buffer must draw
  // again (only its place where only the selection marker moves), and the
  // places of the path marks that come or go over its copy of the back
  // buffer. At most cap of them, or -1 when the whole window has to be drawn
  // again. With parts, what each of them needs (see CChangedParts).
  struct CChangedParts {
    int backRects;  // the first ones: the back buffer draws them again
    // The last ones: a path mark comes where the window shows the back buffer
    // alone, at the places set here; only the mark needs drawing.
    int marksOverRects;
    bool marksOver[kRows + 2][kCols + 2];
  };
  int ChangedRects(CRect* out, int cap, const CBitmap* window, CChangedParts* parts = nullptr) const;
  // Brings the back buffer up to date as RebuildBackBuffer would, drawing only
  // the cells that changed.
  void UpdateBackBuffer(CDC* dc);
  // The same where ChangedRects named what changed: its first backRects rectangles.
  void RedrawBackBuffer(CDC* dc, const CRect* rects, int n);

  // Fields, in their documented order.
  int m_nPathLen;
  CPoint m_path[kPathCap];
  int m_bEditMode;
  unsigned char m_pLayer[3][kCols * kRows];
  char m_szLevelDir[280];
  int m_nDifficulty[3];
  int m_nLevelTime;
  int m_nLevel;
  int m_nPathMark;
  unsigned char m_pBlock[kCols * kRows];
  int m_nCells;
  CPoint m_ptA;
  CPoint m_ptB;
  CLevel m_level;
  std::unique_ptr<COffscreenDC> m_pBackBuffer;
  int m_bShiftDown;
  int m_bWallKey;
  int m_nToGo;
  int m_nTime;
  int m_nScore;
  int m_nBest;
  int m_nLevelCount;
  int m_nIdle;
  int m_nTimeUsed;
  int m_nTimeGiven;
  int m_nPairs;
  // Render cache (render/ fills and draws it; the rules never touch it).
  CBitmap m_bmBack, m_bmStones, m_bmMask;
  CPalette m_palBack, m_palStones;
  CPoint m_ptMark;
  CPoint m_ptSel;
  int m_nSelKind;
  std::time_t m_tLastMatch;

  // The board as the back buffer shows it: the layers and the marker it was
  // last drawn whole from; and the path marks one window picture shows over its
  // copy of the back buffer (they may sit one cell around the board). render/
  // keeps it, so that a redraw can be limited to the cells that changed and a
  // line can come and go without drawing the cells under it.
  class CShownBoard {
   public:
    // Nothing known: the next redraw draws all of it.
    void Forget() { m_known = false; }
    // The back buffer was just drawn whole from board.
    void DrawnWhole(const CBoard& board);
    // Sets the cells, in a grid with a ring of cells around the board, where
    // the back buffer differs from what board draws now: in cells those whose
    // stones differ, in marker those where only the selection marker comes or
    // goes. False when that is not known (all of it must be drawn).
    bool Differences(const CBoard& board, bool (&cells)[kRows + 2][kCols + 2],
                     bool (&marker)[kRows + 2][kCols + 2]) const;
    // Sets the cells of that grid whose mark place in the picture `window`
    // (a CBitmap::Serial) shows other marks than board's path draws; false
    // when that is not known.
    bool MarkDifferences(const CBoard& board, std::uint64_t window, bool (&dirty)[kRows + 2][kCols + 2]) const;
    // What shows at mark places of the picture `window` from now on: another
    // picture than before knows nothing yet.
    enum class Mark : unsigned char { None, Shown, Unknown };
    void MarksInto(std::uint64_t window);
    void SetMark(int ringCol, int ringRow, Mark m) { m_marks[ringRow][ringCol] = m; }
    Mark GetMark(int ringCol, int ringRow) const { return m_marks[ringRow][ringCol]; }
    // A mark went where no cell of the grid stands for it.
    void StrayMarks(bool stray) { m_stray = stray; }
    bool HasStrayMarks() const { return m_stray; }

   private:
    bool m_known = false;
    unsigned char m_cells[3][kRows][kCols] = {};
    CPoint m_mark{-1, -1};
    std::uint64_t m_window = 0;  // the picture m_marks tells of; 0 for none
    bool m_stray = false;
    Mark m_marks[kRows + 2][kCols + 2] = {};
  };
  CShownBoard m_shown;
  // The counters one window picture shows, in the order of render's
  // CounterValues, as far as known: a counter drawn over its known picture
  // draws only the places that change.
  class CShownCounters {
   public:
    // Nothing known (the strip took their place).
    void Forget() { m_known.fill(false); }
    // From now on of the picture of surface: another one, or a new picture
    // where it was, knows nothing.
    void Into(const CBitmap* surface);
    // What counter i shows, or null when that is not known.
    const int* Known(std::size_t i) const { return m_known[i] ? &m_value[i] : nullptr; }
    // Counter i was drawn with value: whole, or held to part of it.
    void Drawn(std::size_t i, int value, bool whole) {
      m_value[i] = value;
      m_known[i] = whole;
    }

   private:
    std::uint64_t m_picture = 0;  // CBitmap::Serial of the picture; 0 for none
    std::array<int, 4> m_value{};
    std::array<bool, 4> m_known{};
  };
  CShownCounters m_shownCounters;
  // Lends the sheet, the mask and the background to block transfers, so that
  // drawing a stone needs no context of its own.
  CDC m_dcSource;
  CDC* Lend(CBitmap* bm);
  // The mask's own context, as a sprite's two sources are lent at once.
  CDC m_dcMask;
};
