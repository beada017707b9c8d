#include "config/application_context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/interface_settings.hpp"
#include "quillmark/build_settings.hpp"
#include "ui/text/coding.hpp"

namespace quillmark {
namespace {

const ApplicationContext& context() {
  static const ApplicationContext built = build_context({});
  return built;
}

// The service root, the invite link and the icon host stand in the interface,
// the grants, the update feed and the page's policy. Each must be one value, or
// the interface would call a service the grants refuse, update from another one,
// or show icons the page may not load.
TEST(ApplicationContext, ServiceRootInviteAndIconHostComeFromTheOneBuildSetting) {
  const std::string serviceUrl(build::kServiceUrl);
  const std::string invite(build::kDiscordInvite);
  EXPECT_EQ(interfaceSettings().serviceUrl, serviceUrl);
  EXPECT_EQ(interfaceSettings().discordInvite, invite);
  EXPECT_EQ(interfaceSettings().iconHost, build::kIconHost);

  for (int scope = 12; scope <= 16; ++scope) {
    EXPECT_EQ(context().capability.scope(scope).urls,
              std::vector<std::string>{serviceUrl + "api/*"});
  }
  EXPECT_EQ(context().capability.scope(17).urls,
            (std::vector<std::string>{serviceUrl + "api/*", invite}));
  EXPECT_EQ(context().services.updater.endpoints,
            std::vector<std::string>{serviceUrl + "api/app/updater.json"});

  // What the interface then asks for is let through.
  EXPECT_TRUE(context().capability.scope(12).allowsUrl(serviceUrl + "api/me"));
  EXPECT_TRUE(
      context().capability.scope(17).allowsUrl(std::string(interfaceSettings().discordInvite)));
}

TEST(ApplicationContext, IdentityAndTheHiddenFramelessMainWindow) {
  const PackageIdentity& package = context().package;
  EXPECT_EQ(package.productName, "Quillmark");
  EXPECT_EQ(package.version, "0.1.10");
  EXPECT_EQ(package.semanticVersion, (SemanticVersion{0, 1, 10}));
  EXPECT_EQ(package.identifier, build::kIdentifier);
  EXPECT_EQ(package.identifier.size(), 21u);

  ASSERT_EQ(context().windows.size(), 1u);
  const WindowDefinition& window = context().windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, package.productName);
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(420, 680));
  EXPECT_EQ(std::pair(window.minWidth, window.minHeight),
            std::pair(std::optional(360), std::optional(480)));
  EXPECT_FALSE(window.maxWidth || window.maxHeight || window.position);
  EXPECT_TRUE(window.centred && window.resizable && window.shadow && window.focus);
  EXPECT_FALSE(window.visible || window.decorations || window.maximizable || window.skipTaskbar ||
               window.transparent);
  EXPECT_EQ(window.theme, WindowTheme::Dark);
  EXPECT_EQ(window.background, (Colour{6, 7, 12, 255}));

  EXPECT_EQ(context().capability.windows, std::vector<std::string>{window.label});
  EXPECT_EQ(context().security.csp.text(),
            contentSecurityPolicy(programWindowOrigins(), build::kIconHost).text());
}

TEST(ApplicationContext, TheUpdateKeyIsAMinisignPublicKeyFile) {
  auto file = base64Decode(context().services.updater.pubkey);
  ASSERT_TRUE(file);
  std::istringstream lines(*file);
  std::string comment, key;
  std::getline(lines, comment);
  std::getline(lines, key);
  EXPECT_TRUE(comment.starts_with("untrusted comment: ")) << comment;
  auto keyBytes = base64Decode(key);
  ASSERT_TRUE(keyBytes) << key;
  // "Ed", the 8-byte key id and the 32-byte Ed25519 key.
  EXPECT_EQ(keyBytes->size(), 42u);
  EXPECT_TRUE(keyBytes->starts_with("Ed"));
  EXPECT_EQ(context().services.updater.windowsInstallMode, "quiet");
}

}  // namespace
}  // namespace quillmark
