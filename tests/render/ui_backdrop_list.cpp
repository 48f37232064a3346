// The list over a tiled picture, compared by pixel on offscreen grabs of the real widget.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/ui/BackdropListCtrl.h"
#include "res/images.h"
#include "tests/common/bmp.h"
#include "tests/common/list_picture.h"

namespace {

// A tile whose every pixel differs, so a pixel tells its place in the tile.
// The height is prime, so that the header's height shifts the grid visibly.
constexpr int kTileW = 7, kTileH = 11;
constexpr UINT kTestTile = 7001;
constexpr UINT kNoSuchTile = 7999;

COLORREF TileColor(int x, int y) { return RGB(10 + 20 * x, 10 + 20 * y, 77); }

std::vector<std::uint8_t> TileBmp() {
  return dibtest::MakeBmpFile(dibtest::MakeDib({.width = kTileW, .height = kTileH, .bits = 24}, [](int x, int y) {
    const COLORREF c = TileColor(x, y);
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }));
}

void RegisterTestTile() {
  static const std::vector<std::uint8_t> tile = TileBmp();
  AfxRegisterImage(kTestTile, tile.data(), tile.size());
}

int Mod(int a, int m) { return ((a % m) + m) % m; }

// Text is antialiased: its cores come close to the text colour, not onto it.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 64 && std::abs(GetGValue(a) - GetGValue(b)) < 64 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 64;
}

// The high-score window's template: list 1026, owner-drawn, selection always shown.
class CListHost : public CDialog {
 public:
  CListHost() : CDialog(IDD_HIGHSCORE) {}
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SCORELIST, m_list);
  }
  CBackdropListCtrl m_list;
};

class BackdropListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTestTile(); }

  void SetUp() override { Open(kTestTile); }
  void TearDown() override { host.DestroyWindow(); }

  void Open(UINT tile) {
    m_nSetBackdrop = host.m_list.SetBackdrop(tile);
    ASSERT_TRUE(host.Create(IDD_HIGHSCORE));
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.GetSafeWidget()));
    list().InsertColumn(0, "", LVCFMT_LEFT, 40);
    list().InsertColumn(1, "Score", LVCFMT_RIGHT, 60);
    list().InsertColumn(2, "Player", LVCFMT_LEFT, 80);
  }

  CBackdropListCtrl& list() { return host.m_list; }
  QTreeWidget* tree() { return qobject_cast<QTreeWidget*>(list().GetSafeWidget()); }

  void AddRows(const std::vector<std::vector<const char*>>& rows) {
    for (const auto& r : rows) {
      const int i = list().InsertItem(list().GetItemCount(), r[0], 0);
      for (std::size_t c = 1; c < r.size(); ++c) list().SetItemText(i, int(c), r[c]);
    }
  }

  int HeaderHeight() {
    CRect h;
    list().GetHeaderCtrl()->GetWindowRect(&h);
    return h.Height();
  }
  CRect Client() {
    CRect r;
    list().GetClientRect(&r);
    return r;
  }
  CRect Item(int i, int code = LVIR_BOUNDS) {
    CRect r;
    EXPECT_TRUE(list().GetItemRect(i, &r, code));
    return r;
  }

  // The real widget as it shows, read in client pixels.
  struct Shot {
    QImage img;
    QPoint origin;
    COLORREF operator()(int x, int y) const {
      const QColor c = img.pixelColor(origin + QPoint(x, y));
      return RGB(c.red(), c.green(), c.blue());
    }
  };
  Shot Grab() {
    QApplication::processEvents();
    CPoint o{0, 0};
    list().ClientToScreen(&o);
    return Shot{tree()->grab().toImage(), tree()->mapFromGlobal(QPoint(o.x, o.y))};
  }

  // Client pixels of the rectangle where pred fails, at most a few named.
  static std::string Misses(const CRect& r, const std::function<bool(int, int)>& pred) {
    std::string out;
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (!pred(x, y) && n++ < 5) out += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return n ? std::to_string(n) + " pixels, e.g." + out : "";
  }

  void Focus() {
    host.GetSafeWidget()->activateWindow();
    tree()->setFocus();
    QTRY_VERIFY(tree()->hasFocus());
  }

  CListHost host;
  int m_nSetBackdrop = -1;
};

