#pragma once
// ITextLabel: what CoinsView needs of a text label: set its text. A label
// component of the UI toolkit implements it (or a one-line adapter does), so
// the view depends on nothing else of the toolkit.

#include <string>

namespace Core {

class ITextLabel {
 public:
  virtual ~ITextLabel() = default;
  virtual void SetText(std::string text) = 0;
};

}  // namespace Core
