/*
 * Builds the SignInError values a device sign-in ends with, each pairing a short code the screens
 * can test with the text they show.
 */
#include "ui/service/sign_in_errors.hpp"

namespace quillmark {

SignInError signInCancelled() { return SignInError("cancelled", "Sign-in cancelled."); }

SignInError unreadableSignInLink() {
  return SignInError("bad-url", "The service sent a sign-in link the app cannot open.");
}

// Shares the "bad-url" code with unreadableSignInLink(); only the text, which names the foreign
// origin, tells them apart.
SignInError foreignSignInLink(const std::string& origin) {
  return SignInError("bad-url",
                     "The sign-in link points to " + origin + ", not the recordings service.");
}

SignInError signInDenied() {
  return SignInError("denied", "The sign-in was declined, in the browser or by the admin.");
}

// Both cases give the code "expired"; `waiting` only chooses which text is shown.
SignInError signInExpired(bool waiting) {
  if (!waiting) return SignInError("expired", "The sign-in code expired. Try again.");
  return SignInError("expired",
                     "The sign-in code expired while your account waits for approval. Sign in "
                     "again once Tavek has approved you.");
}

}  // namespace quillmark
