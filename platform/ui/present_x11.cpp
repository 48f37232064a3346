// A window's surface put on the X server straight away. Qt's repaint of a small
// rectangle posts an event, sets up a painter, copies into its own image and
// then waits a round trip for the server to have read that image; a drawing
// through a client context (the clock's digits, the blinking strip) needs none
// of it: its rows go to the window in one request. A window shown this way
// paints on screen: its paint events put the surface too, and Qt keeps no
// image of it at all. Where the server offers shared memory the surface lives
// in it, and a put names a rectangle the server copies from there.
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "platform/ui/ui_internal.h"

#ifdef TESSIK_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#ifdef TESSIK_HAVE_XCB_SHM
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>
#endif

namespace {

xcb_connection_t* QtConnection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

#ifdef TESSIK_HAVE_XCB_SHM
// Surfaces in memory the X server maps as well, on Qt's connection.
class CShmStore : public CPixelStore {
 public:
  // Null where the server has no shared memory to take a descriptor.
  static CShmStore* Get() {
    static CShmStore* store = [] {
      xcb_connection_t* c = QtConnection();
      if (!c) return static_cast<CShmStore*>(nullptr);
      const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
      if (!ext || !ext->present) return static_cast<CShmStore*>(nullptr);
      xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
      const bool fds = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
      std::free(v);
      return fds ? new CShmStore(c) : nullptr;  // lives as long as the process
    }();
    // Asked for at every drawing: the application object tells its connection
    // far cheaper than the connection itself.
    return store && store->m_app == QCoreApplication::instance() ? store : nullptr;
  }

