// The ways a device sign-in ends without a token, with the texts the screens
// show.
#pragma once

#include <string>

#include "ui/service/errors.hpp"

namespace quillmark {

SignInError signInCancelled();
// The service's sign-in link cannot be read as a URL.
SignInError unreadableSignInLink();
// The sign-in link leads to `origin`, which is not the service's.
SignInError foreignSignInLink(const std::string& origin);
SignInError signInDenied();
// `waiting`: the account was waiting for the administrator's approval.
SignInError signInExpired(bool waiting);

}  // namespace quillmark
