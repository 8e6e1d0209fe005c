#pragma once
// ArgumentException: the core's error for an argument a caller must not pass
// (a negative coin amount, say). Its what() is the exact message for the log.

#include <stdexcept>
#include <string>

namespace Core {

class ArgumentException : public std::invalid_argument {
 public:
  explicit ArgumentException(const std::string& message) : std::invalid_argument(message) {}
};

}  // namespace Core
