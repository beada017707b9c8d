/*
 * Builds the HTML pages of the device sign-in: the page for one code, with approve and decline
 * buttons, and the outcome page shown after a decision. All caller text goes through htmlEscape
 * before it enters the markup, both as element text and inside attribute values. page wraps each
 * body in the same document, with the title shown in the head and as the heading.
 */
#include "devservice/verify_page.hpp"

namespace quillmark::devservice {
namespace {

// The title is escaped, but body is inserted as given, so callers escape the text inside it, as
// verifyPage and outcomePage do.
std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>" + htmlEscape(title) + "</title>"
         "<style>body{font-family:sans-serif;max-width:32rem;margin:3rem auto;line-height:1.5}"
         "code{font-size:1.6rem;letter-spacing:.15rem}button{margin-right:.5rem}</style>"
         "</head><body><h1>" + htmlEscape(title) + "</h1>" + body + "</body></html>\n";
}

}  // namespace

std::string htmlEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // Both quote kinds are replaced, so the result may sit inside a double- or single-quoted
    // attribute; e.g. Tom's <b> becomes Tom&#39;s &lt;b&gt;.
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The two buttons share the name "decision", so the posted form carries approve or decline,
// whichever was pressed, beside the code and the typed name.
std::string verifyPage(const std::string& userCode, const std::string& deviceName) {
  return page("Sign in to Quillmark",
              "<p>Quillmark on <strong>" + htmlEscape(deviceName) +
                  "</strong> asks to upload your recordings. Check that it shows this code:</p>"
                  "<p><code>" + htmlEscape(userCode) + "</code></p>"
                  "<form method=\"post\" action=\"/api/device/verify\">"
                  "<input type=\"hidden\" name=\"code\" value=\"" + htmlEscape(userCode) + "\">"
                  "<p><label>Discord name <input name=\"name\" value=\"Player\" required>"
                  "</label></p>"
                  "<button name=\"decision\" value=\"approve\">Approve</button>"
                  "<button name=\"decision\" value=\"decline\">Decline</button>"
                  "</form>");
}

std::string outcomePage(const std::string& title, const std::string& text,
                        const std::string& pendingAccountId) {
  std::string body = "<p>" + htmlEscape(text) + "</p>";
  // The admin form appears only when an account id is given; it posts the standing "approved" for
  // that id to the control interface.
  if (!pendingAccountId.empty()) {
    body += "<form method=\"post\" action=\"/control/accounts/standing\">"
            "<input type=\"hidden\" name=\"account\" value=\"" + htmlEscape(pendingAccountId) +
            "\"><input type=\"hidden\" name=\"standing\" value=\"approved\">"
            "<p>This is the development service: you may act as the admin.</p>"
            "<button>Approve the account as the admin</button></form>";
  }
  return page(title, body);
}

}  // namespace quillmark::devservice
