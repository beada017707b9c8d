// A minisign key pair of a test's own, made before the service that signs with
// it: a package it signs is signed by another key than the program trusts.
// Derive from it before the fixture that starts the service.
#pragma once

#include "devservice/dev_service.hpp"
#include "platform/process_runner.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark::devservice::testing {

struct AnotherSigningKey {
  AnotherSigningKey() {
    EXPECT_EQ(runProcess("minisign", {"-G", "-W", "-p", keys.path() + "/other.pub", "-s", secret})
                  .code,
              0);
  }
  ServiceOptions signing() const {
    ServiceOptions options;
    options.signingKey = secret;
    return options;
  }

  quillmark::testing::TempDir keys;
  const std::string secret = keys.path() + "/other.key";
};

}  // namespace quillmark::devservice::testing
