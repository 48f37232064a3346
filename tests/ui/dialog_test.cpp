// Dialogs from the templates: sizes, styles, controls, binding; the menu.
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"
#include "res/resource.h"

namespace {

// Builds dialogs, list controls and a menu from the resource templates and checks them both
// through the Windows-style calls and on the Qt widgets beneath. A dialog counts as having a
// window from Create on, but a hidden one gets its widgets at the first use that needs them, such
// as ShowWindow or GetSafeWidget; OnInitDialog runs and member controls are bound at that time.
// Tests that need real widgets therefore force the build first, while lines given to a trace list
// before it have to wait in order and reach the widget later.
TEST(DialogUnits, FixedBaseUnitsSixByThirteen) {
  // du is in dialog units and px in pixels: x * 6 / 4 and y * 13 / 8, with the fraction dropped. A
  // bottom of 145 gives 1885 / 8 = 235.6, so 235 and not a rounded 236.
  struct Case {
    CRect du, px;
  } cases[] = {
      {{0, 0, 130, 145}, {0, 0, 195, 235}},
      {{0, 0, 320, 201}, {0, 0, 480, 326}},
      {{17, 94, 114, 108}, {25, 152, 171, 175}},  // corners map, not sizes
  };
  for (const Case& c : cases) {
    // MapDialogRect writes the result over its argument, so it is given a copy.
    CRect r = c.du;
    CDialog::MapDialogRect(&r);
    EXPECT_EQ(r.left, c.px.left);
    EXPECT_EQ(r.top, c.px.top);
    EXPECT_EQ(r.right, c.px.right);
    EXPECT_EQ(r.bottom, c.px.bottom);
  }
}

TEST(DialogTemplates, WindowsGetCaptionSizeAndStyle) {
  // Sizes are those of the client area in pixels, after the unit conversion: 480 x 326 is what 320
  // x 201 dialog units come to. The three flags are the visible state right after Create and the
  // kind of window frame.
  struct Case {
    UINT id;
    const char* caption;
    int w, h;
    bool visible, frameless, tool;
  } cases[] = {
      {IDD_ABOUTBOX, "About Tessik", 352, 102, false, false, false},
      {IDD_TESSIK_DIALOG, "", 480, 326, true, true, false},
      {IDD_DEBUG, "Debug", 255, 240, false, false, false},
      {IDD_LEVELPROPERTY, "Level Property", 648, 315, false, false, false},
      {IDD_HIGHSCORE, "High Score", 277, 321, false, false, true},
      {IDD_GAMEOVER, "Game Over", 195, 235, false, false, false},
  };
  for (const Case& c : cases) {
    CDialog dlg(c.id);
    // A failed Create ends the test here, since the checks below need a window; the id in the
    // message tells which row it was.
    ASSERT_TRUE(dlg.Create(c.id)) << c.id;
    QWidget* w = dlg.GetSafeWidget();
    EXPECT_EQ(dlg.GetWindowText(), c.caption) << c.id;
    CRect r;
    dlg.GetClientRect(&r);
    EXPECT_EQ(r.Width(), c.w) << c.id;
    EXPECT_EQ(r.Height(), c.h) << c.id;
    EXPECT_EQ(bool(dlg.IsWindowVisible()), c.visible) << c.id;
    EXPECT_EQ(w->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << c.id;
    // Qt's window types share bits (Qt::Tool contains those of Qt::Dialog), so the type field is
    // masked out and compared whole instead of testing single bits.
    EXPECT_EQ((w->windowFlags() & Qt::WindowType_Mask) == Qt::Tool, c.tool) << c.id;
    // A system menu goes with a frame: the one frameless row must have none, and the framed rows
    // must have one.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE) != nullptr, !c.frameless) << c.id;
  }
}

TEST(DialogTemplates, GameOverControlsById) {
  CDialog dlg(IDD_GAMEOVER);
  ASSERT_TRUE(dlg.Create(IDD_GAMEOVER));
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {{IDOK, "OK"},
               {IDC_MATCHTIME, "Time"},
               {IDC_PAIRSFOUND, "Pairs"},
               {IDC_SCORE, "Score"},
               {IDC_PLAYERNAME, ""}};
  for (const Case& c : cases) {
    CWnd* ctl = dlg.GetDlgItem(c.id);
    // An assertion rather than an expectation, because the next line dereferences the control.
    ASSERT_NE(ctl, nullptr) << c.id;
    EXPECT_EQ(ctl->GetWindowText(), c.text) << c.id;
  }
  // An id that the template does not have gives null, not an empty control.
  EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
  // The name field at 17,94 97 x 14 dialog units.
  QWidget* edit = dlg.GetDlgItem(IDC_PLAYERNAME)->GetSafeWidget();
  // Corners are converted and the size follows from them: right 114 gives 171 and left 17 gives
  // 25, so the width is 146. Converting the width 97 by itself would give 145, and the height 14
  // would give 22 instead of 23.
  EXPECT_EQ(edit->geometry(), QRect(25, 152, 146, 23));
  // The captions beside the fields are looked up by their text among the label widgets, and
  // contains() makes their order irrelevant.
  auto labels = dlg.GetSafeWidget()->findChildren<QLabel*>();
  QStringList texts;
  for (QLabel* l : labels) texts << l->text();
  for (const char* t : {"Matchtime:", "Pairs Found:", "Score:", "Player Name:"})
    EXPECT_TRUE(texts.contains(t)) << t;
}

TEST(DialogTemplates, LevelPropertyListsAndFields) {
  CDialog dlg(IDD_LEVELPROPERTY);
  ASSERT_TRUE(dlg.Create(IDD_LEVELPROPERTY));
  // The three difficulty boxes must be filled alike, each with its own four entries.
  for (UINT id : {IDC_DIFF_LO, IDC_DIFF_MID, IDC_DIFF_HI}) {
    auto* cb = qobject_cast<QComboBox*>(dlg.GetDlgItem(id)->GetSafeWidget());
    // qobject_cast gives null for a widget of another class, so this also checks that the
    // template's control became a real combo box.
    ASSERT_NE(cb, nullptr);
    ASSERT_EQ(cb->count(), 4);
    EXPECT_EQ(cb->itemText(0), "Easy");
    EXPECT_EQ(cb->itemText(3), "Tough");
    // QComboBox selects its first entry by itself when an empty box is filled, so -1 holds only if
    // the selection is cleared after the entries go in.
    EXPECT_EQ(cb->currentIndex(), -1);
  }
  EXPECT_EQ(dlg.GetDlgItem(IDCANCEL)->GetWindowText(), "Abbrechen");
  auto* stones = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_STONES_LO)->GetSafeWidget());
  auto* time = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_LEVELTIME)->GetSafeWidget());
  ASSERT_TRUE(stones && time);
  EXPECT_TRUE(stones->isReadOnly());
  EXPECT_FALSE(time->isReadOnly());
  // Typed as key events because setText() would bypass a validator. The "a" is refused and the
  // digits around it stay, which leaves "123".
  QTest::keyClicks(time, "12a3");
  EXPECT_EQ(time->text(), "123") << "digits only";
}

