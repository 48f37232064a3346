// What a player may ask of a dealt board besides clicks: whether any pair can
// still be joined, a redeal of the stones left, and taking back the last match.
#pragma once
#include <ctime>

#include "rules/board.h"

// A pair of top stones that the game's own search joins now, with the line it
// would draw (the path record as a match would leave it).
struct CJoinablePair {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  int pathLen = 0;
  CPoint path[CBoard::kPathCap];
};

// Looks for two top stones of one kind that CanConnect joins now. The board is
// left as it was: layers, path record and the trace list the player sees.
bool FindJoinablePair(CBoard& board, CJoinablePair* out = nullptr);

// Deals the kinds of all stones left (on every layer, covered ones too) anew
// over the same cells and layers, walls untouched, until some pair can be
// joined, at most `tries` deals. False when no deal of them has a pair (the
// last deal then stays). The selection and the path are cleared.
bool ReshuffleStones(CBoard& board, int tries = 200);

// Takes back the last match: a picture of the board before each play click,
// kept when the click made a match.
class CMatchUndo {
 public:
  // Before a click that may match.
  void Before(const CBoard& board);
  // After it: keeps the picture when the click made a match.
  void After(const CBoard& board);
  // Only while the board is as the match left it: any other change (a level,
  // the editor, a reshuffle) ends what can be taken back.
  bool CanUndo(const CBoard& board) const;
  // The stones of the match back where they were, its points off the score,
  // the stones to go and the pair count as before; the clock is not touched.
  bool Undo(CBoard& board);
  void Forget() { m_bHave = false; }

 private:
  struct Picture {
    unsigned char layers[3][geo::kCols * geo::kRows];
    int toGo, score, best, pairs;
    std::time_t lastMatch;
  };
  Picture m_pending{}, m_saved{};
  unsigned char m_after[3][geo::kCols * geo::kRows]{};
  bool m_bHave = false;
};
