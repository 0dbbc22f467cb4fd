// The HTTP library of the network clock, opened when the clock first asks for the time: a run that
// never asks (headless tests, most scenes) maps neither libcurl nor its TLS and name-lookup stack.
#pragma once

#include <curl/curl.h>

#include <string>

namespace sg {

/// The libcurl calls the clock makes, bound once from the library the system has.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
};

/// The library, opened and initialised on the first call (thread-safe, once, never closed: its
/// global state lives to the end of the process). Null when it cannot be opened or lacks a call;
/// `why` then says so, naming the library.
const CurlLibrary* curl_library(std::string& why);

}  // namespace sg