TEST(DialogTemplates, AboutBoxShowsIconAndTexts) {
  // One flat colour in a lossless format: whichever pixel is looked at later must be exactly red
  // if this picture is the one shown.
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(Qt::red);
  QByteArray bmp;
  QBuffer buf(&bmp);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(icon.save(&buf, "BMP"));
  // Registered before the dialog is created, so that the icon can be found under its id when the
  // box is built.
  AfxRegisterImage(IDR_MAINFRAME, bmp.constData(), std::size_t(bmp.size()));
  ASSERT_NE(AfxGetApp()->LoadIcon(IDR_MAINFRAME), nullptr);

  CDialog dlg(IDD_ABOUTBOX);
  ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
  bool iconShown = false, version = false, placeholder = false;
  for (QLabel* l : dlg.GetSafeWidget()->findChildren<QLabel*>()) {
    // Text labels have a null pixmap and are passed over; a label with a picture sets the flag by
    // its colour, so a wrong picture fails as well as none.
    if (!l->pixmap().isNull()) iconShown = l->pixmap().toImage().pixelColor(3, 3) == QColor(Qt::red);
    if (l->text() == "Tessik Version 0.1a") version = true;
    if (l->text().contains(".example")) placeholder = true;
  }
  EXPECT_TRUE(iconShown);
  EXPECT_TRUE(version) << "the name and version line as the box has always read";
  EXPECT_FALSE(placeholder) << "no made-up addresses";
  EXPECT_STREQ(FindStringResource(IDS_ABOUTBOX), "&About Tessik...");
}