TEST_F(BackdropListTest, EmptyListTilesFromTheClientCorner) {
  ASSERT_EQ(m_nSetBackdrop, 1);
  EXPECT_EQ(list().m_cxBackdrop, kTileW);
  EXPECT_EQ(list().m_cyBackdrop, kTileH);
  const Shot s = Grab();
  CRect below = Client();
  below.top = HeaderHeight();
  EXPECT_GT(below.Height(), 3 * kTileH);
  EXPECT_EQ(Misses(below, [&](int x, int y) { return s(x, y) == TileColor(x % kTileW, y % kTileH); }), "");
}

// Below the last row the pattern goes on from row 0's corner, which is the
// header's height below the empty list's grid.
TEST_F(BackdropListTest, RowsAndTheAreaBelowThemTileFromRowZero) {
  AddRows({{""}, {""}, {""}});
  const CRect r0 = Item(0);
  ASSERT_EQ(r0.top, HeaderHeight());
  ASSERT_NE(r0.top % kTileH, 0) << "the two grids would coincide";
  const Shot s = Grab();
  CRect below = Client();
  below.top = r0.top;
  EXPECT_EQ(Misses(below, [&](int x, int y) {
              return s(x, y) == TileColor(Mod(x - r0.left, kTileW), Mod(y - r0.top, kTileH));
            }),
            "");
}

TEST_F(BackdropListTest, RowTilesMoveWithScrolling) {
  for (int i = 0; i < 40; ++i) AddRows({{""}});
  const int rowHeight = Item(0).Height();
  ASSERT_TRUE(list().Scroll(CSize{0, 2 * rowHeight}));
  ASSERT_EQ(list().GetTopIndex(), 2);
  const CRect r0 = Item(0);
  EXPECT_EQ(r0.top, HeaderHeight() - 2 * rowHeight);
  const Shot s = Grab();
  CRect below = Client();
  below.top = HeaderHeight();
  EXPECT_EQ(Misses(below, [&](int x, int y) {
              return s(x, y) == TileColor(Mod(x - r0.left, kTileW), Mod(y - r0.top, kTileH));
            }),
            "");
}

// Mode 2 (the default) with focus: from the label's left edge to the client's
// right edge in the highlight colour, every column in the highlight text colour.
TEST_F(BackdropListTest, HighlightToEdgeReachesTheClientsRightEdge) {
  ASSERT_EQ(list().m_nHighlight, CBackdropListCtrl::HighlightToEdge);
  AddRows({{"", "10", "Ann"}, {"", "1200", "Bob"}, {"", "3", "Cy"}});
  list().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  Focus();
  const Shot s = Grab();
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT), hiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  CRect band = Item(1);
  band.left = Item(1, LVIR_LABEL).left;
  band.right = Client().right;
  EXPECT_GT(band.right, Item(1).right) << "the band is wider than the columns";
  int text = 0;
  EXPECT_EQ(Misses(band, [&](int x, int y) {
              const COLORREF c = s(x, y);
              if (Near(c, hiText)) ++text;
              // Text is antialiased onto the highlight: no tile colour shows through.
              return GetBValue(c) != 77;
            }),
            "");
  EXPECT_GT(text, 10) << "both texts in the highlight text colour";
  EXPECT_EQ(Misses(CRect{band.right - 10, band.top, band.right, band.bottom},
                   [&](int x, int y) { return s(x, y) == hi; }),
            "");
  // The rows around keep their tiles.
  const CRect r0 = Item(0);
  EXPECT_EQ(s(band.right - 1, Item(2).top), TileColor(Mod(band.right - 1 - r0.left, kTileW),
                                                     Mod(Item(2).top - r0.top, kTileH)));
}

