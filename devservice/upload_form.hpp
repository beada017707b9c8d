// The multipart form of one upload, read part by part so that the order in
// which the client wrote its fields is kept, and checked before anything is
// stored: the file (at most 20 MiB), `kind`, `accountKey`, `character` for a
// character file only, `sha256` of the file part, `writtenAt`, and `format`
// ("delta/1" for a delta document).
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::devservice {

constexpr std::size_t kLargestUpload = 20 * 1024 * 1024;

struct UploadPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;
};

struct UploadForm {
  std::vector<UploadPart> parts;  // in the order received

  const UploadPart* part(const std::string& name) const;
  // A text field's value, or empty.
  std::string field(const std::string& name) const;
  bool isDelta() const { return field("format") == "delta/1"; }
  // The parts as the control interface shows them (the file by name and size).
  nlohmann::json describe() const;
};

struct Refusal {
  int status;
  std::string message;
};

// Reads the body; none when it is not a multipart form.
std::optional<UploadForm> readUploadForm(const httplib::Request& req,
                                         const httplib::ContentReader& reader);

// Why the form cannot be taken, or none.
std::optional<Refusal> checkUploadForm(const UploadForm& form);

}  // namespace quillmark::devservice