// Binding member controls by id, as the game's dialogs do.
class CBoundDlg : public CDialog {
 public:
  CBoundDlg() : CDialog(IDD_GAMEOVER) {}
  CStatic m_stTime;
  CEdit m_edName;
  // Ties each member to the control with that id. The members stand for the template's own
  // controls and create no widgets of their own, which the test checks by comparing widget
  // pointers.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MATCHTIME, m_stTime);
    DDX_Control(pDX, IDC_PLAYERNAME, m_edName);
  }
  // The base call has to come first: the members must be bound when it returns, or the text and
  // the disabled state set below would have no control to go to.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_stTime.SetWindowText("125");
    m_edName.EnableWindow(FALSE);
    return TRUE;
  }
};

TEST(DataExchange, BindsControlsToTheirIds) {
  CBoundDlg dlg;
  // A member control is an empty shell until the exchange has run.
  EXPECT_FALSE(dlg.m_stTime.HasWindow());
  ASSERT_TRUE(dlg.Create(IDD_GAMEOVER));
  EXPECT_EQ(dlg.m_stTime.GetSafeWidget(), dlg.GetDlgItem(IDC_MATCHTIME)->GetSafeWidget());
  // Read through the dialog, not the member, to show that what OnInitDialog wrote to m_stTime
  // reached the template's control.
  EXPECT_EQ(dlg.GetDlgItem(IDC_MATCHTIME)->GetWindowText(), "125");
  EXPECT_FALSE(dlg.GetDlgItem(IDC_PLAYERNAME)->IsWindowEnabled());
  // Reading text back into a small buffer cuts it and terminates it.
  dlg.m_edName.SetWindowText("Longer than four");
  // Room for four characters and the terminator. The 16-character text is cut to "Long", and the
  // call returns the 4 characters copied, not the full length.
  char buf[5];
  EXPECT_EQ(dlg.m_edName.GetWindowText(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "Long");
  dlg.m_edName.SetLimitText(19);
  // OnInitDialog disabled the field, and a disabled widget ignores key events, so without this
  // line nothing typed below would arrive.
  dlg.m_edName.EnableWindow(TRUE);
  dlg.m_edName.SetWindowText("");
  // The limit is tried with typed keys: of 30 characters the first 19 are taken and the rest
  // refused.
  QTest::keyClicks(dlg.m_edName.GetSafeWidget(), std::string(30, 'x').c_str());
  EXPECT_EQ(dlg.m_edName.GetWindowText().size(), 19u);
  dlg.DestroyWindow();
  EXPECT_FALSE(dlg.m_stTime.HasWindow()) << "a bound control goes with its dialog";
}

class CListsDlg : public CDialog {
 public:
  explicit CListsDlg(UINT id) : CDialog(id) {}
  CListCtrl m_list;
  CListBox m_trace;
  // Both lists are bound whichever template the dialog uses. The tests work with m_list on
  // IDD_HIGHSCORE and with m_trace on IDD_DEBUG.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_SCORELIST, m_list);
    DDX_Control(pDX, IDC_TRACE, m_trace);
  }
};

