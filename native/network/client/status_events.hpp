#pragma once
// The SERVER_CONNECTION_STATUS payloads and the stored ConnectionStatus.
#include <cstdint>
#include <string>

#include "framework/app.hpp"
#include "lib/task_pool.hpp"
#include "lib/connection_status.hpp"

namespace velk {

inline constexpr std::string_view kStatusEvent = "SERVER_CONNECTION_STATUS";

fw::Json status_connected(const std::string& url);
fw::Json status_lost(const std::string& url);
fw::Json status_reconnected(const std::string& url);
fw::Json status_reconnecting(const std::string& url, const std::string& error, std::uint64_t next_ms);
fw::Json status_failed(const std::string& url, const std::string& error);

// Emits the payload; a failed emission changes nothing.
void emit_status(const fw::ApplicationHandle& app, const fw::Json& payload);

// Compact JSON with the keys connected, url, error in this order.
std::string connection_status_json(const ConnectionStatus& s);

// Replaces the stored status (skipped when AppState is not registered).
rt::Task<void> store_status(const fw::ApplicationHandle& app, ConnectionStatus s);

}  // namespace velk