  void* Allocate(std::size_t bytes) override {
    if (m_refused || bytes == 0) return nullptr;
    const int fd = memfd_create("tessik-surface", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* p = ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                               : MAP_FAILED;
    if (p == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(m_conn);
    // The connection sends the descriptor and closes it; the mapping stays.
    xcb_generic_error_t* e = xcb_request_check(m_conn, xcb_shm_attach_fd_checked(m_conn, seg, fd, 0));
    if (e) {
      // A server on another machine cannot map it: the heap from now on.
      std::free(e);
      munmap(p, bytes);
      m_refused = true;
      return nullptr;
    }
    m_segments[p] = seg;
    return p;
  }
  bool Owns(const void* p) const override { return m_segments.count(p) != 0; }
  void Free(void* p, std::size_t bytes) override {
    auto it = m_segments.find(p);
    if (it == m_segments.end()) return;
    // The server reads its own mapping: ours may go before it has detached.
    if (m_app == QCoreApplication::instance()) xcb_shm_detach(m_conn, it->second);
    m_segments.erase(it);
    munmap(p, bytes);
  }
  // The segment holding pixels at p, 0 for none.
  xcb_shm_seg_t Segment(const void* p) const {
    auto it = m_segments.find(p);
    return it == m_segments.end() ? 0 : it->second;
  }

  // After a put the server may still read the surface; whoever draws into it
  // next waits until it has, so no half-drawn picture shows.
  void MarkRead(xcb_void_cookie_t put) {
    DropAsk();  // asked before this put: it shows nothing about it
    m_lastPut = put.sequence;
    m_pending = true;
  }
  // After the last put of a present, before its flush: a request whose answer
  // shows the server is past the puts. Qt's reader thread takes the answer in,
  // and a drawing a moment later finds the puts done without a round trip. A
  // completion event would tell the same but wake the GUI thread for it.
  void AskPastPuts() {
    if (!m_pending || m_asked || m_app != QCoreApplication::instance()) return;
    m_ask = xcb_get_input_focus(m_conn);
    m_asked = true;
  }
  // Whether a drawing now would wait for the server.
  bool ReadsPending() {
    if (!m_pending || m_app != QCoreApplication::instance()) return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Without an answer asked for, any answer to a later request tells it.
    if (m_asked ? xcb_poll_for_reply(m_conn, m_ask.sequence, &reply, &error) != 0
                : xcb_poll_for_reply(m_conn, m_lastPut, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      m_pending = m_asked = false;
    }
    return m_pending;
  }
  void WaitForReads() {
    if (!ReadsPending()) return;
    // The answer asked for, else one asked for now.
    const xcb_get_input_focus_cookie_t ask = m_asked ? m_ask : xcb_get_input_focus(m_conn);
    m_pending = m_asked = false;
    std::free(xcb_get_input_focus_reply(m_conn, ask, nullptr));
  }

  // The staging ring: a present of a few rectangles copies them there and
  // the server reads them from there, so the window's surface may be drawn
  // into again at once. Only a part of the ring the server may still read
  // from is waited for, and only when a present needs that part again. Any
  // answer to a later request shows the server is past a part; one is asked
  // for as the ring passes into each half, so that the half left behind is
  // known read long before it comes round, without an answer for every present.
  // 96 KB. A matched pair stages two presents back to back, the line (b
  // pixels) and then the cells and the line's place (t); wherever the ring
  // stands, the second needs no part of the first while the ring holds b + 2t
  // (a line across most of a row: about 4,400 and 8,000).
  static constexpr std::size_t kRingPixels = 24576;
  // Room for n pixels (at most half the ring), as their offset in the ring's
  // pixels; null where there is no ring. The caller puts them from there and
  // then calls StagedPuts.
  std::uint32_t* Stage(std::size_t n, std::size_t& at) {
    if (n == 0 || n > kRingPixels / 2 || m_app != QCoreApplication::instance()) return nullptr;
    if (!m_ring && !m_ringRefused) {
      m_ring = static_cast<std::uint32_t*>(Allocate(kRingPixels * 4));
      m_ringRefused = !m_ring;
    }
    if (!m_ring) return nullptr;
    if (m_head + n > kRingPixels) m_head = 0;
    at = m_head;
    m_head += n;
    m_askDue = at == 0 || (at < kRingPixels / 2 && m_head >= kRingPixels / 2);
    // What the server may still read where these go: wait until it has. An
    // answer Qt's reader thread took in already costs no wait.
    bool waited = false;
    for (std::size_t i = 0; i < m_spans.size();) {
      const Span& s = m_spans[i];
      if (s.from < at + n && at < s.to) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!waited && xcb_poll_for_reply(m_conn, s.lastPut, &reply, &error) == 0) {
          ++m_ringWaits;
          waited = true;  // the answer to a request sent now: past every put before it
          std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        }
        std::free(reply);
        std::free(error);
        m_spans[i] = m_spans.back();
        m_spans.pop_back();
      } else {
        ++i;
      }
    }
    return m_ring + at;
  }
  unsigned RingWaits() const { return m_ringWaits; }
  xcb_shm_seg_t RingSegment() const { return Segment(m_ring); }
  // After the puts of pixels [at, at + n) of the ring, the last of them
  // lastPut, before their flush. Where the ring passed into a half, a request
  // whose answer, taken in by Qt's reader thread and dropped, shows the server
  // is past every put before it.
  void StagedPuts(std::size_t at, std::size_t n, xcb_void_cookie_t lastPut) {
    m_spans.push_back(Span{at, at + n, lastPut.sequence});
    if (m_askDue) xcb_discard_reply(m_conn, xcb_get_input_focus(m_conn).sequence);
    m_askDue = false;
  }

 private:
  explicit CShmStore(xcb_connection_t* c) : m_conn(c), m_app(QCoreApplication::instance()) {}
  xcb_connection_t* m_conn;
  const QCoreApplication* m_app;
  bool m_refused = false;
  std::map<const void*, xcb_shm_seg_t> m_segments;
  void DropAsk() {
    if (m_asked && m_app == QCoreApplication::instance()) xcb_discard_reply(m_conn, m_ask.sequence);
    m_asked = false;
  }

  bool m_pending = false;
  unsigned m_lastPut = 0;
  bool m_asked = false;  // m_ask, sent after the last put, is not answered yet
  xcb_get_input_focus_cookie_t m_ask{};

  std::uint32_t* m_ring = nullptr;
  bool m_ringRefused = false;
  std::size_t m_head = 0;  // where the next present's pixels go
  unsigned m_ringWaits = 0;  // presents that found their part of the ring still unread
  bool m_askDue = false;  // the present staged last passed into a half of the ring
  // Parts of the ring put from, each with its last put; at most a few, as
  // each holds more than a small present.
  struct Span {
    std::size_t from, to;
    unsigned lastPut;
  };
  std::vector<Span> m_spans;
};
#endif

// One per top-level window that was presented to; a child of its widget.
class CDirectPresenter : public QObject {
 public:
  CDirectPresenter(QWidget* w, xcb_connection_t* c, xcb_window_t win)
      : QObject(w), m_conn(c), m_win(win) {
    m_ok = Check();
    if (!m_ok) return;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, win, 0, nullptr);
    m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
  }
  ~CDirectPresenter() override {
    // The connection goes with the application object; with it gone there is no GC to free.
    if (m_gc && qApp) xcb_free_gc(m_conn, m_gc);
  }

