// UploadGate: what the upload queue needs of the account: whether uploads are
// allowed now, and the account's verdict on a failed request (true when the
// account has taken the failure over and the queue must stop). AccountGate is
// the gate over the real account.
#pragma once

#include "ui/async/task.hpp"
#include "ui/service/account.hpp"

#include <exception>

namespace quillmark {

class UploadGate {
 public:
  UploadGate() = default;
  UploadGate(const UploadGate&) = delete;
  UploadGate& operator=(const UploadGate&) = delete;
  virtual ~UploadGate() = default;
  virtual bool canUpload() const = 0;
  virtual Task<bool> handleError(std::exception_ptr error) = 0;
};

class AccountGate final : public UploadGate {
 public:
  explicit AccountGate(Account& account) : account_(account) {}
  bool canUpload() const override { return account_.canUpload(); }
  Task<bool> handleError(std::exception_ptr error) override { return account_.handleError(error); }

 private:
  Account& account_;
};

}  // namespace quillmark
