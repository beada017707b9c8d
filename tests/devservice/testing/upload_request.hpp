// Uploads as the program sends them: the multipart form with the file part
// first and the fields in the program's order, for a whole file or a delta
// document.
#pragma once

#include "tests/devservice/testing/running_service.hpp"

#include <string>
#include <utility>
#include <vector>

namespace quillmark::devservice::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The game account folder whose key the uploads carry unless a test says otherwise.
std::string accountKey();

// kind, sha256, writtenAt, session, clientVersion, addonVersion, accountKey,
// and character for a character file.
Fields wholeFileFields(const std::string& bytes, const std::string& kind = "account",
                       const std::string& character = "");
// The same over the document's bytes, with format "delta/1" last.
Fields deltaFields(const std::string& document, const std::string& kind = "account",
                   const std::string& character = "");

Fields with(Fields fields, const std::string& name, const std::string& value);
Fields without(Fields fields, const std::string& name);

httplib::Result upload(RunningService& svc, const std::string& token, const Fields& fields,
                       const std::string& bytes, const std::string& fileName = "Quillmark.lua");
httplib::Result uploadDelta(RunningService& svc, const std::string& token,
                            const std::string& document, const std::string& kind = "account");

}  // namespace quillmark::devservice::testing
