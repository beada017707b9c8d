// A program on the window shell for the relaunch test: its first start asks
// the shell to start it anew, the start after that ends with exit status 7.
// Each start appends a line with its arguments to the log named first, and the
// web engine's option when it inherited one; it sets them as the program does.
//   relaunch_probe <log> [more arguments...]
#include "platform/embedded_assets.hpp"
#include "platform/linux/application.hpp"
#include "platform/linux/child_environment.hpp"
#include "platform/linux/process_arguments.hpp"
#include "platform/linux/process_control_service.hpp"
#include "platform/linux/single_instance.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace quillmark;

int main() {
  std::vector<std::string> arguments = processArguments();
  const std::string log = arguments.at(0);
  std::ifstream before(log);
  bool relaunched = before.good();
  std::ostringstream line;
  line << (relaunched ? "again" : "first");
  for (const std::string& argument : arguments) line << " " << argument;
  if (const char* jit = std::getenv("JSC_useJIT")) line << " JSC_useJIT=" << jit;
  std::ofstream(log, std::ios::app) << line.str() << "\n";
  setWebEngineOptions();

  ApplicationContext context = build_context(embeddedAssets());
  context.package.identifier = "io.quillmark.relaunchprobe";
  context.windows.clear();
  ApplicationBuilder builder;
  builder.service(std::make_unique<SingleInstance>([](Application&, auto&, auto&) {}))
      .service(std::make_unique<ProcessControlService>());
  builder.setup([relaunched](Application& application) {
    auto* process = application.service<ProcessControlService>();
    if (relaunched) {
      process->exit(7);
    } else {
      process->relaunch();
    }
  });
  Application::run(builder.build(std::move(context), arguments));
}
