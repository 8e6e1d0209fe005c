/*
 * Works out the site's base address in layers and opens pages under it when a button is clicked. A
 * candidate from the config file or the environment passes through Take, which replaces the
 * address so far or leaves it. Site keeps the result for the run, the two page addresses are built
 * from it once, and LinkOpen picks one of them by its _link at the click.
 */
#include "core/settings_screen/links.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/file_access.h"
#include "engine/scene/game_object.h"
#include "engine/ui/selectable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace Core {
namespace {

// An http or https address with a host. What else an address may hold is
// Device::OpenURL's to check, when it is opened.
bool IsWebAddress(const std::string& text) {
  auto starts = [&](std::string_view prefix) {
    return text.size() > prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char c) { return p == std::tolower(static_cast<unsigned char>(c)); });
  };
  return starts("https://") || starts("http://");
}

void Take(std::string& site, const std::string& candidate, const std::string& from) {
  std::string value = candidate;
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (!IsWebAddress(value)) {
    engine::log::Warning("{}: the site address must be an http or https address; \"{}\" stays", from, site);
    return;
  }
  site = std::move(value);
}

}  // namespace

std::string LoadSiteAddress(const std::string& configFile) {
  std::string site = kDefaultSiteAddress;
  if (!configFile.empty()) {
    // Read as the saves' settings are (no blocking, no links, bounded): a
    // FIFO or a device at that name must not hang the settings screen.
    const engine::platform::FileRead file = engine::platform::ReadFile(configFile, 64 * 1024);
    if (file.Unreadable()) {
      engine::log::Warning("Config file {} cannot be read ({}); the site address stays \"{}\"", configFile,
                           file.reason, site);
    } else if (file.Ok()) {
      // With exceptions off, malformed JSON comes back as a discarded value, which the next test
      // catches.
      const nlohmann::json config = nlohmann::json::parse(file.Text(), nullptr, /*allow_exceptions=*/false);
      if (config.is_discarded() || !config.is_object()) {
        engine::log::Warning("Config file {} is not a JSON object; the site address stays \"{}\"", configFile, site);
      } else if (const auto it = config.find("siteAddress"); it != config.end()) {
        if (it->is_string()) {
          Take(site, it->get<std::string>(), "Config file " + configFile);
        } else {
          engine::log::Warning("Config file {}: \"siteAddress\" must be a string; it is ignored", configFile);
        }
      }
    }
  }
  // Read last, so it overrides the config file; a refused value leaves whatever was settled
  // before.
  if (const char* env = std::getenv("TARVIX_SITE_ADDRESS"); env != nullptr && *env != '\0') {
    Take(site, env, "TARVIX_SITE_ADDRESS");
  }
  return site;
}

namespace {

const std::string& Site() {
  static const std::string site = LoadSiteAddress(engine::platform::DataFolder() + "/config.json");
  return site;
}

}  // namespace

const std::string& LinksConstants::PrivacyPolicy() {
  static const std::string address = Site() + "/policy";
  return address;
}

const std::string& LinksConstants::TermsOfUse() {
  static const std::string address = Site() + "/terms";
  return address;
}

void LinkOpen::Describe(engine::TypeBuilder<LinkOpen>& t) { t.Field("_link", &LinkOpen::_link); }

void LinkOpen::OnCreate() {
  _button = GetGameObject().GetComponent<engine::Button>();
  if (!_button) {
    engine::log::Warning("LinkOpen on {}: needs a Button on the same object", GetGameObject().Path());
    return;
  }
  listener_ = _button->onClick.Add(this, &LinkOpen::OpenLink);
}

void LinkOpen::OnDestroy() {
  // The button may have been destroyed first, in which case there is no listener left to remove.
  if (engine::Button* button = _button.Get()) button->onClick.Remove(listener_);
}

void LinkOpen::OpenLink() { engine::platform::Device::OpenURL(GetLink()); }

std::string LinkOpen::GetLink() const {
  switch (_link) {
    case Links::TermsOfUse: return LinksConstants::TermsOfUse();
    case Links::PrivacyPolicy: return LinksConstants::PrivacyPolicy();
  }
  throw std::runtime_error("Не хватает ссылки");
}

}  // namespace Core
