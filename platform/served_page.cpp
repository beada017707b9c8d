/*
 * Builds the embedded assets and a policy for one origin, then PageFiles over them; files_ is
 * initialised last, after the members it refers to.
 */
#include "platform/served_page.hpp"

#include "config/interface_settings.hpp"
#include "platform/embedded_assets.hpp"

namespace quillmark {

ServedPage::ServedPage(const std::string& origin)
    : assets_(embeddedAssets()),
      policy_(securityPolicy({origin, origin}, interfaceSettings().iconHost)),
      files_(assets_, policy_) {}

}  // namespace quillmark
