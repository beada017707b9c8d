/*
 * Writes the bytes to a file in a temporary folder, runs minisign to write a .minisig beside it,
 * and returns that signature file's text.
 */
#include "devservice/minisign_signer.hpp"

#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/process_runner.hpp"
#include "tests/support/temp_dir.hpp"

#include <stdexcept>

namespace quillmark::devservice {

std::string minisignSignature(std::string_view bytes, const std::string& secretKeyPath,
                              const std::string& trustedComment) {
  quillmark::testing::TempDir folder;
  const std::string package = folder.path() + "/package";
  const std::string signature = package + ".minisig";
  writeFileAtomically(package, bytes);
  // -x names where the signature is written and -t sets the trusted comment; a non-zero exit
  // throws with minisign's stderr.
  ProcessOutput run = runProcess(
      "minisign", {"-S", "-s", secretKeyPath, "-m", package, "-x", signature, "-t", trustedComment});
  if (run.code != 0) {
    throw std::runtime_error("minisign could not sign with " + secretKeyPath + ": " +
                             run.stderrBytes);
  }
  return files::readFile(signature);
}

}  // namespace quillmark::devservice
