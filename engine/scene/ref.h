#pragma once
// engine::Ref<T>: a weak handle to a scene object, a transform or a component
// (or an interface that a component implements). It tests false once its
// target has been freed by the deferred destroy at the end of a frame.
// Copying is cheap and never allocates; a Ref never keeps its target alive.

#include "engine/scene/object.h"

#include <cstddef>
#include <type_traits>

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) {  // NOLINT(google-explicit-constructor)
    if (const Object* object = target != nullptr ? AsObject(target) : nullptr) {
      target_ = target;
      handle_ = object->Handle();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}  // NOLINT

  T* Get() const { return target_ != nullptr && Object::IsAlive(handle_) ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  void Reset() { *this = Ref(); }
  ObjectHandle Handle() const { return handle_; }

 private:
  static const Object* AsObject(const T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<const Object*>(target);
    } else {
      // An interface implemented by a component.
      return dynamic_cast<const Object*>(target);
    }
  }

  T* target_ = nullptr;
  ObjectHandle handle_{};
};

}  // namespace engine
