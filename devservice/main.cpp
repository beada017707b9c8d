// quillmark-devservice: the development recordings service as a program.
//
//   quillmark-devservice [--port N] [--state FOLDER]
//
// Listens on 127.0.0.1:N (47831 by default, the debug build's service root; 0
// picks a free port), keeps its state in FOLDER when given, and prints
// "Listening on http://127.0.0.1:N/" once it accepts requests. Runs until
// SIGINT or SIGTERM.
#include "devservice/dev_service.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr int kDefaultPort = 47831;

int usage(const std::string& problem) {
  std::cerr << "quillmark-devservice: " << problem << "\n"
            << "usage: quillmark-devservice [--port N] [--state FOLDER]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  quillmark::devservice::ServiceOptions options;
  int port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if ((argument == "--port" || argument == "--state") && i + 1 == argc) {
      return usage(argument + " needs a value");
    }
    if (argument == "--port") {
      char* end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 65535) {
        return usage(std::string("not a port: ") + argv[i]);
      }
      port = static_cast<int>(value);
    } else if (argument == "--state") {
      options.stateDir = argv[++i];
    } else if (argument == "--help" || argument == "-h") {
      usage("the development recordings service");
      return 0;
    } else {
      return usage("unknown argument " + argument);
    }
  }

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    quillmark::devservice::DevService service(options);
    service.start(port);
    std::cout << "Listening on " << service.url() << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "quillmark-devservice: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
