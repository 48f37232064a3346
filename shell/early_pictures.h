// The two picture files, read on a thread of their own while the window system
// starts, so that the main window need not wait for them before it shows.
#pragma once
#include <thread>

class CBoard;

class CEarlyPictures {
 public:
  CEarlyPictures() = default;
  CEarlyPictures(const CEarlyPictures&) = delete;
  CEarlyPictures& operator=(const CEarlyPictures&) = delete;
  ~CEarlyPictures();  // waits for a read still going

  // Starts the board's LoadBitmaps; nothing is said on the console from it.
  // The board's pictures are the read's until Take.
  void Start(CBoard& board);
  // Waits for the read. True when it gave the board every picture and the
  // mask, as LoadBitmaps would give them now; false when none was started or
  // a picture is missing (LoadBitmaps is then to run again, and say so).
  bool Take();

 private:
  std::thread m_thread;
  bool m_bWhole = false;
};