TEST(ListControls, ReportViewRowsColumnsAndState) {
  CListsDlg dlg(IDD_HIGHSCORE);
  ASSERT_TRUE(dlg.Create(IDD_HIGHSCORE));
  ASSERT_NE(dlg.GetSafeWidget(), nullptr);  // built, so its controls are bound
  CListCtrl& l = dlg.m_list;
  l.InsertColumn(0, "", LVCFMT_CENTER, 10);
  l.InsertColumn(1, "Score", LVCFMT_CENTER, 50);
  l.InsertColumn(2, "Player", LVCFMT_CENTER, 120);
  ASSERT_EQ(l.GetColumnCount(), 3);
  EXPECT_EQ(l.GetColumnText(2), "Player");
  EXPECT_EQ(l.GetColumnWidth(0), 10);
  EXPECT_EQ(l.GetColumnWidth(1), 50);
  EXPECT_EQ(l.GetColumnFormat(1), LVCFMT_CENTER);

  for (int i = 0; i < 3; ++i) {
    // InsertItem sets the text of column 0 and returns the row's index; the other columns are
    // filled by SetItemText. Row 1 ends up as "", "99", "P1".
    EXPECT_EQ(l.InsertItem(i, "", 0), i);
    l.SetItemText(i, 1, std::to_string(100 - i).c_str());
    l.SetItemText(i, 2, ("P" + std::to_string(i)).c_str());
  }
  EXPECT_EQ(l.InsertItem(99, "", 0), 3) << "past the end appends";
  EXPECT_EQ(l.GetItemCount(), 4);
  EXPECT_EQ(l.GetItemText(1, 1), "99");
  EXPECT_EQ(l.GetItemText(2, 2), "P2");

  // The second argument holds the new state bits and the third says which bits to change.
  l.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(l.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(l.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), 0u);
  // Selecting row 2 must take the selection from row 1 without a call that clears it.
  l.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(l.GetItemState(1, LVIS_SELECTED), 0u) << "single selection";

  CRect r0, r1;
  // LVIR_BOUNDS asks for the whole row, so the width checked below is the sum of the columns: 10 +
  // 50 + 120 = 180.
  ASSERT_TRUE(l.GetItemRect(0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(l.GetItemRect(1, &r1, LVIR_BOUNDS));
  EXPECT_GT(r0.top, 0) << "rows start below the header";
  // Rows touch without a gap: the bottom of one is the top of the next.
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(r0.Width(), 180);

  EXPECT_TRUE(l.DeleteAllItems());
  EXPECT_EQ(l.GetItemCount(), 0);
  EXPECT_EQ(l.GetColumnCount(), 3) << "columns stay";
}

// A hidden list leaves its layout until it shows; shown, it is laid out as
// one filled on the screen.
TEST(ListControls, ListFilledWhileHiddenIsLaidOutWhenItShows) {
  // Fills both lists identically, so that differences in layout can come only from when they were
  // filled. The index returned by InsertItem goes straight into SetItemText.
  auto fill = [](CListCtrl& l) {
    l.InsertColumn(0, "", LVCFMT_CENTER, 10);
    l.InsertColumn(1, "Score", LVCFMT_CENTER, 50);
    for (int i = 0; i < 12; ++i) l.SetItemText(l.InsertItem(i, "", 0), 1, std::to_string(i).c_str());
  };
  CListsDlg hidden(IDD_HIGHSCORE), shown(IDD_HIGHSCORE);
  ASSERT_TRUE(hidden.Create(IDD_HIGHSCORE));
  ASSERT_TRUE(shown.Create(IDD_HIGHSCORE));
  ASSERT_TRUE(hidden.GetSafeWidget() && shown.GetSafeWidget());  // built, so their lists are bound
  fill(hidden.m_list);
  QApplication::processEvents();  // the list's own layout timers run while it is hidden
  // This dialog is shown before it is filled, the other one after; the order is the whole point of
  // the comparison.
  shown.ShowWindow(SW_SHOW);
  fill(shown.m_list);
  hidden.ShowWindow(SW_SHOW);
  // Lets pending layout work of both lists finish before their geometry is compared.
  QApplication::processEvents();
  auto* a = qobject_cast<QTreeWidget*>(hidden.m_list.GetSafeWidget());
  auto* b = qobject_cast<QTreeWidget*>(shown.m_list.GetSafeWidget());
  ASSERT_TRUE(a && b);
  // Without this, two lists that were not laid out at all could pass as equal.
  EXPECT_GT(b->header()->height(), 0);
  EXPECT_EQ(a->header()->geometry(), b->header()->geometry());
  EXPECT_EQ(a->viewport()->geometry(), b->viewport()->geometry());
  EXPECT_EQ(a->verticalScrollBar()->isVisible(), b->verticalScrollBar()->isVisible());
  EXPECT_EQ(a->verticalScrollBar()->maximum(), b->verticalScrollBar()->maximum());
}

// A hidden tool window is built on its first use: until then no widget, and
// the trace lines it is given wait, formatted ones too, in order.
class CCountingListsDlg : public CListsDlg {
 public:
  using CListsDlg::CListsDlg;
  // Counts the builds, as OnInitDialog runs once for each.
  int inits = 0;
  BOOL OnInitDialog() override {
    ++inits;
    return CListsDlg::OnInitDialog();
  }
};

// A formatter writes its line into the buffer it is given, limited to kFormattedCap, and returns
// the length. For 2 and 3 the line is "5".
int SumLine(char* line, int a, int b) { return std::snprintf(line, CListBox::kFormattedCap, "%d", a + b); }

TEST(ListControls, HiddenDialogIsBuiltOnFirstUseWithTheLinesItWasGiven) {
  // Taken before the dialog exists, so that an unchanged count later proves that no widget was
  // made.
  const auto widgets = QApplication::allWidgets().size();
  CCountingListsDlg dlg(IDD_DEBUG);
  ASSERT_TRUE(dlg.Create(IDD_DEBUG));
  // HasWindow is true although no widget exists yet: it speaks for the created dialog, not for the
  // Qt side.
  EXPECT_TRUE(dlg.HasWindow());
  EXPECT_FALSE(dlg.IsWindowVisible());
  dlg.m_trace.AddString("dropped");
  // A reset must also empty the lines still waiting, or "dropped" would turn up when the list is
  // built.
  dlg.m_trace.ResetContent();
  dlg.m_trace.AddString("PathOne");
  dlg.m_trace.AddFormatted(SumLine, 2, 3);
  dlg.m_trace.AddString("Fail");
  // Count and text are answered from the waiting lines; these reads must not trigger the build,
  // which the widget count below confirms.
  EXPECT_EQ(dlg.m_trace.GetCount(), 3);
  EXPECT_EQ(dlg.m_trace.GetText(1), "5");
  EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "nothing built yet";
  EXPECT_EQ(dlg.inits, 0);

  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.inits, 1);
  auto* list = qobject_cast<QListWidget*>(dlg.m_trace.GetSafeWidget());
  ASSERT_NE(list, nullptr);
  QStringList shown;
  // Read from the Qt list itself, since m_trace could give the right answers from waiting lines
  // that were not handed over.
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  EXPECT_EQ(shown, (QStringList{"PathOne", "5", "Fail"}));
  // Numbering goes on after the three lines that waited, so the new line gets index 3.
  EXPECT_EQ(dlg.m_trace.AddString("next"), 3);
  dlg.ShowWindow(SW_HIDE);
  (void)dlg.GetSafeWidget();
  EXPECT_EQ(dlg.inits, 1) << "built once";
}

// A window readied for later is built in the idle time after a first paint,
// hidden and polished, and its first show builds nothing more. One that goes
// before that time comes is forgotten, not touched.
void PaintOnce() {
  CListsDlg painted(IDD_DEBUG);
  ASSERT_TRUE(painted.Create(IDD_DEBUG));
  painted.ShowWindow(SW_SHOW);
  // A paint needs an exposed window, and repaint() then paints at once instead of queuing it. The
  // dialog is gone when the function returns; the paint having happened is what counts.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(painted.GetSafeWidget()));
  painted.GetSafeWidget()->repaint();
}

TEST(ListControls, WindowReadiedAfterFirstPaintIsBuiltInIdleTimeNotShown) {
  CCountingListsDlg dlg(IDD_HIGHSCORE);
  ASSERT_TRUE(dlg.Create(IDD_HIGHSCORE));
  dlg.PrepareAfterFirstPaint();
  EXPECT_EQ(dlg.inits, 0) << "not on the call";
  PaintOnce();
  // The build is left to the event loop, so it has to be run once for the idle work to happen.
  QCoreApplication::processEvents();
  ASSERT_EQ(dlg.inits, 1);
  // Reads the stored pointer directly. GetSafeWidget would build the window itself and hide a
  // missing idle build.
  QWidget* w = dlg.GetImpl()->widget.data();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(w->testAttribute(Qt::WA_WState_Polished));
  for (QWidget* child : w->findChildren<QWidget*>()) EXPECT_TRUE(child->testAttribute(Qt::WA_WState_Polished));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.inits, 1);
  // The same widget as before the show, so it was not replaced by a second build.
  EXPECT_EQ(dlg.GetSafeWidget(), w);
  dlg.ShowWindow(SW_HIDE);

  // Asked for once a paint has been: the next idle time, unless it is gone by then.
  auto doomed = std::make_unique<CCountingListsDlg>(IDD_DEBUG);
  // One dialog is held by pointer so that it can be destroyed while its request is still pending;
  // this one lives on to show that other requests are still served.
  CCountingListsDlg later(IDD_DEBUG);
  ASSERT_TRUE(doomed->Create(IDD_DEBUG));
  ASSERT_TRUE(later.Create(IDD_DEBUG));
  doomed->PrepareAfterFirstPaint();
  later.PrepareAfterFirstPaint();
  EXPECT_EQ(later.inits, 0);
  // Gone before the event loop runs: the pending request must be dropped with it and not reach a
  // destroyed dialog.
  doomed.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(later.inits, 1);
  EXPECT_FALSE(later.IsWindowVisible());
}

