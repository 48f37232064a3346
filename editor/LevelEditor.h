// The level editor's commands as the main window offers them: edit mode on the
// board, stepping through the level set, clearing, saving and loading level
// files, undo and redo of painting, and the question before a changed layout
// is left. The main window derives from it and hands it its board and flags.
#pragma once
#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "rules/level.h"

class CBoard;

class CLevelEditor {
 public:
  void OnEditMode();
  void OnNextLevel();
  void OnPrevLevel();
  void OnClearLevel();
  void OnSaveLevel();
  void OnSaveLevelAs();
  void OnLoadLevel();
  void OnUndo();
  void OnRedo();

  // Asks whether to save a layout that differs from what was last loaded,
  // dealt or saved: true when the caller may go on (saved, discarded, or
  // nothing to lose), false when the designer stays.
  bool MayLeaveLayout();
  // Whether the board in edit mode differs from what was last loaded, dealt or saved.
  bool IsLayoutChanged() const;

  // The board click, with each press in edit mode that changes the board an undo step.
  int ClickBoard(int x, int y);
  // The editor's keys and commands; true when taken.
  bool OnEditorKeyDown(UINT nChar);
  void OnEditorKeyUp(UINT nChar);
  void ReleaseEditorKeys() { m_bCtrlDown = 0; }
  bool OnEditorCommand(UINT nID);
  // Another level set was dealt from its level 1: in edit mode that is the layout now.
  void OnLevelSetChanged();
  // Enables the editor's own items of the Level Editor submenu.
  void EnableEditorItems(CMenu& submenu) const;

  // Edit mode's strip and the pointer's hint, drawn over the window's picture.
  void DrawEditorOverlay(CDC* dc) const;
  // The same straight onto the window, after a change drawn without a repaint.
  void ShowEditorOverlay();
  void OnEditorMouseMove(CPoint point);

  struct CLayerFigures {
    int nSlots = 0, nWalls = 0;
    bool wallOverSlot = false;  // a wall on this layer over a stone of a lower one
    int nKinds = 0;             // the kinds the deal makes at the layer's difficulty
    bool offList = false;       // a difficulty other than 0 to 3, dealt as Easy
    // What the checker warns of for this layer.
    bool Warns() const;
  };
  CLayerFigures LayerFigures(int layer) const;
  // The first numbered level that the current file's folder lacks before the
  // current file's number: the game never gets past it. 0: none, or the file
  // is not named by a number.
  int MissingLevelBefore() const;
  // The cell whose hint shows; x < 0: none.
  CPoint m_ptHover{-1, -1};

  // Deals the layout and plays it with the clock running; the editor comes
  // back as it was when the play ends.
  void OnTestPlay();
  bool IsTestPlaying() const { return m_pTestPlay != nullptr; }
  // The clock ran out: ends a test-play (true) instead of the game.
  bool OnTestPlayTimeUp();

  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }

  // Full path of the current level file, the target of Save Level; empty: none.
  char m_szLevelPath[256];

 protected:
  // The references may name members the window has yet to construct.
  CLevelEditor(CBoard& board, CWnd& wnd, int& bRebuild, int& bAttract, int& bPlaying);
  ~CLevelEditor();
  CLevelEditor(const CLevelEditor&) = delete;
  CLevelEditor& operator=(const CLevelEditor&) = delete;
  // A test-play began or ended: what the window kept of the game before is stale.
  virtual void OnTestPlaySwitched() {}
  // The game left for the editor is over, without a game over.
  virtual void OnGameLeftForEditor() {}

 private:
  // What a level file keeps of the board: template codes, time, difficulties.
  struct CLayout {
    std::array<unsigned char, 3 * 96> cells{};
    std::array<int, 3> difficulty{};
    int time = 0;
    bool operator==(const CLayout&) const = default;
  };
  using Cells = std::array<unsigned char, 3 * 96>;

  void RepaintWholeBoard();
  // The current level file; refused whole, with a message, when it does not fit.
  int SetLevelPath(const char* path);
  void StepLevel(bool next);
  int RunLevelProperties();
  // Save Level As... up to the strip shown again.
  void SaveLevelAsChosen();
  // The folder the file choosers open in.
  std::string ChooserFolder() const;
  // 1 when written; a save that fails is reported with the file's name.
  int SaveLevelTo(const char* path);
  CLayout CurrentLayout() const;
  Cells CurrentCells() const;
  void RestoreCells(const Cells& cells);
  // Undo or redo: the board goes back to from's last step, and now is to's.
  void StepHistory(std::vector<Cells>& from, std::vector<Cells>& to);
  // What the board now shows is the layout a save would keep; undo starts
  // here too when forget is set.
  void MarkLayoutKept(bool forget);
  // A file just dealt into the editor: the slots its deal left empty go on
  // the board as painted ones, and the whole layout is the one kept.
  void TakeDealtLayout();
  void DrawEditorStrip(CDC* dc) const;
  void DrawPointerHint(CDC* dc) const;
  // Takes the hint off the window.
  void ForgetPointerHint();
  // Draws the hint again after Shift or S changed what a press would do.
  void RefreshPointerHint();

  enum class TestPlayEnd { Left, Cleared, TimeUp };
  // Brings the editor back from a test-play and says how it ended; false
  // when none runs.
  bool EndTestPlay(TestPlayEnd how);
  // What a test-play puts aside: the layout, its level record and the game.
  struct CTestPlay {
    Cells cells;
    CLevel level;
    std::array<int, 16> fields;  // as GameFields lists them
    std::time_t lastMatch;
  };
  // The board's and the window's fields a test-play borrows.
  std::array<int*, 16> GameFields();
  std::unique_ptr<CTestPlay> m_pTestPlay;

  CBoard& m_rBoard;
  CWnd& m_rWnd;
  int& m_rbRebuild;
  int& m_rbAttract;
  int& m_rbPlaying;
  CLayout m_kept;
  std::vector<Cells> m_undo, m_redo;
  int m_bCtrlDown = 0;
};
