// The level editor's commands as the main window offers them: edit mode on the
// board, stepping through the level set, clearing, saving and loading level
// files. The main window derives from it and hands it its board and flags.
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"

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

  // Full path of the current level file, the target of Save Level; empty: none.
  char m_szLevelPath[256];

 protected:
  // The references may name members the window has yet to construct.
  CLevelEditor(CBoard& board, CWnd& wnd, int& bRebuild, int& bAttract);
  ~CLevelEditor() = default;
  CLevelEditor(const CLevelEditor&) = delete;
  CLevelEditor& operator=(const CLevelEditor&) = delete;

 private:
  void RepaintWholeBoard();
  // The current level file; refused whole, with a message, when it does not fit.
  int SetLevelPath(const char* path);
  void StepLevel(bool next);
  int RunLevelProperties();
  // A save that fails is reported with the file's name.
  void SaveLevelTo(const char* path);

  CBoard& m_rBoard;
  CWnd& m_rWnd;
  int& m_rbRebuild;
  int& m_rbAttract;
};
