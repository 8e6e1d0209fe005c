#pragma once
// Links to the maker's web site, opened in the system browser from the
// settings screen: the privacy policy at "<site>/policy" and the terms of use
// at "<site>/terms".
//
// The site's base address is a setting: "https://example.com" by default, then
// the string member "siteAddress" of <data folder>/config.json, then the
// environment variable TARVIX_SITE_ADDRESS when set and not empty. Only an
// http or https address is taken; any other value is reported as a warning
// and the previous one stays. The
// addresses are worked out once, the first time LinksConstants is used.
//
// Opening goes through engine::platform::Device::OpenURL, which refuses an
// address with spaces or control characters and hands the rest to the
// desktop's opener as one argument, never through a shell.
//
// LinkOpen is a component on a button: a click opens the address of its
// `_link`. A `_link` outside the enumeration is a content error reported when
// the button is pressed (std::runtime_error "Не хватает ссылки"); no page opens.
// Main thread only.

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <string>

namespace engine {
class Button;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core {

enum class Links : std::int32_t {
  PrivacyPolicy = 0,
  TermsOfUse = 1,
};

inline constexpr const char* kDefaultSiteAddress = "https://example.com";

// The site's base address without a trailing slash, from the default, the
// config file (empty: none) and the environment, as the header says.
std::string LoadSiteAddress(const std::string& configFile);

class LinksConstants {
 public:
  static const std::string& PrivacyPolicy();  // <site>/policy
  static const std::string& TermsOfUse();     // <site>/terms
};

class LinkOpen final : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LinkOpen>& t);

  // Opens GetLink() in the system browser.
  void OpenLink();
  // The address of `_link`; throws std::runtime_error("Не хватает ссылки") for
  // a value outside the enumeration.
  std::string GetLink() const;
  void SetLink(Links link) { _link = link; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  Links _link = Links::PrivacyPolicy;
  engine::Ref<engine::Button> _button;  // the button on the same object
  engine::ListenerId listener_ = 0;
};

}  // namespace Core
