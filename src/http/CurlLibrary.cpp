/*
 * Loads a libcurl shared library by name at run time and fills a CurlLibrary with pointers to its
 * easy, slist and multi functions, so the program does not have to link to libcurl. load opens the
 * library, resolves every symbol, and calls curl_global_init only after all of them are found.
 * LoadCurlLibrary caches each name's result under a mutex, so later callers get the same pointer
 * or the same error.
 */
#include "http/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <type_traits>

namespace tarvo::http {
namespace {

Result<const CurlLibrary*> load(const std::string& name) {
  auto fail = [&](const std::string& why) {
    return Error::Plain("cannot send HTTP requests: loading " + name + " failed: " + why);
  };
  // Never closed: the library's global state lives as long as the process.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(why != nullptr ? why : "unknown error");
  }

  auto* library = new CurlLibrary{};
  std::string missing;
  // Every slot is assigned even when a symbol is missing, but only the first missing name is kept
  // for the message.
  auto resolve = [&](auto& slot, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (address == nullptr && missing.empty()) missing = symbol;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  // This is kept in a local rather than the struct because it is called once, right here.
  CURLcode (*globalInit)(long) = nullptr;
  resolve(globalInit, "curl_global_init");
  resolve(library->easy_init, "curl_easy_init");
  resolve(library->easy_cleanup, "curl_easy_cleanup");
  resolve(library->easy_reset, "curl_easy_reset");
  resolve(library->easy_setopt, "curl_easy_setopt");
  resolve(library->easy_perform, "curl_easy_perform");
  resolve(library->easy_getinfo, "curl_easy_getinfo");
  resolve(library->easy_strerror, "curl_easy_strerror");
  resolve(library->slist_append, "curl_slist_append");
  resolve(library->slist_free_all, "curl_slist_free_all");
  resolve(library->multi_init, "curl_multi_init");
  resolve(library->multi_cleanup, "curl_multi_cleanup");
  resolve(library->multi_add_handle, "curl_multi_add_handle");
  resolve(library->multi_remove_handle, "curl_multi_remove_handle");
  resolve(library->multi_perform, "curl_multi_perform");
  resolve(library->multi_poll, "curl_multi_poll");
  resolve(library->multi_info_read, "curl_multi_info_read");
  resolve(library->multi_strerror, "curl_multi_strerror");
  if (!missing.empty()) {
    delete library;
    return fail("it has no symbol " + missing);
  }
  // Global init runs only after every symbol resolved. The error text is read through
  // easy_strerror before the struct holding that pointer is deleted.
  if (CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    std::string why = library->easy_strerror(code);
    delete library;
    return fail(why);
  }
  return static_cast<const CurlLibrary*>(library);
}

}  // namespace

Result<const CurlLibrary*> LoadCurlLibrary(const std::string& name) {
  static std::mutex mutex;
  // Created with new and never deleted, so the cache has no destructor to run at exit.
  static std::map<std::string, Result<const CurlLibrary*>>* loaded = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (loaded == nullptr) loaded = new std::map<std::string, Result<const CurlLibrary*>>();
  auto found = loaded->find(name);
  // The lock is held across load, so a name is opened and initialised at most once. A failed
  // result is cached too and returned to every later caller without a retry.
  if (found == loaded->end()) found = loaded->emplace(name, load(name)).first;
  return found->second;
}

}  // namespace tarvo::http