TEST(ListControls, TraceListKeepsOrderUnsorted) {
  CListsDlg dlg(IDD_DEBUG);
  ASSERT_TRUE(dlg.Create(IDD_DEBUG));
  // A sorted list would put "(1/2) " first. The trailing space has to survive too.
  for (const char* s : {"x:15 / y:5", "Fail", "(1/2) "}) dlg.m_trace.AddString(s);
  ASSERT_EQ(dlg.m_trace.GetCount(), 3);
  EXPECT_EQ(dlg.m_trace.GetText(0), "x:15 / y:5");
  EXPECT_EQ(dlg.m_trace.GetText(2), "(1/2) ");
  dlg.m_trace.ResetContent();
  EXPECT_EQ(dlg.m_trace.GetCount(), 0);
}

TEST(ListControls, LinesAddedWhileHiddenAreAllInTheListWhenItShows) {
  CListsDlg dlg(IDD_DEBUG);
  ASSERT_TRUE(dlg.Create(IDD_DEBUG));
  ASSERT_FALSE(dlg.IsWindowVisible());
  dlg.m_trace.AddString("dropped");
  dlg.m_trace.ResetContent();
  for (const char* s : {"PathOne", "x:3 / y:4", "Fail"}) dlg.m_trace.AddString(s);
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.m_trace.AddString("shown"), 3);
  auto* list = qobject_cast<QListWidget*>(dlg.m_trace.GetSafeWidget());
  ASSERT_NE(list, nullptr);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  EXPECT_EQ(shown, (QStringList{"PathOne", "x:3 / y:4", "Fail", "shown"}));
  dlg.ShowWindow(SW_HIDE);
  // Once built, a list that is hidden again still takes lines: four were in it, so this one is
  // index 4 and the count becomes 5.
  dlg.m_trace.AddString("hidden again");
  EXPECT_EQ(dlg.m_trace.GetCount(), 5);
  EXPECT_EQ(dlg.m_trace.GetText(4), "hidden again");
  // An index past the last line reads as empty text.
  EXPECT_EQ(dlg.m_trace.GetText(5), "");
}

