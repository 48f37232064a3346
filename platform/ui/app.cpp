// The application object, start-up without a display, image resources.
#include <QApplication>
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef TESSIK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/raster/dib.h"
#include "platform/ui/display_choice.h"
#include "platform/ui/play_sound.h"
#include "platform/ui/test_input.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/window_scale.h"

namespace {
CWinApp* g_pApp = nullptr;
bool g_bWindowSystem = false;
QtMessageHandler g_pfnQtMessages = nullptr;

// The toolkit's chatter (no audio device, no runtime folder, ...) stays off
// the console unless TESSIK_DEBUG is set; real errors always show.
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  static const bool debug = [] {
    const char* v = std::getenv("TESSIK_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  // The sound player's words count as chatter, its errors too: a game
  // without sound still plays.
  const bool sound = type != QtFatalMsg && SoundMessage(text.toLocal8Bit().constData());
  if (!debug && (sound || type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)) return;
  if (g_pfnQtMessages)
    g_pfnQtMessages(type, context, text);
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The display the toolkit would have opened, for the line after a failed start.
std::string DisplayTried() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  const std::string platform = env("QT_QPA_PLATFORM"), x = env("DISPLAY"), wl = env("WAYLAND_DISPLAY");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return "the \"" + platform + "\" platform";
  std::string tried = x.empty() ? "no X display, DISPLAY is not set" : "the X display \"" + x + "\"";
  if (!wl.empty() || platform.rfind("wayland", 0) == 0)
    tried += wl.empty() ? ", no Wayland display, WAYLAND_DISPLAY is not set"
                        : ", the Wayland display \"" + wl + "\"";
  return tried;
}

std::vector<CImageResource>& Images() {
  static std::vector<CImageResource> images;
  return images;
}
}  // namespace

CWinApp::CWinApp() {
  if (!g_pApp) g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return FALSE; }

HICON CWinApp::LoadIcon(UINT nID) const { return AfxFindImage(nID); }

CWinApp* AfxGetApp() { return g_pApp; }

BOOL AfxOleInit() { return (g_bWindowSystem || qApp) ? TRUE : FALSE; }

namespace {

#ifdef TESSIK_HAVE_XCB
// The check's connection stays open until the toolkit has its own: an X server
// may refuse a connection that comes right after one was closed (Xvfb did so
// about one time in eight), and Qt aborts the process when it cannot connect.
xcb_connection_t* g_pDisplayProbe = nullptr;
#endif

void ReleaseDisplayProbe() {
#ifdef TESSIK_HAVE_XCB
  if (g_pDisplayProbe) xcb_disconnect(g_pDisplayProbe);
  g_pDisplayProbe = nullptr;
#endif
}

// Whether the X server of DISPLAY takes a connection.
bool CanOpenX11() {
#ifdef TESSIK_HAVE_XCB
  ReleaseDisplayProbe();
  // A refusal of that kind passes within milliseconds; a display that is not
  // there refuses every try.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt) usleep(20 * 1000);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (c && xcb_connection_has_error(c) == 0) {
      g_pDisplayProbe = c;
      return true;
    }
    if (c) xcb_disconnect(c);
  }
  return false;
#else
  return std::getenv("DISPLAY") != nullptr;
#endif
}

// The usable part of the X screen in its pixels (the window manager's work
// area, else the whole screen), from the check's connection; 0 x 0 unknown.
void UsableScreenArea(int* w, int* h) {
  *w = *h = 0;
#ifdef TESSIK_HAVE_XCB
  xcb_connection_t* c = g_pDisplayProbe;
  if (!c) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  *w = screen->width_in_pixels;
  *h = screen->height_in_pixels;
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 12, "_NET_WORKAREA"), nullptr);
  if (!atom) return;
  if (atom->atom != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* prop = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    // x, y, width and height of the first desktop's work area.
    if (prop && prop->format == 32 && xcb_get_property_value_length(prop) >= 16) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(prop));
      if (v[2] > 0 && v[3] > 0) {
        *w = int(v[2]);
        *h = int(v[3]);
      }
    }
    std::free(prop);
  }
  std::free(atom);
#endif
}

// Whether the Wayland compositor's socket takes a connection.
bool CanOpenWayland() {
  const std::string path = WaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
  if (path.empty()) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// The plugin the start takes; "" when no display opens. Qt aborts the process
// when it cannot open its platform, so the display connections it would use are
// tried first, and only those that decide.
std::string PlatformToStart(int argc, char** argv) {
  const std::string asked = AskedPlatform(argc, argv, std::getenv("QT_QPA_PLATFORM"));
  return ChoosePlatform(
      asked, [] { return std::getenv("DISPLAY") && CanOpenX11(); },
      [&] { return (!asked.empty() || std::getenv("WAYLAND_DISPLAY")) && CanOpenWayland(); });
}
}  // namespace

bool PlatformCanStart() { return !PlatformToStart(0, nullptr).empty(); }

