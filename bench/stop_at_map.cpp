// Preloaded into a program, ends it as soon as its first window is mapped
// (the request flushed to the server), so that a profiler sees the start until
// the window is viewable and nothing after:
//   LD_PRELOAD=.../libtessik_stop_at_map.so valgrind --tool=callgrind ./tessik
#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern "C" xcb_void_cookie_t xcb_map_window(xcb_connection_t* c, xcb_window_t window) {
  using Map = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t);
  static const Map real = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "xcb_map_window"));
  const xcb_void_cookie_t cookie = real(c, window);
  xcb_flush(c);
  _exit(0);
  return cookie;
}
