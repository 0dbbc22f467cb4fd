/*
 * Loads libcurl at run time and hands out a table of its functions. The first curl_library call
 * runs open_curl, which opens the file, binds each symbol and then starts the library. Success or
 * failure is kept in one static Opened, so later calls repeat the first result without trying
 * again.
 */
#include "platform/kits/clock/curl_library.hpp"

#include <dlfcn.h>

namespace sg {
namespace {

/// The library's file by its ABI name (the one the dynamic linker would have looked for).
#ifndef SG_CURL_LIBRARY
#define SG_CURL_LIBRARY "libcurl.so.4"
#endif
constexpr const char* kCurlFile = SG_CURL_LIBRARY;

struct Opened {
  CurlLibrary lib{};
  bool ok = false;
  std::string why;
};

// F is deduced from the table's field, so the cast relies on symbol naming the matching function;
// a wrong pairing still compiles.
template <class F>
bool bind(void* handle, F& fn, const char* symbol, std::string& why) {
  fn = reinterpret_cast<F>(dlsym(handle, symbol));
  if (!fn) why = std::string("the network library ") + kCurlFile + " lacks " + symbol;
  return fn != nullptr;
}

Opened open_curl() {
  Opened o;
  // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency is
  // reported as a load failure instead of surfacing in a later call.
  void* handle = dlopen(kCurlFile, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    o.why = std::string("the network library could not be loaded: ") + (e ? e : kCurlFile);
    return o;
  }
  CurlLibrary& l = o.lib;
  // The chain stops at the first missing symbol, so why names that one and the later fields stay
  // null.
  bool all = bind(handle, l.global_init, "curl_global_init", o.why) &&
             bind(handle, l.easy_init, "curl_easy_init", o.why) &&
             bind(handle, l.easy_setopt, "curl_easy_setopt", o.why) &&
             bind(handle, l.easy_getinfo, "curl_easy_getinfo", o.why) &&
             bind(handle, l.easy_strerror, "curl_easy_strerror", o.why) &&
             bind(handle, l.easy_cleanup, "curl_easy_cleanup", o.why) &&
             bind(handle, l.multi_init, "curl_multi_init", o.why) &&
             bind(handle, l.multi_cleanup, "curl_multi_cleanup", o.why) &&
             bind(handle, l.multi_add_handle, "curl_multi_add_handle", o.why) &&
             bind(handle, l.multi_remove_handle, "curl_multi_remove_handle", o.why) &&
             bind(handle, l.multi_perform, "curl_multi_perform", o.why) &&
             bind(handle, l.multi_info_read, "curl_multi_info_read", o.why) &&
             bind(handle, l.multi_poll, "curl_multi_poll", o.why) &&
             bind(handle, l.multi_wakeup, "curl_multi_wakeup", o.why);
  if (!all) return o;
  if (CURLcode rc = l.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    o.why = std::string("the network library could not start: ") + l.easy_strerror(rc);
    return o;
  }
  o.ok = true;
  return o;
}

}  // namespace

const CurlLibrary* curl_library(std::string& why) {
  static const Opened opened = open_curl();
  if (!opened.ok) why = opened.why;
  return opened.ok ? &opened.lib : nullptr;
}

}  // namespace sg
