/*
 * Gathers a multipart upload body into an ordered list of parts through httplib's streaming
 * content reader, then checks those parts against the upload's rules. readUploadForm only collects
 * the parts; checkUploadForm decides, giving the HTTP status and the message of the first rule
 * broken. The rules are checked in the order file, size, kind, accountKey, character, sha256,
 * writtenAt, format.
 */
#include "devservice/upload_form.hpp"

#include "ui/text/coding.hpp"
#include "ui/text/iso_time.hpp"

#include <algorithm>

namespace quillmark::devservice {
namespace {

// Only lower-case hex digits count: 64 digits with one of them upper-case fail, as does a string
// of 63 digits.
bool isHex64(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

// Returns the first part with that name, so later parts of the same name are never looked at.
const UploadPart* UploadForm::part(const std::string& name) const {
  for (const UploadPart& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::string UploadForm::field(const std::string& name) const {
  const UploadPart* p = part(name);
  // A part that carries a file name is not a text field, so asking for it as one gives empty.
  return p == nullptr || !p->fileName.empty() ? std::string() : p->data;
}

nlohmann::json UploadForm::describe() const {
  nlohmann::json described = nlohmann::json::array();
  for (const UploadPart& p : parts) {
    if (p.fileName.empty()) {
      described.push_back({{"name", p.name}, {"value", p.data}});
    } else {
      described.push_back({{"name", p.name}, {"fileName", p.fileName},
                           {"contentType", p.contentType}, {"size", p.data.size()}});
    }
  }
  return described;
}

std::optional<UploadForm> readUploadForm(const httplib::Request& req,
                                         const httplib::ContentReader& reader) {
  if (!req.is_multipart_form_data()) return std::nullopt;
  UploadForm form;
  bool read = reader(
      [&](const httplib::MultipartFormData& header) {
        // Each part header starts a new part with empty data; the data callback that follows
        // appends to the part pushed last.
        form.parts.push_back({header.name, header.filename, header.content_type, ""});
        return true;
      },
      [&](const char* data, std::size_t length) {
        form.parts.back().data.append(data, length);
        // Reading stops once the file is too large to be taken anyway.
        return form.parts.back().data.size() <= kLargestUpload;
      });
  // A failed read is dropped unless the last part grew past kLargestUpload; such a form is kept so
  // that checkUploadForm answers 413 rather than the generic 400 for a missing form.
  if (!read && (form.parts.empty() || form.parts.back().data.size() <= kLargestUpload)) {
    return std::nullopt;
  }
  return form;
}

std::optional<Refusal> checkUploadForm(const UploadForm& form) {
  const UploadPart* file = form.part("file");
  if (file == nullptr || file->fileName.empty()) return Refusal{400, "The upload has no file."};
  if (file->data.size() > kLargestUpload) {
    return Refusal{413, "The file is larger than the 20 MB the service accepts."};
  }
  const std::string kind = form.field("kind");
  if (kind != "account" && kind != "character") {
    return Refusal{400, "The upload's kind must be account or character."};
  }
  if (!isHex64(form.field("accountKey"))) {
    return Refusal{400, "The upload's accountKey must be 64 lower-case hexadecimal digits."};
  }
  bool hasCharacter = form.part("character") != nullptr;
  // A character upload needs a non-empty character field, while an account upload must lack the
  // part entirely, even an empty one.
  if (kind == "character" && form.field("character").empty()) {
    return Refusal{400, "A character upload names its character."};
  }
  if (kind == "account" && hasCharacter) {
    return Refusal{400, "An account upload names no character."};
  }
  // The sent hash is compared as exact text with sha256Hex of the file's bytes.
  if (form.field("sha256") != sha256Hex(file->data)) {
    return Refusal{400, "The upload's sha256 does not match its file."};
  }
  if (!parseIsoTime(form.field("writtenAt"))) {
    return Refusal{400, "The upload's writtenAt is not an ISO-8601 time."};
  }
  const UploadPart* format = form.part("format");
  // Any format part other than "delta/1" is refused; leaving the part out means a whole file.
  if (format != nullptr && !form.isDelta()) {
    return Refusal{400, "The upload format " + format->data + " is not known."};
  }
  return std::nullopt;
}

}  // namespace quillmark::devservice
