// A new run of the program, as far as the token goes, for the token vault
// port's test: opens the vault of the data folders in its environment through
// the host's port, at the tests' work factor, and prints "token: " and what it
// holds (or "none"), or "failed: " and why.
#include "host/host.hpp"
#include "host/host_token_vault.hpp"
#include "platform/embedded_assets.hpp"
#include "tests/support/host/main_context.hpp"

#include <iostream>

using namespace quillmark;

int main() {
  ApplicationContext context = build_context(embeddedAssets());
  context.windows.clear();
  std::unique_ptr<Application> application = ApplicationBuilder().build(std::move(context), {});
  application->addService(
      std::make_unique<VaultService>(vaultSaltFile(application->context().package.identifier), 10));
  HostTokenVault tokens(*application);
  try {
    std::optional<std::string> token = testing::finishOnMainContext(tokens.get());
    std::cout << "token: " << token.value_or("none") << "\n";
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
