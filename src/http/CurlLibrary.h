#pragma once

// libcurl's few entry points, resolved at run time. The program is not
// linked against libcurl: commands that send nothing (help, completion,
// version, configure) then never pay for loading it and the TLS libraries
// behind it.

#define CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <string>

#include "base/Result.h"

namespace tarvo::http {

struct CurlLibrary {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  const char* (*multi_strerror)(CURLMcode);
};

// Loads the shared library of this name (e.g. "libcurl.so.4") and
// initialises it, once per process and name; later calls return the same
// table or the same error. Safe to call from several threads.
Result<const CurlLibrary*> LoadCurlLibrary(const std::string& name);

}  // namespace tarvo::http
