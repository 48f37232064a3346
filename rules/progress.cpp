#include "rules/board.h"
#include "rules/seams.h"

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
  m_nTimeUsed += m_nTimeGiven;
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
