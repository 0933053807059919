// The one transfer loop: a libcurl multi handle that moves its transfers along while its owner
// polls it. Each request thread of the assistant owns one; the shared runtime owns another.
#pragma once

#include <chrono>

#include "http_client/request.hpp"

typedef void CURLM;

namespace wren::http_client {

class TransferLoop {
 public:
  // Throws UnexpectedFailure when libcurl cannot make the multi handle.
  TransferLoop();
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Starts the transfer; one already done (refused) is left alone. The transfer must outlive
  // its stay on the loop.
  void add(Transfer& transfer);
  // Takes the transfer off the loop; a running one is aborted and its connection closed.
  void remove(Transfer& transfer);

  // Waits at most `timeout` for network activity, a timer or a wakeup, then moves every
  // transfer along; their sinks run inside, and a finished transfer becomes done().
  void poll(std::chrono::milliseconds timeout);
  // Ends a poll that is waiting; callable from any thread.
  void wakeup();

 private:
  CURLM* multi_;
};

}  // namespace wren::http_client