// Mode 0: the other columns of a highlighted row keep the window text colour.
TEST_F(BackdropListTest, HighlightLabelWritesTheOtherColumnsInTheWindowTextColour) {
  list().m_nHighlight = CBackdropListCtrl::HighlightLabel;
  AddRows({{"Ada", "1200", "Bob"}});
  list().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  Focus();
  const Shot s = Grab();
  const CRect label = Item(0, LVIR_LABEL), row = Item(0);
  int windowText = 0, highlightText = 0;
  for (int y = row.top; y < row.bottom; ++y)
    for (int x = label.right; x < Client().right; ++x) {
      windowText += Near(s(x, y), GetSysColor(COLOR_WINDOWTEXT));
      highlightText += Near(s(x, y), GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
  EXPECT_GT(windowText, 10);
  EXPECT_EQ(highlightText, 0);
}

// Where each mode's highlight ends (the template shows the selection without focus).
TEST_F(BackdropListTest, EachHighlightModeEndsAtItsEdge) {
  // A small image puts the label right of the row's left edge, where every
  // highlight starts.
  CBitmap picture;
  picture.CreateColor(8, 8);
  CImageList small;
  small.Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 0);
  ASSERT_EQ(small.Add(&picture, RGB(255, 0, 255)), 0);
  list().SetImageList(&small, LVSIL_SMALL);
  AddRows({{"Ada", "1200", "Bob"}});
  list().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetStockFont(DEFAULT_GUI_FONT));
  const int text = GetTextExtent(&dc, "Ada", -1).cx + 2 * GetTextExtent(&dc, " ", 1).cx;
  const CRect label = Item(0, LVIR_LABEL), bounds = Item(0);
  ASSERT_GT(label.left, bounds.left);
  ASSERT_GT(bounds.Height(), 8 + 1);
  const struct {
    int mode;
    int right;
  } cases[] = {{CBackdropListCtrl::HighlightLabel, label.left + text},
               {CBackdropListCtrl::HighlightAllColumns, bounds.right},
               {CBackdropListCtrl::HighlightToEdge, Client().right},
               {7, label.right}};
  for (const auto& c : cases) {
    list().m_nHighlight = c.mode;
    list().Invalidate();
    const Shot s = Grab();
    // The row's last line: below the small image and the text.
    const int y = bounds.bottom - 1;
    int left = -1, right = -1;
    for (int x = 0; x < Client().right; ++x)
      if (s(x, y) == GetSysColor(COLOR_HIGHLIGHT)) {
        if (left < 0) left = x;
        right = x;
      }
    EXPECT_EQ(left, label.left) << "mode " << c.mode;
    EXPECT_EQ(right, c.right - 1) << "mode " << c.mode;
  }
  list().SetImageList(nullptr, LVSIL_SMALL);
}

// Ink: pixels where a row of text changed the tile.
struct Ink {
  int left = 1 << 30, right = -1;
  std::vector<int> xs, ys;
};

