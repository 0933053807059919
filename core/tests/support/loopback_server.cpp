/*
 * Serves canned HTTP answers to client tests and mints the certificates that TLS tests need.
 * LoopbackServer binds a port, then listens on its own thread, so routes are registered before
 * start and the destructor stops and joins. The two event-stream providers run on that server's
 * threads; the endless one reports a client's departure to the test through an atomic flag.
 * TestCertificates builds its keys and certificates in memory with OpenSSL and owns them.
 */
#include "loopback_server.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace wren::testing {

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server, std::string host)
    : server_(std::move(server)), host_(std::move(host)) {}

// stop makes listen_after_bind return; joining first would wait forever. The thread is not
// joinable if start was not called or threw.
LoopbackServer::~LoopbackServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
  // Binding happens on the calling thread, so the port is known and a failure can throw here,
  // before any thread exists.
  port_ = server_->bind_to_any_port(host_);
  if (port_ <= 0) throw std::runtime_error("loopback server: no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::url(std::string_view path, std::string_view scheme) const {
  return std::string(scheme) + "://" + host_ + ":" + std::to_string(port_) + std::string(path);
}

void serve_event_stream(httplib::Server& server, std::vector<std::string> pieces, std::chrono::milliseconds pause,
                        int status) {
  // The pieces are captured by value in both lambdas: the route outlives this call, and the
  // content provider runs after the handler has returned.
  server.Post("/v1/chat/completions", [pieces, pause, status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_chunked_content_provider("text/event-stream", [pieces, pause](size_t, httplib::DataSink& sink) {
      for (const auto& piece : pieces) {
        if (!sink.write(piece.data(), piece.size())) return false;
        if (pause > std::chrono::milliseconds(0)) std::this_thread::sleep_for(pause);
      }
      sink.done();
      return true;
    });
  });
}

EndlessEventServer::EndlessEventServer() {
  server_.server().Post("/v1/chat/completions", [this](const httplib::Request&,
                                                       httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
      std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"more\"}}]}\n\n";
      // 2000 events at 20 ms each end the stream after about 40 seconds, so a client that stays
      // cannot hold the server thread forever. A failed write is how a departed client is noticed.
      for (int i = 0; i < 2000; ++i) {
        if (!sink.write(event.data(), event.size())) {
          client_left_ = true;
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      sink.done();
      return true;
    });
  });
  server_.start();
}

bool EndlessEventServer::wait_for_client_to_leave() {
  // 250 waits of 20 ms make the five seconds. The flag stays set once a client has left, so call
  // forget_leaving before waiting for another.
  for (int i = 0; i < 250 && !client_left_; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return client_left_;
}

namespace {

void set_name(X509* cert, const char* common_name) {
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

X509* make_certificate(const char* common_name, EVP_PKEY* key, X509* issuer,
                       EVP_PKEY* issuer_key, bool authority, long serial) {
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago until a day from now, which tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  set_name(cert, common_name);
  // Without an issuer the certificate names itself, so its subject must be set before this copy,
  // and issuer_key must then be its own key.
  X509* signer = issuer ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (authority) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
  }
  // The signature covers every field above, so signing comes last; a later change would invalidate
  // it.
  X509_sign(cert, issuer_key, EVP_sha256());
  return cert;
}

}  // namespace

TestCertificates::TestCertificates() {
  authority_key = EVP_EC_gen("P-256");
  server_key = EVP_EC_gen("P-256");
  // The authority comes first, because the server certificate copies its name and is signed with
  // its key.
  authority = make_certificate("Wrenfold Test Authority", authority_key, nullptr, authority_key,
                               true, 1);
  server = make_certificate("127.0.0.1", server_key, authority, authority_key, false, 2);
  self_signed = make_certificate("127.0.0.1", server_key, nullptr, server_key, false, 3);
}

TestCertificates::~TestCertificates() {
  X509_free(authority);
  X509_free(server);
  X509_free(self_signed);
  EVP_PKEY_free(authority_key);
  EVP_PKEY_free(server_key);
}

std::string TestCertificates::authority_pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, authority);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

}  // namespace wren::testing
