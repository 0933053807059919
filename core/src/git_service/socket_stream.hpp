// The sockets libgit2 talks to sync remotes through (TLS runs on top of them). libgit2 1.5 has
// no network timeout of its own, so a server that accepts and then says nothing would hold a
// sync for ever; these sockets give up after a spell of silence instead.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace wren::git_service {

inline constexpr std::chrono::milliseconds DEFAULT_SILENCE_LIMIT{60'000};

// Makes every libgit2 connection of this process use these sockets; called once at start-up.
void install_socket_stream();

// How long a connection may wait for a connect, a read or a write; tests shorten it.
void set_silence_limit(std::chrono::milliseconds limit);
std::chrono::milliseconds silence_limit();

// Called as a remote operation starts, so an earlier call's silence is not taken for its own.
void forget_silence_failure();
// The sentence for a sync that heard nothing for too long when the last failure on this thread
// was that; none otherwise. Reading it forgets it.
std::optional<std::string> take_silence_failure();

}  // namespace wren::git_service
