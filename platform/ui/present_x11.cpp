// A window's surface put on the X server straight away. Qt's repaint of a small
// rectangle posts an event, sets up a painter, copies into its own image and
// then waits a round trip for the server to have read that image; a drawing
// through a client context (the clock's digits, the blinking strip) needs none
// of it: its rows go to the window in one request.
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/ui_internal.h"

#ifdef TESSIK_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One per top-level window that was presented to; a child of its widget.
class CDirectPresenter : public QObject {
 public:
  CDirectPresenter(QWidget* w, xcb_connection_t* c, xcb_window_t win)
      : QObject(w), m_widget(w), m_conn(c), m_win(win) {
    m_ok = Check();
    if (!m_ok) return;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, win, 0, nullptr);
    m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    if (QWindow* h = w->windowHandle()) h->installEventFilter(this);
  }
  ~CDirectPresenter() override {
    // The connection goes with the application object; with it gone there is no GC to free.
    if (m_gc && qApp) xcb_free_gc(m_conn, m_gc);
  }

  bool Ok() const { return m_ok; }
  xcb_window_t Window() const { return m_win; }

  // Puts rectangle r (within the surface) in one request where the server takes it.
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
    xcb_flush(m_conn);
    m_stale = true;
  }

 protected:
  // Qt's own image of the window lacks what went past it: an expose must
  // repaint from the surface instead of showing that image.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose && m_stale && m_widget) {
      m_stale = false;
      m_widget->update();
    }
    return false;
  }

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

  QPointer<QWidget> m_widget;
  xcb_connection_t* m_conn;
  xcb_window_t m_win;
  xcb_gcontext_t m_gc = 0;
  bool m_ok = false;
  bool m_stale = false;
  std::size_t m_maxRequestBytes = 0;
  std::vector<std::uint32_t> m_rows;  // packed rows, kept from one put to the next
};

}  // namespace

bool PresentDirect(QWidget* w, const CBitmap& surface, const CRect& r) {
  if (!w || !w->isWindow() || !w->isVisible() || surface.IsEmpty()) return false;
  if (surface.Format() != PixelFormat::Screen) return false;
  // Only a window that shows the surface pixel for pixel.
  if (w->width() != surface.Width() || w->height() != surface.Height() ||
      w->devicePixelRatioF() != 1.0)
    return false;
  const xcb_window_t win = xcb_window_t(w->internalWinId());
  if (!win) return false;
  // The clock presents every second: the last window's presenter is looked up once.
  static QPointer<CDirectPresenter> last;
  CDirectPresenter* p = last;
  if (!p || p->parent() != w || p->Window() != win) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    p = nullptr;
    for (QObject* o : w->children())
      if ((p = dynamic_cast<CDirectPresenter*>(o))) break;
    if (p && p->Window() != win) {
      delete p;  // a new native window: look at it again
      p = nullptr;
    }
    if (!p) p = new CDirectPresenter(w, x11->connection(), win);
    last = p;
  }
  if (!p->Ok()) return false;
  const CRect part = IntersectRects(r, CRect{0, 0, surface.Width(), surface.Height()});
  if (!part.IsRectEmpty()) p->Put(surface, part);
  return true;
}

#else

bool PresentDirect(QWidget*, const CBitmap&, const CRect&) { return false; }

#endif
