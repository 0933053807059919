/*
 * Turns PEM text into an OpenSSL certificate store that a RootSet then owns and frees. The
 * built-in set takes the same parsing path as supplied text, but runs inside a static initialiser,
 * so later callers share one object. OpenSSL's error queue tells why reading stopped, which is why
 * it is emptied before the first read and again after success.
 */
#include "http_client/roots.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <string>

#include "error.hpp"

namespace wren::http_client {

namespace assets {
extern const std::string_view cacert_pem;
}

namespace {

std::atomic<size_t> parse_count{0};

std::string openssl_error_text() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no certificate found";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

std::shared_ptr<const RootSet> RootSet::from_pem(std::string_view pem) {
  ERR_clear_error();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509_STORE* store = X509_STORE_new();
  if (!bio || !store) {
    BIO_free(bio);
    X509_STORE_free(store);
    throw UnexpectedFailure("root certificates: out of memory");
  }
  size_t count = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    int added = X509_STORE_add_cert(store, cert);
    // The store holds its own reference, so ours is dropped whether or not the add worked.
    X509_free(cert);
    if (!added) break;
    ++count;
  }
  // The reader stops with "no start line" at the end of the text; anything else is a fault.
  unsigned long last = ERR_peek_last_error();
  // Two good blocks followed by a damaged third leave count at 2 but a different last error, so
  // the whole bundle is refused.
  bool clean_end = count > 0 && (last == 0 || (ERR_GET_LIB(last) == ERR_LIB_PEM &&
                                               ERR_GET_REASON(last) == PEM_R_NO_START_LINE));
  BIO_free(bio);
  if (!clean_end) {
    std::string why = openssl_error_text();
    X509_STORE_free(store);
    throw UnexpectedFailure("root certificates must parse as a PEM bundle: " + why);
  }
  ERR_clear_error();
  // From here the RootSet owns the store.
  return std::shared_ptr<const RootSet>(new RootSet(store, count));
}

std::shared_ptr<const RootSet> RootSet::built_in() {
  static const std::shared_ptr<const RootSet> roots = [] {
    parse_count.fetch_add(1);
    return from_pem(assets::cacert_pem);
  }();
  return roots;
}

RootSet::~RootSet() { X509_STORE_free(store_); }

size_t built_in_parse_count() { return parse_count.load(); }

}  // namespace wren::http_client