TEST_F(BackdropListTest, ColumnTextsKeepTheirMarginsAndEndInAnEllipsis) {
  list().SetColumnWidth(2, 60);
  AddRows({{"", "1200", "Wwwwwwwwwwwwwwwwwwwww"}, {"", "", "Ww"}});
  const Shot s = Grab();
  const CRect r0 = Item(0);
  auto inkIn = [&](int row, int left, int right) {
    Ink ink;
    const CRect r = Item(row);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = left; x < right; ++x)
        if (s(x, y) != TileColor(Mod(x - r0.left, kTileW), Mod(y - r0.top, kTileH))) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.xs.push_back(x);
          ink.ys.push_back(y);
        }
    return ink;
  };
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetStockFont(DEFAULT_GUI_FONT));
  const int margin = 2 * GetTextExtent(&dc, " ", 1).cx;
  const int col1 = 40, col2 = 100, end = 160;

  // Right-aligned: the text ends a margin before the column's right edge.
  const Ink score = inkIn(0, col1, col2);
  ASSERT_GE(score.right, 0);
  EXPECT_LE(score.right, col2 - margin - 1);
  EXPECT_GE(score.right, col2 - margin - 3);

  // Too long: it stops inside its margin with dots on the baseline, not a cut letter.
  const Ink name = inkIn(0, col2, Client().right);
  ASSERT_GE(name.right, 0);
  EXPECT_GE(name.left, col2 + margin);
  EXPECT_LE(name.right, end - margin - 1);
  int top = 1 << 30, bottom = -1;
  for (std::size_t i = 0; i < name.xs.size(); ++i)
    if (name.xs[i] > name.right - 6) {
      top = std::min(top, name.ys[i]);
      bottom = std::max(bottom, name.ys[i]);
    }
  EXPECT_LE(bottom - top + 1, 3) << "the last glyphs are dots";

  // Text that fits is not cut; an empty column draws nothing.
  const Ink fits = inkIn(1, col2, Client().right);
  EXPECT_GT(fits.right - fits.left, 8);
  const int tallest = *std::max_element(fits.ys.begin(), fits.ys.end()) -
                      *std::min_element(fits.ys.begin(), fits.ys.end());
  EXPECT_GT(tallest, 4);
  EXPECT_TRUE(inkIn(1, col1, col2).xs.empty());
}

// The high-score window's list shows its selection always; the focus frame
// only comes with the focus.
TEST_F(BackdropListTest, FocusFrameOnlyWithTheKeyboardFocus) {
  AddRows({{"", "10", "Ann"}, {"", "9", "Bob"}});
  list().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  tree()->clearFocus();
  ASSERT_FALSE(list().HasFocus());
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  CRect edge = Item(1);
  edge.right = Client().right;
  edge.bottom = edge.top + 1;  // the frame's top line; the text stays clear of it
  const Shot unfocused = Grab();
  EXPECT_EQ(Misses(edge, [&](int x, int y) { return unfocused(x, y) == hi; }), "");

  Focus();
  const Shot focused = Grab();
  int dotted = 0;
  for (int x = edge.left; x < edge.right; ++x) dotted += focused(x, edge.top) == (hi ^ 0xFFFFFF);
  EXPECT_NEAR(dotted, edge.Width() / 2, 1) << "every other pixel inverted";
}

// A list that makes its own window: report view, owner-drawn, and the selection
// shown only with the focus.
TEST_F(BackdropListTest, OwnWindowShowsTheSelectionOnlyWithFocus) {
  CBackdropListCtrl own;
  own.SetBackdrop(kTestTile);
  ASSERT_TRUE(own.Create(WS_VISIBLE | WS_BORDER | LVS_SMALLICON | LVS_SHOWSELALWAYS,
                         CRect{0, 0, 200, 150}, &host, 1100));
  const DWORD style = own.GetStyle();
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(style & (LVS_SHOWSELALWAYS | LVS_SMALLICON), 0u);
  EXPECT_EQ(style & (LVS_EDITLABELS | LVS_OWNERDRAWFIXED), LVS_EDITLABELS | LVS_OWNERDRAWFIXED);

  own.InsertColumn(0, "", LVCFMT_LEFT, 40);
  own.InsertColumn(1, "Player", LVCFMT_LEFT, 100);
  for (const char* name : {"Ann", "Bob", "Cy"}) own.SetItemText(own.InsertItem(3, ""), 1, name);
  QWidget* w = own.GetSafeWidget();
  QApplication::processEvents();
  const QImage plain = w->grab().toImage();
  own.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(w->grab().toImage() == plain) << "selected without focus looks unselected";

  own.SetItemState(2, LVIS_DROPHILITED, LVIS_DROPHILITED);
  CRect r;
  own.GetItemRect(2, &r, LVIR_BOUNDS);
  EXPECT_EQ(testcommon::ListPicture(own).At(r.right - 1, r.top + 1), GetSysColor(COLOR_HIGHLIGHT))
      << "a drop target is highlighted anyway";
  own.DestroyWindow();
}

