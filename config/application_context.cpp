#include "config/application_context.hpp"

#include <utility>

#include "config/interface_settings.hpp"
#include "quillmark/build_settings.hpp"

namespace quillmark {

ApplicationContext build_context(EmbeddedAssets assets) {
  // The grants, the update feed and the page's policy take the service root,
  // the invite link and the icon host from where the interface takes them.
  InterfaceSettings settings = interfaceSettings();
  ApplicationContext context;
  context.package = packageIdentity();
  context.windows = {mainWindow()};
  context.security = securityPolicy(programWindowOrigins(), settings.iconHost);
  context.bundle = bundleSettings();
  context.services = {commandLineDeclaration(),
                      updaterSettings(settings.serviceUrl, build::kUpdatePubkey)};
  context.defaultWindowIcon = embeddedWindowIcon();
  context.capability = mainCapability(settings.serviceUrl, settings.discordInvite);
  context.assets = std::move(assets);
  return context;
}

}  // namespace quillmark
