// The root certificates a server's chain must end in: the set built into the core, or one a
// caller (a test) supplies. The platform's trust store is never consulted.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

typedef struct x509_store_st X509_STORE;

namespace wren::http_client {

class RootSet {
 public:
  // Parses a PEM bundle (text outside the certificate blocks is skipped); throws
  // UnexpectedFailure when it holds no certificate or a block does not parse.
  static std::shared_ptr<const RootSet> from_pem(std::string_view pem);
  // The built-in set, parsed on first use and kept until the process ends.
  static std::shared_ptr<const RootSet> built_in();

  ~RootSet();
  RootSet(const RootSet&) = delete;
  RootSet& operator=(const RootSet&) = delete;

  size_t size() const { return count_; }
  // The store a TLS context verifies against; shared, so callers take their own reference.
  X509_STORE* store() const { return store_; }

 private:
  RootSet(X509_STORE* store, size_t count) : store_(store), count_(count) {}

  X509_STORE* store_;
  size_t count_;
};

// How many times the built-in set has been parsed in this process (at most once).
size_t built_in_parse_count();

}  // namespace wren::http_client