// A list that records what a header notification leaves invalid.
class CRecordingList : public CBackdropListCtrl {
 public:
  BOOL OnNotify(WPARAM w, NMHDR* n, LRESULT* r) override {
    const BOOL handled = CBackdropListCtrl::OnNotify(w, n, r);
    CRect u;
    if (n && n->code == HDN_ITEMCHANGINGW && GetUpdateRect(&u)) invalid.push_back(u);
    cursors.push_back(GetMessagePos());
    return handled;
  }
  std::vector<CRect> invalid;
  std::vector<CPoint> cursors;
};

class CRecordingHost : public CDialog {
 public:
  CRecordingHost() : CDialog(IDD_HIGHSCORE) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_SCORELIST, m_list); }
  CRecordingList m_list;
};

void DragDivider(QHeaderView* h, int x, int to) {
  QWidget* vp = h->viewport();
  const int y = h->height() / 2;
  auto send = [&](QEvent::Type t, int at, Qt::MouseButtons buttons) {
    QMouseEvent e(t, QPointF(at, y), vp->mapToGlobal(QPointF(at, y)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  send(QEvent::MouseMove, x, Qt::NoButton);  // over the divider first, as a hand would
  send(QEvent::MouseButtonPress, x, Qt::LeftButton);
  for (int at = x + 2; at <= to; at += 2) {
    send(QEvent::MouseMove, at, Qt::LeftButton);
    QApplication::processEvents();  // each step painted before the next
  }
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST(BackdropListNotify, DraggingADividerRepaintsRightOfTheCursor) {
  RegisterTestTile();
  for (const bool backdrop : {true, false}) {
    SCOPED_TRACE(backdrop ? "with backdrop" : "plain");
    CRecordingHost host;
    host.m_list.SetBackdrop(backdrop ? kTestTile : kNoSuchTile);
    ASSERT_TRUE(host.Create(IDD_HIGHSCORE));
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.GetSafeWidget()));
    CRecordingList& l = host.m_list;
    l.InsertColumn(0, "", LVCFMT_LEFT, 40);
    l.InsertColumn(1, "Score", LVCFMT_LEFT, 60);
    l.InsertItem(0, "");
    QApplication::processEvents();
    auto* tree = qobject_cast<QTreeWidget*>(l.GetSafeWidget());
    tree->grab();  // painted: nothing is invalid now
    l.invalid.clear();
    l.cursors.clear();

    DragDivider(tree->header(), 99, 119);  // column 1 ends at 100
    EXPECT_EQ(l.GetColumnWidth(1), 80);
    ASSERT_FALSE(l.cursors.empty()) << "the header's changes reach OnNotify";
    CRect client;
    l.GetClientRect(&client);
    if (backdrop) {
      ASSERT_EQ(l.invalid.size(), l.cursors.size());
      for (std::size_t i = 0; i < l.cursors.size(); ++i) {
        CPoint p = l.cursors[i];
        l.ScreenToClient(&p);
        EXPECT_EQ(l.invalid[i], (CRect{p.x, 0, client.right, client.bottom})) << i;
      }
      CPoint last = l.cursors.back();
      l.ScreenToClient(&last);
      EXPECT_EQ(last.x, 119);
    } else {
      EXPECT_TRUE(l.invalid.empty()) << "nothing to repaint without a picture";
    }
    NMHDR other;
    other.code = 12345;
    LRESULT result = 0;
    EXPECT_TRUE(l.OnNotify(0, &other, &result)) << "every notification is handled";
    host.DestroyWindow();
  }
}

// Without its picture the list is a plain owner-drawn one in the window colour.
TEST(BackdropListPlain, WithoutTheBitmapRowsDrawOnTheWindowColour) {
  CListHost host;
  // A tile that cannot be loaded takes the one before away, with its size.
  RegisterTestTile();
  ASSERT_EQ(host.m_list.SetBackdrop(kTestTile), 1);
  ASSERT_EQ(host.m_list.m_cxBackdrop, kTileW);
  EXPECT_EQ(host.m_list.SetBackdrop(kNoSuchTile), 0);
  EXPECT_TRUE(host.m_list.m_bmBackdrop.IsEmpty());
  EXPECT_TRUE(host.m_list.m_palBackdrop.IsEmpty());
  EXPECT_EQ(host.m_list.m_cxBackdrop, 0);
  EXPECT_EQ(host.m_list.m_cyBackdrop, 0);
  ASSERT_TRUE(host.Create(IDD_HIGHSCORE));
  host.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.GetSafeWidget()));
  CBackdropListCtrl& l = host.m_list;
  l.InsertColumn(0, "", LVCFMT_LEFT, 40);
  l.InsertColumn(1, "Player", LVCFMT_LEFT, 100);
  for (const char* name : {"Ann", "Bob"}) l.SetItemText(l.InsertItem(2, ""), 1, name);
  l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // shown always in this template
  QApplication::processEvents();
  const testcommon::ListPicture picture(l);
  auto at = [&](int x, int y) { return picture.At(x, y); };
  CRect r0, r1, client;
  l.GetItemRect(0, &r0, LVIR_BOUNDS);
  l.GetItemRect(1, &r1, LVIR_BOUNDS);
  l.GetClientRect(&client);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(at(client.right - 1, r0.top + 1), window);
  EXPECT_EQ(at(client.right - 1, r1.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(at(5, r1.bottom + 5), window) << "below the rows: the platform's erase";
  EXPECT_EQ(at(client.right - 1, client.bottom - 1), window);
  host.DestroyWindow();
}

TEST(BackdropListPicture, TheListTileAndItsPalette) {
  AfxRegisterImage(IDB_BACKDROP, kBitmap138, kBitmap138Size);
  CBackdropListCtrl l;  // the constructor loads bitmap 138, before any window
  EXPECT_EQ(l.GetSafeWidget(), nullptr);
  ASSERT_FALSE(l.m_bmBackdrop.IsEmpty());
  EXPECT_EQ(l.m_cxBackdrop, 250);
  EXPECT_EQ(l.m_cyBackdrop, 250);
  EXPECT_EQ(l.m_nHighlight, 2);
  // 8-bit with a colour count of 0: all 256 entries of its colour table.
  ASSERT_EQ(l.m_palBackdrop.GetEntryCount(), 256);
  for (int i = 0; i < 256; i += 51) {
    const unsigned char* q = kBitmap138 + 14 + 40 + 4 * i;
    const PALETTEENTRY& e = l.m_palBackdrop.Entries()[std::size_t(i)];
    EXPECT_EQ((std::vector<int>{e.peRed, e.peGreen, e.peBlue, e.peFlags}),
              (std::vector<int>{q[2], q[1], q[0], 0}))
        << i;
  }
  // A true-colour picture has too many colours: the halftone palette.
  RegisterTestTile();
  EXPECT_EQ(l.SetBackdrop(kTestTile), 1);
  CPalette halftone;
  halftone.CreateHalftonePalette(CDC::GetScreenDC());
  EXPECT_EQ(l.m_palBackdrop.GetEntryCount(), 256);
  EXPECT_EQ(l.m_palBackdrop.Entries().back().peRed, halftone.Entries().back().peRed);
}

// True colour: realising the palette changes nothing, so nothing repaints.
TEST_F(BackdropListTest, PaletteMessagesChangeNothingOnATrueColourDisplay) {
  AddRows({{"", "1", "A"}});
  tree()->grab();
  ASSERT_FALSE(list().GetUpdateRect(nullptr));
  EXPECT_EQ(list().OnQueryNewPalette(), 0);
  list().OnPaletteChanged(nullptr);
  list().OnPaletteChanged(&list());
  EXPECT_FALSE(list().GetUpdateRect(nullptr));
}

// State and small images go where their rectangles are, the small one blended
// with the highlight on a highlighted row.
TEST_F(BackdropListTest, StateAndSmallImagesFromTheImageLists) {
  const COLORREF red = RGB(250, 0, 0), green = RGB(0, 250, 0), key = RGB(255, 0, 255);
  CBitmap strip;
  strip.CreateColor(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) strip.SetRawPixel(x, y, x < 8 ? 0xFA0000u : 0x00FA00u);
  strip.SetRawPixel(1, 1, 0xFF00FFu);  // a transparent pixel in picture 0
  CImageList small, state;
  small.Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 0);
  state.Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 0);
  ASSERT_EQ(small.Add(&strip, key), 0);
  ASSERT_EQ(state.Add(&strip, key), 0);
  list().SetImageList(&small, LVSIL_SMALL);
  list().SetImageList(&state, LVSIL_STATE);
  AddRows({{"", "1", "A"}, {"", "2", "B"}});
  list().SetItemState(0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);  // picture 1
  list().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);

  const CRect icon = Item(0, LVIR_ICON), bounds = Item(0);
  EXPECT_EQ(icon.left, bounds.left + 8) << "after the state image";
  EXPECT_EQ(Item(0, LVIR_LABEL).left, icon.left + 8);
  const Shot s = Grab();
  EXPECT_EQ(s(bounds.left + 3, bounds.top + 3), green) << "state image 1";
  EXPECT_EQ(s(icon.left + 3, icon.top + 3), red) << "small image 0";
  const CRect r0 = Item(0);
  EXPECT_EQ(s(icon.left + 1, icon.top + 1),
            TileColor(Mod(icon.left + 1 - r0.left, kTileW), Mod(icon.top + 1 - r0.top, kTileH)))
      << "its transparent pixel";
  const CRect icon1 = Item(1, LVIR_ICON);
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF blended = s(icon1.left + 3, icon1.top + 3);
  EXPECT_NEAR(GetRValue(blended), (250 + GetRValue(hi)) / 2, 1);
  EXPECT_NEAR(GetBValue(blended), GetBValue(hi) / 2, 1);
  const CRect r1 = Item(1);
  EXPECT_EQ(s(r1.left + 3, r1.top + 3),
            TileColor(Mod(r1.left + 3 - r0.left, kTileW), Mod(r1.top + 3 - r0.top, kTileH)))
      << "no state image on row 1, and the highlight starts at the label";
  list().SetImageList(nullptr, LVSIL_SMALL);
  list().SetImageList(nullptr, LVSIL_STATE);
}

}  // namespace

