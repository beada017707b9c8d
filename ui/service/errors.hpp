// The failure kinds the interface tells apart. Each is caught at the edge of the
// long-running component that made the call and turned into a state with a
// message for the screens.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quillmark {

// The recordings service answered with a failed status.
class ApiError : public std::runtime_error {
 public:
  // `standing` is "pending" or "blocked", and only ever set for a 403.
  ApiError(int status, const std::string& message, std::optional<std::string> standing = {});

  int status() const { return status_; }
  const std::optional<std::string>& standing() const { return standing_; }

 private:
  int status_;
  std::optional<std::string> standing_;
};

// No answer came: the connection failed or the request was cancelled.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device sign-in ended without a token. `reason` is "cancelled", "bad-url",
// "denied" or "expired".
class SignInError : public std::runtime_error {
 public:
  SignInError(std::string reason, const std::string& message);

  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace quillmark
