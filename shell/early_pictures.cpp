/*
 * Runs the board's LoadBitmaps on a worker thread; joining it makes m_bWhole readable without a
 * lock.
 */
#include "shell/early_pictures.h"

#include "platform/base/files.h"
#include "rules/board.h"

CEarlyPictures::~CEarlyPictures() {
  if (m_thread.joinable()) m_thread.join();
}

void CEarlyPictures::Start(CBoard& board) {
  // Assigning over a thread that is still joinable would terminate the program.
  if (m_thread.joinable()) return;
  m_bWhole = false;
  m_thread = std::thread([this, &board] {
    const CHeldGameFileReports held;
    board.LoadBitmaps();
    m_bWhole = !board.m_bmBack.IsEmpty() && !board.m_bmStones.IsEmpty() && !board.m_bmMask.IsEmpty();
  });
}

bool CEarlyPictures::Take() {
  if (!m_thread.joinable()) return false;
  m_thread.join();
  return m_bWhole;
}
