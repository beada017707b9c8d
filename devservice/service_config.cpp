/*
 * Validates setting changes given as a JSON object and applies them, and turns the settings back
 * into JSON. updateConfig works on a copy and assigns it to `config` only after every given field
 * has passed, so one bad field leaves all settings as they were. configJson writes the same six
 * keys that updateConfig reads, so a saved object can be read back through updateConfig.
 */
#include "devservice/service_config.hpp"

#include <stdexcept>

namespace quillmark::devservice {
namespace {

// Returns `current` when the field is absent, else the field as an int if it is a JSON integer
// from 1 to `most`; for keepAliveMs with most 3600000, the values 0, 3600001 and 1.5 all throw,
// and 15000 is returned as is.
int positive(const nlohmann::json& fields, const char* name, int current, int most) {
  if (!fields.contains(name)) return current;
  const auto& value = fields.at(name);
  if (!value.is_number_integer() || value.get<int>() < 1 || value.get<int>() > most) {
    throw std::invalid_argument(std::string(name) + " must be a whole number from 1 to " +
                                std::to_string(most) + ".");
  }
  return value.get<int>();
}

}  // namespace

void updateConfig(ServiceConfig& config, const nlohmann::json& fields) {
  ServiceConfig next = config;
  next.deviceInterval = positive(fields, "deviceInterval", config.deviceInterval, 3600);
  next.deviceExpiresIn = positive(fields, "deviceExpiresIn", config.deviceExpiresIn, 86400);
  next.keepAliveMs = positive(fields, "keepAliveMs", config.keepAliveMs, 3600000);
  next.maxStreams = positive(fields, "maxStreams", config.maxStreams, kMostStreams);
  if (fields.contains("newAccounts")) {
    const auto& value = fields.at("newAccounts");
    // A JSON value compared with a string literal is unequal unless it is that very string, so a
    // number, a boolean or null throws here too.
    if (value != "approved" && value != "pending") {
      throw std::invalid_argument("newAccounts must be approved or pending.");
    }
    next.newAccounts = value;
  }
  if (fields.contains("formatAccepted")) {
    if (!fields.at("formatAccepted").is_boolean()) {
      throw std::invalid_argument("formatAccepted must be true or false.");
    }
    next.formatAccepted = fields.at("formatAccepted");
  }
  config = next;
}

nlohmann::json configJson(const ServiceConfig& config) {
  return {{"deviceInterval", config.deviceInterval}, {"deviceExpiresIn", config.deviceExpiresIn},
          {"keepAliveMs", config.keepAliveMs}, {"newAccounts", config.newAccounts},
          {"formatAccepted", config.formatAccepted}, {"maxStreams", config.maxStreams}};
}

}  // namespace quillmark::devservice