// The first column's text starts half a margin into its label and ends,
// dots and all, a whole margin before the label's end; a centred column
// centres its text.
TEST_F(BackdropListTest, FirstColumnMarginsAndACentredColumn) {
  list().InsertColumn(3, "Mid", LVCFMT_CENTER, 60);
  AddRows({{"Wwwwwwwwwwwwww", "", "", "W"}, {"Ww", "", "", ""}});
  const Shot s = Grab();
  const CRect r0 = Item(0);
  auto inkIn = [&](int row, int left, int right) {
    int lo = 1 << 30, hi = -1;
    const CRect r = Item(row);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = left; x < right; ++x)
        if (s(x, y) != TileColor(Mod(x - r0.left, kTileW), Mod(y - r0.top, kTileH))) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return std::pair{lo, hi};
  };
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetStockFont(DEFAULT_GUI_FONT));
  const int margin = 2 * GetTextExtent(&dc, " ", 1).cx;
  ASSERT_GT(margin, 2);

  const CRect label = Item(0, LVIR_LABEL);
  const auto [shortLeft, shortRight] = inkIn(1, 0, 40);
  ASSERT_GE(shortRight, 0);
  EXPECT_GE(shortLeft, label.left + margin / 2);
  EXPECT_LE(shortLeft, label.left + margin / 2 + 2);
  const auto [longLeft, longRight] = inkIn(0, 0, 40);
  ASSERT_GE(longRight, 0);
  EXPECT_LE(longRight, label.right - margin - 1);

  // Column 3 runs from 180 to 240.
  const auto [midLeft, midRight] = inkIn(0, 180, 240);
  ASSERT_GE(midRight, 0);
  EXPECT_NEAR((midLeft + midRight + 1) / 2, 210, 2);
}