  bool Ok() const { return m_ok; }
  xcb_window_t Window() const { return m_win; }

#ifdef TESSIK_HAVE_XCB_SHM
  // Puts rectangle r of a surface in shared segment seg of store; the caller flushes.
  void SharedPut(const CBitmap& surface, const CRect& r, CShmStore& store, xcb_shm_seg_t seg) {
    store.MarkRead(xcb_shm_put_image(m_conn, m_win, m_gc, uint16_t(surface.Width()), uint16_t(surface.Height()),
                                     uint16_t(r.left), uint16_t(r.top), uint16_t(r.Width()), uint16_t(r.Height()),
                                     int16_t(r.left), int16_t(r.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0));
  }
  // Copies rectangle r of the surface to ring, packed, and puts it from
  // there: the pixels at offset `at` of segment seg.
  xcb_void_cookie_t StagedPut(const CBitmap& surface, const CRect& r, std::uint32_t* ring, xcb_shm_seg_t seg,
                              std::size_t at) {
    const std::size_t sw = std::size_t(surface.Width()), w = std::size_t(r.Width());
    const std::uint32_t* px = surface.Pixels().data() + std::size_t(r.top) * sw + std::size_t(r.left);
    for (int y = 0; y < r.Height(); ++y) std::memcpy(ring + std::size_t(y) * w, px + std::size_t(y) * sw, w * 4);
    return xcb_shm_put_image(m_conn, m_win, m_gc, uint16_t(w), uint16_t(r.Height()), 0, 0, uint16_t(w),
                             uint16_t(r.Height()), int16_t(r.left), int16_t(r.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                             seg, uint32_t(at * 4));
  }
#endif

  // Puts rectangle r (within the surface) with its rows in the requests, in
  // one where the server takes it; the caller flushes.
  void Put(const CBitmap& surface, const CRect& r) {
    const int sw = surface.Width(), w = r.Width();
    const std::size_t rowBytes = std::size_t(w) * 4;
    // A request holds what the server allows (BIG-REQUESTS raises it); less the header.
    const std::size_t maxBytes = m_maxRequestBytes;
    const int chunk = std::max(1, int((maxBytes - 64) / rowBytes));
    const std::uint32_t* px = surface.Pixels().data();
    for (int y = r.top; y < r.bottom; y += chunk) {
      const int n = std::min(chunk, r.bottom - y);
      const std::uint32_t* rows = px + std::size_t(y) * std::size_t(sw) + std::size_t(r.left);
      if (w != sw) {
        // Part of each row: the request wants them packed.
        m_rows.resize(std::size_t(w) * std::size_t(n));
        for (int i = 0; i < n; ++i)
          std::memcpy(m_rows.data() + std::size_t(i) * std::size_t(w), rows + std::size_t(i) * std::size_t(sw), rowBytes);
        rows = m_rows.data();
      }
      xcb_put_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_win, m_gc, uint16_t(w), uint16_t(n),
                    int16_t(r.left), int16_t(y), 0, 24, uint32_t(rowBytes * std::size_t(n)),
                    reinterpret_cast<const uint8_t*>(rows));
    }
  }
  void Flush() { xcb_flush(m_conn); }

 private:
  // The window must take the surface's pixels as they are: depth 24 on a
  // 32-bit little-endian true-colour visual of the usual masks.
  bool Check() const {
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
    if (!bpp32) return false;
    xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, m_win), nullptr);
    xcb_get_window_attributes_reply_t* attr =
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, m_win), nullptr);
    bool ok = geo && attr && geo->depth == 24;
    if (ok) {
      ok = false;
      for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
          for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == attr->visual)
              ok = d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                   v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                   v.data->blue_mask == 0xFF;
    }
    std::free(geo);
    std::free(attr);
    return ok;
  }

  xcb_connection_t* m_conn;
  xcb_window_t m_win;
  xcb_gcontext_t m_gc = 0;
  bool m_ok = false;
  std::size_t m_maxRequestBytes = 0;
  std::vector<std::uint32_t> m_rows;  // packed rows, kept from one put to the next
};