// A formatter that shows whether it ran, and with what.
int PairLine(char* line, int a, int b) {
  return std::snprintf(line, CListBox::kFormattedCap, "%d-%d", a, b);
}

TEST(ListControls, FormattedLinesReadTheSameHiddenReadAndShown) {
  CListsDlg dlg(IDD_DEBUG);
  ASSERT_TRUE(dlg.Create(IDD_DEBUG));
  ASSERT_FALSE(dlg.IsWindowVisible());
  // Hidden: kept as calls among plain lines, each text read in place.
  EXPECT_EQ(dlg.m_trace.AddFormatted(PairLine, 3, 4), 0);
  dlg.m_trace.AddString("Fail");
  // A negative number and the largest 32-bit int, to show that the arguments kept with the call
  // come back unchanged.
  EXPECT_EQ(dlg.m_trace.AddFormatted(PairLine, -1, 2147483647), 2);
  dlg.m_trace.AddString("");
  dlg.m_trace.AddString("x", 1);
  ASSERT_EQ(dlg.m_trace.GetCount(), 5);
  EXPECT_EQ(dlg.m_trace.GetText(0), "3-4");
  EXPECT_EQ(dlg.m_trace.GetText(1), "Fail");
  EXPECT_EQ(dlg.m_trace.GetText(2), "-1-2147483647");
  EXPECT_EQ(dlg.m_trace.GetText(3), "");
  EXPECT_EQ(dlg.m_trace.GetText(4), "x");
  // Many more than the buffer first holds.
  for (int i = 0; i < 2000; ++i) dlg.m_trace.AddFormatted(PairLine, i, -i);
  // Five lines came before the loop, so i = 1999 is at index 2004. The second number is negative,
  // hence the two hyphens.
  EXPECT_EQ(dlg.m_trace.GetText(1999 + 5), "1999--1999");
  // Shown: every line in the widget, then formatted lines go straight in.
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.m_trace.AddFormatted(PairLine, 7, 8), 2005);
  auto* list = qobject_cast<QListWidget*>(dlg.m_trace.GetSafeWidget());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2006);
  const QStringList firstFive{"3-4", "Fail", "-1-2147483647", "", "x"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->item(i)->text(), firstFive[i]) << i;
  // The loop's first line, straight after the five mixed ones; -0 is plain 0 for an int.
  EXPECT_EQ(list->item(5)->text(), "0-0");
  EXPECT_EQ(list->item(2005)->text(), "7-8");
  dlg.m_trace.ResetContent();
  EXPECT_EQ(dlg.m_trace.GetCount(), 0);
}

