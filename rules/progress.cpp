/*
 * Steps a game between levels: load a level file, deal it, then restart the clock from the time
 * that load copied into m_nLevelTime. When a step finds no file, a message appears and the dealt
 * board and clock stay.
 */
#include <climits>

#include "rules/board.h"
#include "rules/seams.h"

int AddClamped(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

void CBoard::NewGame() {
  FirstLevelFile();  // a missing level 1 deals what the last deal left
  m_nToGo = Deal();
  m_nTime = m_nLevelTime;
  m_nTimeGiven = m_nLevelTime;
  m_nTimeUsed = 0;
  m_nIdle = 0;
}

int CBoard::NextLevel() {
  if (NextLevelFile() == -1) {
    GameMessageBox("There Is No Next Level.");
    return 0;
  }
  m_nToGo = Deal();
  // Must precede the reset of m_nTimeGiven: after levels of 100 and 80, MatchTime gives 100 + 80.
  m_nTimeUsed = AddClamped(m_nTimeUsed, m_nTimeGiven);
  m_nTime = m_nLevelTime;
  m_nTimeGiven = m_nLevelTime;
  m_nIdle = 0;
  return 0;
}

int CBoard::PrevLevel() {
  if (PrevLevelFile() == -1) {
    GameMessageBox("There Is No Previous Level.");
    return 0;
  }
  m_nToGo = Deal();
  m_nTime = m_nLevelTime;
  return 0;
}

void CBoard::DealCurrentLevel() { m_nToGo = Deal(); }

void CBoard::CompleteLevel() {
  // Banking comes first, since NextLevel overwrites the time left.
  BankClearedLevel();
  NextLevel();
}

void CBoard::BankClearedLevel() {
  m_nScore = AddClamped(m_nScore, m_nTime);
  // Zeroed so that banking again adds no points.
  m_nTime = 0;
  m_nLevelCount = AddClamped(m_nLevelCount, 1);
}

int CBoard::TickClock() {
  if (m_nTime <= 0) return 0;
  m_nTime -= 1;
  m_nIdle += 1;
  return 1;
}

int CBoard::MatchTime() const { return AddClamped(m_nTimeUsed, m_nTimeGiven); }