// The presenter of top-level window w, unscaled, where it can show a surface
// pixel for pixel, else null.
CDirectPresenter* PresenterOf(QWidget* w) {
  const xcb_window_t win = xcb_window_t(w->internalWinId());
  if (!win) return nullptr;
  // The clock presents every second: the last window's presenter is looked up once.
  static QPointer<CDirectPresenter> last;
  CDirectPresenter* p = last;
  if (!p || p->parent() != w || p->Window() != win) {
    xcb_connection_t* c = QtConnection();
    if (!c) return nullptr;
    p = nullptr;
    for (QObject* o : w->children())
      if ((p = dynamic_cast<CDirectPresenter*>(o))) break;
    if (p && p->Window() != win) {
      delete p;  // a new native window: look at it again
      p = nullptr;
    }
    if (!p) p = new CDirectPresenter(w, c, win);
    last = p;
  }
  return p->Ok() ? p : nullptr;
}

// Tests take fewer ways than the machine offers.
PresentWay g_mostWay = PresentWay::SharedPut;

#ifdef TESSIK_HAVE_XCB_SHM
// A put from shared memory leaves the server an answer to give before the
// surface may be drawn into again; a few pixels (the clock's digits) cost less
// in the request itself, which needs no answer.
constexpr long kSmallPresentPixels = 4096;
long PresentPixels(const CRect* rects, int n, const CRect& all) {
  long pixels = 0;
  for (int i = 0; i < n; ++i) {
    const CRect part = IntersectRects(rects[i], all);
    if (!part.IsRectEmpty()) pixels += long(part.Width()) * part.Height();
  }
  return pixels;
}

// The server's shared segment of surface, 0 where it has none.
xcb_shm_seg_t SegmentOf(const CBitmap& surface) {
  CShmStore* store = CShmStore::Get();
  return store ? store->Segment(surface.Pixels().data()) : 0;
}
#endif

}  // namespace

// Which way a surface goes to the screen, decided here only.
//
// Qt: the way of every window that is not on X, that is scaled (Qt grows the
// pixels), that has child widgets (they paint only through Qt's image), whose
// handlers never draw into the surface, or whose visual does not take the
// surface's pixels as they are. Qt repaints what was named and shows its image.
//
// Put: the rest. A paint, and a drawing through a client context (the clock's
// digits, the blinking strip), puts its rectangles on the server at once: no
// event, no painter, no copy into Qt's image, no wait for the server. Decided
// as the window is shown from what is known without asking the server; the
// first paint checks the visual and falls back to Qt where it does not fit.
//
// SharedPut: Put, where the server maps the surface's memory too (a local
// server whose shared memory takes a descriptor): the request names a
// rectangle and no pixel crosses the socket. The surface is made there when
// its window paints on screen (SurfaceStore). A present of a few pixels still
// sends them (SmallPresent).
namespace {

// PresentWayOf, with the presenter it found where the way is one of ours.
PresentWay WayOf(QWidget* w, const CBitmap* surface, CDirectPresenter** presenter) {
  if (g_mostWay == PresentWay::Qt || !w || !w->isWindow() || w->devicePixelRatioF() != 1.0)
    return PresentWay::Qt;
  if (!surface) {
    if (!w->internalWinId() || !QtConnection()) return PresentWay::Qt;
    for (QObject* o : w->children())
      if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow()) return PresentWay::Qt;
    return PresentWay::Put;
  }
  // Only a window that paints on screen: one that Qt keeps an image of would
  // show that image, without what went past it, on the next expose.
  if (!w->testAttribute(Qt::WA_PaintOnScreen) || !w->isVisible() || surface->IsEmpty() ||
      surface->Format() != PixelFormat::Screen || w->width() != surface->Width() ||
      w->height() != surface->Height())
    return PresentWay::Qt;
  CDirectPresenter* p = PresenterOf(w);
  if (!p) return PresentWay::Qt;
  if (presenter) *presenter = p;
#ifdef TESSIK_HAVE_XCB_SHM
  if (SegmentOf(*surface)) return PresentWay::SharedPut;
#endif
  return PresentWay::Put;
}

}  // namespace

PresentWay PresentWayOf(QWidget* w, const CBitmap* surface) { return WayOf(w, surface, nullptr); }

void LimitPresentWay(PresentWay most) { g_mostWay = most; }

