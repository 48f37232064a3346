// The resource script as plain data: dialog templates, the context menu and the
// string table, in the shapes of platform/base/templates.h.
#pragma once
#include "platform/base/templates.h"
#include "res/tables.h"

// Resource ids.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_TESSIK_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;  // application icon
constexpr unsigned IDD_DEBUG = 129;
constexpr unsigned IDR_MENU = 130;
constexpr unsigned IDD_LEVELPROPERTY = 131;
constexpr unsigned IDD_HIGHSCORE = 133;
constexpr unsigned IDD_GAMEOVER = 134;
constexpr unsigned IDB_BACKDROP = 138;  // tile of the high-score list
constexpr unsigned IDD_HELP = 250;      // the rules page

// Control ids.
constexpr unsigned IDC_TRACE = 1000;
constexpr unsigned IDC_LEVELNAME = 1004;
constexpr unsigned IDC_LEVELTIME = 1005;
constexpr unsigned IDC_STONES_LO = 1006;
constexpr unsigned IDC_PAIRS_LO = 1007;
constexpr unsigned IDC_QUADS_LO = 1008;
constexpr unsigned IDC_STONES_MID = 1011;
constexpr unsigned IDC_PAIRS_MID = 1012;
constexpr unsigned IDC_QUADS_MID = 1013;
constexpr unsigned IDC_STONES_HI = 1016;
constexpr unsigned IDC_PAIRS_HI = 1017;
constexpr unsigned IDC_QUADS_HI = 1018;
constexpr unsigned IDC_LEVELINFO = 1021;
constexpr unsigned IDC_DIFF_LO = 1022;
constexpr unsigned IDC_DIFF_MID = 1023;
constexpr unsigned IDC_DIFF_HI = 1024;
// What the deal really makes of each layer (walls left out), the checker's
// warnings and the share of deals cleared.
constexpr unsigned IDC_DEALT_SLOTS_LO = 1100;
constexpr unsigned IDC_DEALT_PAIRS_LO = 1101;
constexpr unsigned IDC_DEALT_QUADS_LO = 1102;
constexpr unsigned IDC_DEALT_SLOTS_MID = 1103;
constexpr unsigned IDC_DEALT_PAIRS_MID = 1104;
constexpr unsigned IDC_DEALT_QUADS_MID = 1105;
constexpr unsigned IDC_DEALT_SLOTS_HI = 1106;
constexpr unsigned IDC_DEALT_PAIRS_HI = 1107;
constexpr unsigned IDC_DEALT_QUADS_HI = 1108;
constexpr unsigned IDC_LEVEL_WARNINGS = 1109;
constexpr unsigned IDC_DEALS_CLEARED = 1110;
constexpr unsigned IDC_SCORELIST = 1026;
constexpr unsigned IDC_MATCHTIME = 1029;
constexpr unsigned IDC_PAIRSFOUND = 1030;
constexpr unsigned IDC_SCORE = 1031;
constexpr unsigned IDC_PLAYERNAME = 1032;
constexpr unsigned IDC_HELPTEXT = 1200;

// Menu commands.
constexpr unsigned ID_EXIT = 40001;
constexpr unsigned ID_SAVE_LEVEL = 40003;
constexpr unsigned ID_LOAD_LEVEL = 40004;
constexpr unsigned ID_NEXT_LEVEL = 40005;
constexpr unsigned ID_PREV_LEVEL = 40006;
constexpr unsigned ID_START_NEW_GAME = 40007;
constexpr unsigned ID_HIGH_SCORES = 40008;
constexpr unsigned ID_EDIT_MODE = 40013;
constexpr unsigned ID_CLEAR_LEVEL = 40014;
constexpr unsigned ID_SAVE_LEVEL_AS = 40015;
constexpr unsigned ID_SET_LEVEL = 40016;
constexpr unsigned ID_ABOUT = 40017;
// The editor's own commands.
constexpr unsigned ID_UNDO_PAINT = 40100;
constexpr unsigned ID_REDO_PAINT = 40101;
constexpr unsigned ID_TEST_PLAY = 40102;
// The player's own commands.
constexpr unsigned ID_PAUSE = 40200;
constexpr unsigned ID_HINT = 40201;
constexpr unsigned ID_UNDO = 40202;
constexpr unsigned ID_RESHUFFLE = 40203;
constexpr unsigned ID_SOUND = 40204;
constexpr unsigned ID_HELP = 40205;
constexpr unsigned IDM_ABOUTBOX = 16;  // system-menu item

