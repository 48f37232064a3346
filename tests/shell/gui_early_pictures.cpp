// The pictures read before the window system starts: the window shows what a
// read at its start would show, and a missing picture is told once, then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_fixture.h"

namespace gui {
namespace {

class EarlyPicturesTest : public TwoStonesTest {
 protected:
  // The main window, its pictures read ahead (as the program does) or not.
  void Make(bool early) {
    m_dlg = std::make_unique<CProbeMainDlg>();
    if (early) m_dlg->ReadPicturesEarly();
  }
  // Its start, as the program's: it takes what was read ahead.
  CProbeMainDlg& Show() {
    AfxGetApp()->m_pMainWnd = m_dlg.get();
    EXPECT_TRUE(m_dlg->Create(IDD_TESSIK_DIALOG));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg->GetSafeWidget()));
    m_dlg->KillTimer(kClockTimer);
    Pump();
    return *m_dlg;
  }

  std::vector<std::uint32_t> Window() {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < geo::kWindowH; ++y)
      for (int x = 0; x < geo::kWindowW; ++x) px.push_back(Shown(x, y));
    return px;
  }

  static std::vector<std::uint32_t> Mask(const CBitmap& mask) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < mask.Height(); ++y)
      for (int x = 0; x < mask.Width(); ++x) px.push_back(mask.RawPixel(x, y));
    return px;
  }
};

TEST_F(EarlyPicturesTest, WindowShowsWhatAReadAtItsStartShows) {
  WriteBackground("Back1.bmp");
  Make(false);
  Show();
  const std::vector<std::uint32_t> plain = Window(), plainMask = Mask(m_dlg->m_board.m_bmMask);
  const PixelVector back = m_dlg->m_board.m_bmBack.Pixels(), sheet = m_dlg->m_board.m_bmStones.Pixels();
  ASSERT_FALSE(sheet.empty());

  Make(true);
  Show();
  EXPECT_TRUE(Window() == plain);
  EXPECT_TRUE(Mask(m_dlg->m_board.m_bmMask) == plainMask);
  EXPECT_TRUE(m_dlg->m_board.m_bmBack.Pixels() == back);
  EXPECT_TRUE(m_dlg->m_board.m_bmStones.Pixels() == sheet);
}

TEST_F(EarlyPicturesTest, MissingPictureIsToldOnceAtTheStart) {
  fs::remove("Back1.bmp");
  for (bool early : {false, true}) {
    SCOPED_TRACE(early ? "read early" : "read at the start");
    testing::internal::CaptureStderr();
    Make(early);
    // The read ahead says nothing, however long it has had.
    QTest::qWait(50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    Show();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("\"Back1.bmp\""), std::string::npos) << told;
    EXPECT_EQ(told.find("\"Back1.bmp\""), told.rfind("\"Back1.bmp\"")) << told;
    EXPECT_TRUE(m_dlg->m_board.m_bmBack.IsEmpty());
    EXPECT_FALSE(m_dlg->m_board.m_bmStones.IsEmpty());
  }
}

}  // namespace
}  // namespace gui