CPixelStore* SurfaceStore(QWidget* w) {
#ifdef TESSIK_HAVE_XCB_SHM
  if (g_mostWay == PresentWay::SharedPut && w && w->testAttribute(Qt::WA_PaintOnScreen)) return CShmStore::Get();
#endif
  (void)w;
  return nullptr;
}

void WaitForSurfaceReads() {
#ifdef TESSIK_HAVE_XCB_SHM
  if (CShmStore* store = CShmStore::Get()) store->WaitForReads();
#endif
}

bool SurfaceReadsPending() {
#ifdef TESSIK_HAVE_XCB_SHM
  if (CShmStore* store = CShmStore::Get()) return store->ReadsPending();
#endif
  return false;
}

unsigned StagingRingWaits() {
#ifdef TESSIK_HAVE_XCB_SHM
  if (CShmStore* store = CShmStore::Get()) return store->RingWaits();
#endif
  return 0;
}

bool PresentDirect(QWidget* w, const CBitmap& surface, const CRect* rects, int n) {
  CDirectPresenter* p = nullptr;
  PresentWay way = WayOf(w, &surface, &p);
  if (way == PresentWay::Qt) return false;
  const CRect all{0, 0, surface.Width(), surface.Height()};
#ifdef TESSIK_HAVE_XCB_SHM
  // A present of a few rectangles goes from the staging ring: the surface is
  // left for the next drawing at once.
  std::uint32_t* staged = nullptr;
  std::size_t stagedAt = 0, stagedPixels = 0;
  if (way == PresentWay::SharedPut) {
    const long pixels = PresentPixels(rects, n, all);
    if (pixels <= kSmallPresentPixels)
      way = PresentWay::Put;
    else if ((staged = CShmStore::Get()->Stage(std::size_t(pixels), stagedAt)))
      stagedPixels = std::size_t(pixels);
  }
  std::size_t stagedNext = stagedAt;
  const xcb_shm_seg_t ring = staged ? CShmStore::Get()->RingSegment() : 0;
  xcb_void_cookie_t lastStaged{};
#endif
  for (int i = 0; i < n; ++i) {
    const CRect part = IntersectRects(rects[i], all);
    if (part.IsRectEmpty()) continue;
#ifdef TESSIK_HAVE_XCB_SHM
    if (staged) {
      lastStaged = p->StagedPut(surface, part, staged + (stagedNext - stagedAt), ring, stagedNext);
      stagedNext += std::size_t(part.Width()) * std::size_t(part.Height());
      continue;
    }
    if (way == PresentWay::SharedPut) {
      p->SharedPut(surface, part, *CShmStore::Get(), SegmentOf(surface));
      continue;
    }
#endif
    p->Put(surface, part);
  }
#ifdef TESSIK_HAVE_XCB_SHM
  if (staged)
    CShmStore::Get()->StagedPuts(stagedAt, stagedPixels, lastStaged);
  else if (way == PresentWay::SharedPut)
    CShmStore::Get()->AskPastPuts();
#endif
  p->Flush();
  return true;
}

std::thread HoldXServerFor(int ms) {
  if (!QtConnection()) return std::thread();
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return std::thread();
  }
  xcb_grab_server(c);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // held from now on
  return std::thread([c, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    xcb_ungrab_server(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
  });
}

bool PresentDirect(QWidget* w, const CBitmap& surface, const QRegion& region) {
  std::vector<CRect> rects;
  rects.reserve(std::size_t(region.rectCount()));
  for (const QRect& q : region) rects.push_back(CRect{q.left(), q.top(), q.right() + 1, q.bottom() + 1});
  return PresentDirect(w, surface, rects.data(), int(rects.size()));
}

#else

// Without the X library every window shows through Qt.
PresentWay PresentWayOf(QWidget*, const CBitmap*) { return PresentWay::Qt; }
void LimitPresentWay(PresentWay) {}
CPixelStore* SurfaceStore(QWidget*) { return nullptr; }
void WaitForSurfaceReads() {}
bool SurfaceReadsPending() { return false; }
unsigned StagingRingWaits() { return 0; }
std::thread HoldXServerFor(int) { return std::thread(); }
bool PresentDirect(QWidget*, const CBitmap&, const QRegion&) { return false; }
bool PresentDirect(QWidget*, const CBitmap&, const CRect*, int) { return false; }

#endif
