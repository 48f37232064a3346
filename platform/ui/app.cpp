// The application object, start-up without a display, image resources.
#include <QApplication>
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <cstdio>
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

#include "platform/ui/play_sound.h"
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
  if (!debug && (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)) return;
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

// Whether the Wayland compositor's socket takes a connection.
bool CanOpenWayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  std::string path = name;
  if (path[0] != '/') {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run) return false;
    path = std::string(run) + "/" + path;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool PlatformCanStart() {
  const char* env = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = env ? env : "";
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return true;
  // Qt aborts the process when it cannot open its platform, so open the display
  // connection it would use first, and only that.
  if (platform.rfind("xcb", 0) == 0) return CanOpenX11();
  if (platform.rfind("wayland", 0) == 0) return CanOpenWayland();
  if (std::getenv("DISPLAY") && CanOpenX11()) return true;
  return std::getenv("WAYLAND_DISPLAY") && CanOpenWayland();
}

int AfxWinMain(int argc, char** argv) {
  static int s_argc;
  s_argc = argc;
  std::string bad;
  const int scale = ParseWindowScale(argc, argv, &bad);
  if (scale < 0) {
    std::fprintf(stderr, "%s\n", bad.c_str());
    return 2;
  }
  g_pfnQtMessages = qInstallMessageHandler(QuietQtMessages);
  if (!PlatformCanStart()) {
    g_bWindowSystem = false;
    if (g_pApp) g_pApp->InitInstance();
    std::fprintf(stderr, "tessik: no display could be opened (tried %s)\n", DisplayTried().c_str());
    return 1;
  }
  {
    PrepareWindowScale(scale);
    QApplication app(s_argc, argv);
    ReleaseDisplayProbe();
    QApplication::setApplicationName(QStringLiteral("Tessik"));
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

QImage ImageOfResource(const CImageResource* res) {
  if (!res || !res->data) return QImage();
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
