// Stores a token in the vault of the data folders in its environment, as a
// sign-in on an earlier run would have, for the end-to-end tests that start the
// program signed in. Saves at the tests' work factor; the program reads any.
// Prints "stored", or "failed: " and why.
#include "host/host.hpp"
#include "host/host_token_vault.hpp"
#include "platform/embedded_assets.hpp"
#include "tests/support/host/main_context.hpp"

#include <iostream>

using namespace quillmark;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "failed: give the token\n";
    return 2;
  }
  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  std::unique_ptr<Application> application = ApplicationBuilder().build(std::move(context), {});
  application->addService(
      std::make_unique<VaultService>(vaultSaltFile(application->context().package.identifier), 10));
  HostTokenVault tokens(*application);
  try {
    testing::finishOnMainContext(tokens.set(std::string(argv[1])));
    std::cout << "stored\n";
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
