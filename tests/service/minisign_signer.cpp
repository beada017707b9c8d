/*
 * Signs bytes with the minisign tool: they are written to a file in a temporary folder, minisign
 * writes the detached signature beside it, and that signature file is returned.
 */
#include "tests/service/minisign_signer.hpp"

#include "platform/linux/atomic_file.hpp"
#include "tests/service/file_bytes.hpp"
#include "tests/service/program_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <stdexcept>

namespace quillmark::devservice {

std::string minisignSignature(std::string_view bytes, const std::string& secretKeyPath,
                              const std::string& trustedComment) {
  quillmark::testing::TempDir folder;
  const std::string package = folder.path() + "/package";
  const std::string signature = package + ".minisig";
  writeFileAtomically(package, bytes);
  // -x names the signature output and -t the trusted comment; any nonzero status, -1 for a signal
  // included, throws.
  int status = runProgram({"minisign", "-S", "-s", secretKeyPath, "-m", package, "-x", signature,
                           "-t", trustedComment});
  if (status != 0) {
    throw std::runtime_error("minisign could not sign with " + secretKeyPath + " (status " +
                             std::to_string(status) + ")");
  }
  return readFileBytes(signature);
}

}  // namespace quillmark::devservice
