// Whether a server answers plain HTTP (plain_http_probe.cpp).
#pragma once

#include <functional>
#include <string>

// Whether the server at host and port answers plain HTTP;
// done runs once, on the UI thread, within a few seconds.
void probePlainHttp(const std::string& host, int port, std::function<void(bool)> done);
