// The game's resource script: dialogs, menu and strings.
#include "res/resource.h"

#include <cstring>

namespace {

// Keeps the program's dialogs, menu and strings as constant tables and hands them out by numeric
// id. The control arrays stand before kDialogs, whose rows refer to them, and the menu is built
// the same way, from the inner items out to the bar. A lookup returns a pointer or span into these
// tables, so the result stays valid for the whole run and nobody has to free it. An unknown id
// gives null or an empty span. Nothing here changes at run time, so the lookups can be called in
// any order.
constexpr const char* kFont = "MS Sans Serif";
// The frame shared by the fixed-size dialogs. DS_SETFONT states that the template names its own
// font, so it belongs with the kFont and size 8 given in each kDialogs row. WS_VISIBLE is left
// out: such a dialog is not marked to show itself on creation.
constexpr DWORD kModalDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
// Carries no WS_VISIBLE, so each row that uses it must add that itself. ES_AUTOHSCROLL lets an
// entry run past the width of its field. Rows that only display a value add ES_READONLY, and
// ES_NUMBER limits typing to digits.
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// About box.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, CtlKind::Static, nullptr, 7, 7, 21, 20, WS_VISIBLE | SS_ICON, {}, IDR_MAINFRAME},
    {IDC_STATIC, CtlKind::Static, "Tessik Version 0.1a", 40, 10, 119, 8, WS_VISIBLE | SS_CENTER},
    {IDC_STATIC, CtlKind::Static,
     "A tile-matching puzzle for the Linux desktop.\nF1 shows the rules.", 40, 23, 119, 30,
     WS_VISIBLE | SS_CENTER},
    {IDOK, CtlKind::PushButton, "OK", 178, 42, 50, 14,
     WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// The rules page.
constexpr const char* kHelpText =
    "Click a stone, then another of the same kind. They go when they touch side by side, "
    "or when a line of at most three straight segments joins them through free cells.\n\n"
    "Stones lie on three layers; only the stone on top of a cell can be taken. A line runs on "
    "the higher of the two stones' layers, and only that layer's stones and walls block it.\n\n"
    "A match within 2 seconds of the last one scores 2 points, within 4 seconds 1. Clearing a "
    "level adds the seconds left to the score. When the clock runs out the game is over.\n\n"
    "P  pause: the board is hidden and the clock stops; any key or click plays on.\n"
    "H  hint: shows a pair that can be joined, for 10 seconds of the clock.\n"
    "Ctrl+Z  takes back the last match and its points.\n"
    "R  when no pair can be joined: deals the stones left anew, for 15 seconds.\n"
    "F1  this page. Escape or Enter asks before it ends a running game.";
// The text field ends at 7 + 124 = 131, the button runs from 136 to 150, and the dialog is 157
// high. A static control does not scroll, so a longer text needs a taller field, a lower button
// and a taller IDD_HELP row together. The text also repeats rules kept in code: MatchPoints gives
// 2 points for an elapsed time under 3, which in whole seconds is the "within 2 seconds" shown
// here.
constexpr ControlTemplate kHelpControls[] = {
    {IDC_HELPTEXT, CtlKind::Static, kHelpText, 7, 7, 256, 124, WS_VISIBLE},
    {IDOK, CtlKind::PushButton, "OK", 213, 136, 50, 14,
     WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// Search trace.
constexpr ControlTemplate kDebugControls[] = {
    {IDC_TRACE, CtlKind::ListBox, nullptr, 7, 7, 156, 134,
     WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
};

// Level properties.
constexpr const char* kDifficulties[] = {"Easy", "Medium", "Hard", "Tough"};
// Drop-down list style, so a player can choose an entry but not type one. The order of
// kDifficulties follows the cases of SplitStones, with Easy as 0 in its default branch. For 12
// stones, Easy makes 3 quads, Medium 2 quads and 2 pairs, Hard 1 quad and 4 pairs, Tough 6 pairs.
// Reordering the names would break that match.
constexpr DWORD kCombo = WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kLabel = WS_VISIBLE | WS_GROUP;
// Both halves use the rows 81, 102 and 121 for the Lo, Mid and Hi layers, so a layer reads
// straight across; move a row in both. The two sides can differ because CountStones counts walls
// while DealLayer subtracts them before splitting. With 14 filled cells, 2 of them walls, Medium
// splits 12 into 2 quads and 2 pairs, where 14 would give 2 quads and 3 pairs. Controls with
// IDC_STATIC share one id, so code cannot single them out by it.
constexpr ControlTemplate kLevelPropertyControls[] = {
    {IDC_LEVELNAME, CtlKind::Edit, "", 55, 23, 101, 14, WS_VISIBLE | kEditStyle},
    {IDC_LEVELTIME, CtlKind::Edit, "", 55, 42, 40, 14, WS_VISIBLE | kEditStyle | ES_NUMBER},
    {IDC_STONES_LO, CtlKind::Edit, "", 56, 81, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_PAIRS_LO, CtlKind::Edit, "", 90, 81, 26, 14,
     WS_VISIBLE | kEditStyle | ES_READONLY | ES_NUMBER},
    {IDC_QUADS_LO, CtlKind::Edit, "", 123, 81, 26, 14,
     WS_VISIBLE | kEditStyle | ES_READONLY | ES_NUMBER},
    {IDC_STONES_MID, CtlKind::Edit, "", 56, 102, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_PAIRS_MID, CtlKind::Edit, "", 90, 102, 26, 14,
     WS_VISIBLE | kEditStyle | ES_READONLY | ES_NUMBER},
    {IDC_QUADS_MID, CtlKind::Edit, "", 123, 102, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_STONES_HI, CtlKind::Edit, "", 56, 121, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_PAIRS_HI, CtlKind::Edit, "", 90, 121, 26, 14,
     WS_VISIBLE | kEditStyle | ES_READONLY | ES_NUMBER},
    {IDC_QUADS_HI, CtlKind::Edit, "", 123, 121, 26, 14,
     WS_VISIBLE | kEditStyle | ES_READONLY | ES_NUMBER},
    {IDCANCEL, CtlKind::PushButton, "Abbrechen", 111, 173, 50, 14, WS_VISIBLE | WS_TABSTOP},
    {IDOK, CtlKind::PushButton, "OK", 167, 173, 50, 14,
     WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDC_STATIC, CtlKind::Static, "Level Name:", 13, 26, 41, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Time:", 33, 46, 18, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Stones Lo:", 19, 84, 35, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Pairs:", 91, 70, 18, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Quads:", 123, 70, 24, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Stones Mid:", 16, 105, 38, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Stones Hi:", 20, 124, 34, 8, kLabel},
    {IDC_STATIC, CtlKind::GroupBox, "Static", 7, 7, 210, 156, WS_VISIBLE},
    {IDC_LEVELINFO, CtlKind::Static, "Static", 25, 144, 174, 8, kLabel | SS_CENTER},
    {IDC_STATIC, CtlKind::Static, "Difficulty:", 155, 70, 30, 8, kLabel},
    {IDC_DIFF_LO, CtlKind::ComboBox, nullptr, 155, 81, 48, 55, kCombo, kDifficulties},
    {IDC_DIFF_MID, CtlKind::ComboBox, nullptr, 155, 102, 48, 57, kCombo, kDifficulties},
    {IDC_DIFF_HI, CtlKind::ComboBox, nullptr, 155, 122, 48, 55, kCombo, kDifficulties},
    // Beside the table: what the deal makes once the walls are left out.
    {IDC_STATIC, CtlKind::GroupBox, "What the deal makes", 224, 7, 200, 156, WS_VISIBLE},
    {IDC_STATIC, CtlKind::Static, "Warnings:", 232, 19, 60, 8, kLabel},
    {IDC_LEVEL_WARNINGS, CtlKind::ListBox, nullptr, 232, 29, 184, 38, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT},
    {IDC_STATIC, CtlKind::Static, "Slots:", 232, 70, 24, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Pairs:", 266, 70, 24, 8, kLabel},
    {IDC_STATIC, CtlKind::Static, "Quads:", 300, 70, 24, 8, kLabel},
    {IDC_DEALT_SLOTS_LO, CtlKind::Edit, "", 232, 81, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_PAIRS_LO, CtlKind::Edit, "", 266, 81, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_QUADS_LO, CtlKind::Edit, "", 300, 81, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_SLOTS_MID, CtlKind::Edit, "", 232, 102, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_PAIRS_MID, CtlKind::Edit, "", 266, 102, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_QUADS_MID, CtlKind::Edit, "", 300, 102, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_SLOTS_HI, CtlKind::Edit, "", 232, 121, 27, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_PAIRS_HI, CtlKind::Edit, "", 266, 121, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALT_QUADS_HI, CtlKind::Edit, "", 300, 121, 26, 14, WS_VISIBLE | kEditStyle | ES_READONLY},
    {IDC_DEALS_CLEARED, CtlKind::Static, "", 232, 144, 184, 8, kLabel},
};

// High-score list: the whole client area.
constexpr ControlTemplate kHighScoreControls[] = {
    {IDC_SCORELIST, CtlKind::ListView, "List2", 0, 0, 185, 198,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
         LVS_OWNERDRAWFIXED | LVS_NOSORTHEADER},
};

// End of a game.
constexpr ControlTemplate kGameOverControls[] = {
    {IDOK, CtlKind::PushButton, "OK", 73, 124, 50, 14,
     WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDC_STATIC, CtlKind::Static, "Matchtime:", 35, 26, 36, 8, WS_VISIBLE},
    {IDC_STATIC, CtlKind::GroupBox, "Game Statistics", 7, 7, 116, 110, WS_VISIBLE},
    {IDC_STATIC, CtlKind::Static, "Pairs Found:", 31, 43, 40, 8, WS_VISIBLE},
    {IDC_STATIC, CtlKind::Static, "Score:", 49, 60, 22, 8, WS_VISIBLE},
    {IDC_MATCHTIME, CtlKind::Static, "Time", 79, 26, 35, 8, WS_VISIBLE},
    {IDC_PAIRSFOUND, CtlKind::Static, "Pairs", 79, 43, 35, 8, WS_VISIBLE},
    {IDC_SCORE, CtlKind::Static, "Score", 78, 60, 35, 8, WS_VISIBLE},
    {IDC_STATIC, CtlKind::Static, "Player Name:", 18, 82, 43, 8, WS_VISIBLE},
    {IDC_PLAYERNAME, CtlKind::Edit, "", 17, 94, 97, 14, WS_VISIBLE | kEditStyle},
};

// Positions and sizes are dialog units, which scale with the font, so another face or size resizes
// every dialog. Ids must be unique, as the lookup stops at the first match. The main window has no
// caption and an empty control list. The High Score size of 185 by 198 equals that of its list, so
// the two must change together.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Tessik", 0, 0, 235, 63, kModalDialog, 0, kFont, 8, kAboutControls},
    {IDD_TESSIK_DIALOG, nullptr, 0, 0, 320, 201, WS_POPUP | WS_VISIBLE | DS_SETFONT,
     WS_EX_APPWINDOW, kFont, 8, {}},
    {IDD_DEBUG, "Debug", 0, 0, 170, 148, kModalDialog, 0, kFont, 8, kDebugControls},
    {IDD_LEVELPROPERTY, "Level Property", 0, 0, 432, 194, kModalDialog, 0, kFont, 8,
     kLevelPropertyControls},
    {IDD_HIGHSCORE, "High Score", 0, 0, 185, 198, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
     WS_EX_TOOLWINDOW, kFont, 8, kHighScoreControls},
    {IDD_GAMEOVER, "Game Over", 0, 0, 130, 145, kModalDialog, 0, kFont, 8, kGameOverControls},
    {IDD_HELP, "How to Play Tessik", 0, 0, 270, 157, kModalDialog, 0, kFont, 8, kHelpControls},
};

// Context menu: the editor's submenu comes first.
constexpr MenuTemplate kLevelEditorItems[] = {
    {ID_EDIT_MODE, "Edit Mode"},
    {ID_NEXT_LEVEL, "Next Level"},
    {ID_PREV_LEVEL, "Previous Level"},
    {ID_CLEAR_LEVEL, "Clear Level"},
    {0, nullptr},
    {ID_SAVE_LEVEL, "Save Level"},
    {ID_SAVE_LEVEL_AS, "Save Level As..."},
    {ID_LOAD_LEVEL, "Load Level..."},
    {0, nullptr},
    {ID_UNDO_PAINT, "Undo\tCtrl+Z"},
    {ID_REDO_PAINT, "Redo\tCtrl+Y"},
    {ID_TEST_PLAY, "Test Play\tF5"},
};
// An entry with id 0 is no command: without a label it is a separator, with a label and child
// items it opens a submenu. A real command therefore needs a nonzero id. The key names are only
// label text and bind nothing, so a changed key needs its label changed too; Ctrl+Z appears both
// here and in the editor's submenu, under different ids.
constexpr MenuTemplate kTessikItems[] = {
    {0, "Level Editor", kLevelEditorItems},
    {0, nullptr},
    {ID_START_NEW_GAME, "Start New Game"},
    {ID_SET_LEVEL, "Set Level..."},
    {0, nullptr},
    {ID_HIGH_SCORES, "High Scores..."},
    {0, nullptr},
    {ID_ABOUT, "&About"},
    {0, nullptr},
    {ID_EXIT, "E&xit"},
    {0, nullptr},
    {ID_PAUSE, "Pause (P)"},
    {ID_HINT, "Hint (H)"},
    {ID_UNDO, "Undo Match (Ctrl+Z)"},
    {ID_RESHUFFLE, "Reshuffle (R)"},
    {0, nullptr},
    {ID_SOUND, "Sound"},
    {ID_HELP, "How to Play (F1)"},
};
// The bar holds a single popup, so the commands are reached through its children, not directly in
// the returned span.
constexpr MenuTemplate kMenuBar[] = {
    {0, "Tessik", kTessikItems},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(unsigned id) {
  // The loop must bind by reference: the address returned is that of the table row, whereas a copy
  // would be gone on return.
  for (const DialogTemplate& t : kDialogs)
    if (t.id == id) return &t;
  return nullptr;
}

// Not found is an empty span, so a caller tests for emptiness, not null.
std::span<const MenuTemplate> FindMenuTemplate(unsigned id) {
  if (id == IDR_MENU) return kMenuBar;
  return {};
}

// Passes the two functions themselves; no lookup happens until the receiver calls one with an id.
TemplateSource ResourceTemplates() { return TemplateSource{FindDialogTemplate, FindMenuTemplate}; }

// Null for every id but one, so check the result before using it as text.
const char* FindStringResource(unsigned id) {
  if (id == IDS_ABOUTBOX) return "&About Tessik...";
  return nullptr;
}