int AfxWinMain(int argc, char** argv) {
  static int s_argc;
  s_argc = argc;
  std::string bad;
  int scale = ParseWindowScale(argc, argv, &bad);
  if (scale < 0) {
    std::fprintf(stderr, "%s\n", bad.c_str());
    return 2;
  }
  g_pfnQtMessages = qInstallMessageHandler(QuietQtMessages);
  const std::string platform = PlatformToStart(argc, argv);
  if (platform.empty()) {
    g_bWindowSystem = false;
    if (g_pApp) g_pApp->InitInstance();
    std::fprintf(stderr, "tessik: no display could be opened (tried %s)\n", DisplayTried().c_str());
    return 1;
  }
  // Qt itself would take Wayland in a Wayland session; the choice made here
  // holds, and one the player made is kept as it is.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  if (scale > 0) {
    int w = 0, h = 0;
    UsableScreenArea(&w, &h);
    const int fit = FittingWindowScale(scale, w, h, kMainWindowW, kMainWindowH);
    if (fit < scale) {
      std::fprintf(stderr,
                   "tessik: at --scale %d the window is larger than the screen's usable %d x %d pixels;"
                   " using --scale %d\n",
                   scale, w, h, fit);
      scale = fit;
    }
  }
  if (g_pApp) g_pApp->BeforeWindowSystem();
  {
    PrepareWindowScale(scale);
    QApplication app(s_argc, argv);
    ReleaseDisplayProbe();
    // A mistyped option is said, not ignored; the toolkit has taken its own.
    if (const std::string unknown = UnknownArgument(s_argc, argv); !unknown.empty()) {
      std::fprintf(stderr, "tessik: unknown option \"%s\" (tessik --help lists the options)\n", unknown.c_str());
      std::fflush(nullptr);
      _exit(2);
    }
    QApplication::setApplicationName(QStringLiteral("Tessik"));
    StartTestInput();
    g_bWindowSystem = true;
    if (g_pApp) g_pApp->InitInstance();
    g_bWindowSystem = false;
    ReleaseSound();  // before app: its Qt objects must not outlive the application
  }
  // Every window, the sound player and the application object are gone, and
  // every file is closed. What is left are the audio back end's own globals,
  // whose teardown in the exit handlers races with its stream threads (about
  // one exit in a hundred aborted in the sound library): end the process here.
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // the exit handlers would have run it
#endif
  _exit(0);
}

namespace {
TemplateSource& Templates() {
  static TemplateSource source;
  return source;
}
}  // namespace

void AfxRegisterTemplates(TemplateSource source) { Templates() = source; }

const DialogTemplate* AfxFindDialogTemplate(UINT nID) {
  return Templates().dialog ? Templates().dialog(nID) : nullptr;
}

std::span<const MenuTemplate> AfxFindMenuTemplate(UINT nID) {
  return Templates().menu ? Templates().menu(nID) : std::span<const MenuTemplate>{};
}

void AfxRegisterImage(UINT nID, const void* data, std::size_t size) {
  for (CImageResource& r : Images()) {
    if (r.id == nID) {
      r.data = data;
      r.size = size;
      return;
    }
  }
  Images().push_back(CImageResource{nID, data, size});
}

namespace {
// A true-colour BMP without bit fields, as the built-in icon is, decoded by the
// game's own decoder into what Qt's reader makes of it (opaque RGB32): the
// reader would first look through every image plugin on the disk, a cost
// paid before the main window shows. Null for any other kind of picture.
QImage TrueColourImage(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
  if (size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return QImage();
  const BYTE* info = data + kFileHeader;
  const std::size_t len = size - kFileHeader;
  const DibLayout layout = ReadDibLayout(info);
  auto le32 = [](const BYTE* b) { return std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24); };
  const std::size_t bits = le32(data + 10);  // where the rows start in the file
  if (le32(info) != kInfoHeader || layout.compression != 0 || (layout.bitCount != 24 && layout.bitCount != 32) ||
      bits != kFileHeader + layout.bitsOffset || bits > size)
    return QImage();
  CBitmap bm;
  if (!CreateDIBitmap(bm, info, len, bits - kFileHeader) || bm.IsEmpty())
    return QImage();
  QImage img(bm.Width(), bm.Height(), QImage::Format_RGB32);
  if (img.isNull()) return img;
  for (int y = 0; y < bm.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bm.Width(); ++x) row[x] = 0xFF000000u | bm.RawPixel(x, y);
  }
  return img;
}
}  // namespace

QImage ImageOfResource(const CImageResource* res) {
  if (!res || !res->data) return QImage();
  if (QImage img = TrueColourImage(static_cast<const unsigned char*>(res->data), res->size); !img.isNull())
    return img;
  QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(res->data), qsizetype(res->size));
  QBuffer buf(&bytes);
  // The format is known: without guessing, Qt loads none of its image plugins.
  QImageReader reader(&buf, "BMP");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

const CImageResource* AfxFindImage(UINT nID) {
  for (const CImageResource& r : Images())
    if (r.id == nID) return &r;
  return nullptr;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
  }
}

COLORREF GetSysColor(int nIndex) {
  auto fromQ = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
  if (qApp) {
    const QPalette pal = QApplication::palette();
    switch (nIndex) {
      case COLOR_WINDOW: return fromQ(pal.color(QPalette::Base));
      case COLOR_WINDOWTEXT: return fromQ(pal.color(QPalette::Text));
      case COLOR_HIGHLIGHT: return fromQ(pal.color(QPalette::Highlight));
      case COLOR_HIGHLIGHTTEXT: return fromQ(pal.color(QPalette::HighlightedText));
      default: break;
    }
  }
  switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    default: return RGB(192, 192, 192);
  }
}

BOOL DrawIcon(CDC* pDC, int x, int y, HICON hIcon) {
  if (!pDC || !hIcon || !pDC->GetCurrentBitmap()) return FALSE;
  QImage img = ImageOfResource(hIcon);
  if (img.isNull()) return FALSE;
  img = img.convertToFormat(QImage::Format_ARGB32);
  CBitmap* bm = pDC->GetCurrentBitmap();
  for (int j = 0; j < img.height(); ++j)
    for (int i = 0; i < img.width(); ++i) {
      const QRgb p = img.pixel(i, j);
      if (qAlpha(p) >= 128) bm->SetRawPixel(x + i, y + j, p & 0x00FFFFFFu);
    }
  return TRUE;
}
