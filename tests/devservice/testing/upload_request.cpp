/*
 * Builds the multipart upload forms that the tests send to /api/uploads. It makes a field list in
 * a fixed order, and has helpers that replace, add or drop one field by name. It then posts the
 * file part first and the fields after it in list order. Fields is a vector of pairs rather than a
 * map, so that order survives; the service records the part order and the tests check it.
 */
#include "tests/devservice/testing/upload_request.hpp"

#include "ui/text/coding.hpp"

namespace quillmark::devservice::testing {

// A fixed hex digest, so every upload built from these helpers lands in the same account-key slot
// unless a test replaces the field.
std::string accountKey() { return sha256Hex("WOWACCOUNT"); }

Fields wholeFileFields(const std::string& bytes, const std::string& kind,
                       const std::string& character) {
  // The sha256 field is computed over the same bytes that the file part carries, so posting other
  // bytes with these fields gives a mismatch.
  Fields fields = {{"kind", kind},
                   {"sha256", sha256Hex(bytes)},
                   {"writtenAt", "2026-12-15T19:23:08.123Z"},
                   {"session", "AAAAAAAAAAAAAAAAAAAAAA"},
                   {"clientVersion", "1.15.7.61582"},
                   {"addonVersion", "1.0.0"},
                   {"accountKey", accountKey()}};
  // Character is added only when given, and last, so an account upload has exactly seven fields.
  if (!character.empty()) fields.emplace_back("character", character);
  return fields;
}

Fields deltaFields(const std::string& document, const std::string& kind,
                   const std::string& character) {
  Fields fields = wholeFileFields(document, kind, character);
  // Format goes after every other field, including character.
  fields.emplace_back("format", "delta/1");
  return fields;
}

Fields with(Fields fields, const std::string& name, const std::string& value) {
  for (auto& field : fields) {
    // Only the first field of that name is replaced; a name not present is appended at the end,
    // which is how with(base, "character", ...) adds one.
    if (field.first == name) {
      field.second = value;
      return fields;
    }
  }
  fields.emplace_back(name, value);
  return fields;
}

Fields without(Fields fields, const std::string& name) {
  // Removes every field of that name, not only the first.
  std::erase_if(fields, [&](const auto& field) { return field.first == name; });
  return fields;
}

httplib::Result upload(RunningService& svc, const std::string& token, const Fields& fields,
                       const std::string& bytes, const std::string& fileName) {
  // The file part comes first, and each field part has an empty file name and content type; this
  // is the order the service shows back.
  httplib::MultipartFormDataItems items = {{"file", bytes, fileName, "text/plain"}};
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  return svc.http().Post("/api/uploads", RunningService::bearer(token), items);
}

httplib::Result uploadDelta(RunningService& svc, const std::string& token,
                            const std::string& document, const std::string& kind) {
  return upload(svc, token, deltaFields(document, kind), document, "Quillmark.delta.json");
}

}  // namespace quillmark::devservice::testing
