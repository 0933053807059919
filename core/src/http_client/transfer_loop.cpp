/*
 * Wraps a libcurl multi handle and turns its completion messages into calls on Transfer. Each poll
 * waits, lets libcurl run the transfers, then drains the message queue, so finish runs on the
 * polling thread.
 */
#include "http_client/transfer_loop.hpp"

#include <curl/curl.h>

#include "error.hpp"

namespace wren::http_client {

TransferLoop::TransferLoop() {
  ensure_curl_ready();
  multi_ = curl_multi_init();
  if (!multi_) throw UnexpectedFailure("HTTP client: libcurl could not make a transfer loop");
}

TransferLoop::~TransferLoop() { curl_multi_cleanup(multi_); }

void TransferLoop::add(Transfer& transfer) {
  if (transfer.done()) return;
  if (curl_multi_add_handle(multi_, transfer.handle()) != CURLM_OK) {
    throw UnexpectedFailure("HTTP client: a transfer could not join its loop");
  }
}

void TransferLoop::remove(Transfer& transfer) {
  if (transfer.handle()) curl_multi_remove_handle(multi_, transfer.handle());
}

void TransferLoop::poll(std::chrono::milliseconds timeout) {
  int running = 0;
  curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
  curl_multi_perform(multi_, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    // The easy handle's private pointer leads back to its Transfer.
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // Copied first, because libcurl's message does not survive removal of the handle.
    CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_, message->easy_handle);
    // Called after removal, so the loop no longer holds the handle when finish runs.
    if (transfer) transfer->finish(code);
  }
}

void TransferLoop::wakeup() { curl_multi_wakeup(multi_); }

}  // namespace wren::http_client