TEST(MenuResource, ContextMenuItemsInOrder) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), "Tessik");
  // An id of UINT(-1) marks an entry that opens a submenu, and 0 with empty text marks a
  // separator.
  struct Item {
    UINT id;
    const char* text;
  };
  const Item top[] = {{UINT(-1), "Level Editor"}, {0, ""}, {ID_START_NEW_GAME, "Start New Game"},
                      {ID_SET_LEVEL, "Set Level..."}, {0, ""}, {ID_HIGH_SCORES, "High Scores..."},
                      {0, ""}, {ID_ABOUT, "&About"}, {0, ""}, {ID_EXIT, "E&xit"},
                      // The player's commands come after those, in their own group.
                      {0, ""}, {ID_PAUSE, "Pause (P)"}, {ID_HINT, "Hint (H)"},
                      {ID_UNDO, "Undo Match (Ctrl+Z)"}, {ID_RESHUFFLE, "Reshuffle (R)"}, {0, ""},
                      {ID_SOUND, "Sound"}, {ID_HELP, "How to Play (F1)"}};
  const Item editor[] = {{ID_EDIT_MODE, "Edit Mode"},       {ID_NEXT_LEVEL, "Next Level"},
                         {ID_PREV_LEVEL, "Previous Level"}, {ID_CLEAR_LEVEL, "Clear Level"},
                         {0, ""},                           {ID_SAVE_LEVEL, "Save Level"},
                         {ID_SAVE_LEVEL_AS, "Save Level As..."}, {ID_LOAD_LEVEL, "Load Level..."},
                         {0, ""},                           {ID_UNDO_PAINT, "Undo\tCtrl+Z"},
                         {ID_REDO_PAINT, "Redo\tCtrl+Y"},   {ID_TEST_PLAY, "Test Play\tF5"}};
  // Looks entries up by position, because separators share the id 0. A failed count leaves just
  // this lambda, before the loop would read past the menu's end.
  auto check = [](CMenu* m, const Item* items, int n) {
    ASSERT_EQ(m->GetMenuItemCount(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(m->GetMenuItemID(i), items[i].id) << i;
      EXPECT_EQ(m->GetMenuString(UINT(i), MF_BYPOSITION), items[i].text) << i;
      // A freshly loaded menu has nothing checked or grayed.
      EXPECT_EQ(m->GetMenuState(UINT(i), MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), 0u);
    }
  };
  check(popup, top, int(std::size(top)));
  ASSERT_NE(popup->GetSubMenu(0), nullptr);
  check(popup->GetSubMenu(0), editor, 12);
}

}  // namespace
