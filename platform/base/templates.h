// What a dialog, a menu and a string table look like as plain data: the window
// layer builds real windows from these; the program's resources (res/) hold
// the tables and register them with the window layer at start.
#pragma once
#include <cstdint>
#include <span>

using UINT = unsigned int;
using DWORD = std::uint32_t;

// Standard button ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr unsigned IDC_STATIC = 0xFFFF;  // a control nobody addresses

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Control styles.
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

enum class CtlKind {
  PushButton,     // BS_DEFPUSHBUTTON in style makes it the default one
  GroupBox,
  Static,         // SS_CENTER for centred text; SS_ICON shows image `image`
  Edit,
  ListBox,
  ComboBox,       // drop-down list; items from the dialog's initial data
  ListView,       // report view
};

// One control of a template; rectangles in dialog units.
struct ControlTemplate {
  unsigned id;
  CtlKind kind;
  const char* text;
  int x, y, cx, cy;
  DWORD style;  // beyond WS_CHILD
  std::span<const char* const> items = {};  // initial strings of a combo box
  unsigned image = 0;                       // image id of an icon static
};

struct DialogTemplate {
  unsigned id;
  const char* caption;  // null: none
  int x, y, cx, cy;     // dialog units
  DWORD style;
  DWORD exStyle;
  const char* font;
  int pointSize;
  std::span<const ControlTemplate> controls;  // template and tab order
};

// A menu item; a popup has `popup` set, a separator has neither text nor id.
struct MenuTemplate {
  unsigned id;
  const char* text;
  std::span<const MenuTemplate> popup = {};
  bool IsSeparator() const { return text == nullptr; }
  bool IsPopup() const { return !popup.empty(); }
};

// Where the window layer finds the templates: the program's look-ups, or null
// for none of that kind.
struct TemplateSource {
  const DialogTemplate* (*dialog)(unsigned id) = nullptr;
  std::span<const MenuTemplate> (*menu)(unsigned id) = nullptr;
};
