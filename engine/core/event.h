#pragma once
// engine::Event<Args...>: a multicast event, the engine's delegate.
//
// - Listeners run in the order they were added.
// - Each Add returns a ListenerId; Remove(id) takes that listener away.
//   A member-function listener can also be removed by identity, (object, method),
//   the way screens drop the hide callbacks they combined earlier.
// - Removing a listener that is not there does nothing.
// - A raise works on the list as it stood when the raise began: listeners added
//   during a raise are first called by the next raise, and listeners removed
//   during a raise are still called by the raise in progress. The list is
//   copied on write, so a raise itself allocates nothing.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Function = std::function<void(Args...)>;

  ListenerId Add(Function fn) { return Insert(std::move(fn), Identity{}); }

  template <class T>
  ListenerId Add(T* object, void (T::*method)(Args...)) {
    return Insert([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); },
                  Identity::Of(object, method));
  }

  void Remove(ListenerId id) {
    EraseFirst([id](const Listener& l) { return l.id == id; });
  }

  // Removes the most recently added listener with this identity, as removing a
  // delegate from a combined one does.
  template <class T>
  void Remove(T* object, void (T::*method)(Args...)) {
    const Identity who = Identity::Of(object, method);
    EraseLast([&who](const Listener& l) { return l.who == who; });
  }

  void Clear() { listeners_.reset(); }
  bool Empty() const { return !listeners_ || listeners_->empty(); }
  std::size_t Count() const { return listeners_ ? listeners_->size() : 0; }

  void Raise(Args... args) const {
    const std::shared_ptr<const List> snapshot = listeners_;
    if (!snapshot) return;
    for (const Listener& l : *snapshot) l.fn(args...);
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

 private:
  // Identifies a member-function listener: the object and the method's bytes.
  struct Identity {
    const void* object = nullptr;
    unsigned char method[2 * sizeof(void*)]{};
    bool valid = false;

    template <class T, class M>
    static Identity Of(T* object, M method) {
      static_assert(sizeof(M) <= sizeof(Identity::method));
      Identity id;
      id.object = object;
      std::memcpy(id.method, &method, sizeof(M));
      id.valid = true;
      return id;
    }
    bool operator==(const Identity& o) const {
      return valid && o.valid && object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
  };
  struct Listener {
    ListenerId id;
    Identity who;
    Function fn;
  };
  using List = std::vector<Listener>;

  ListenerId Insert(Function fn, Identity who) {
    auto next = listeners_ ? std::make_shared<List>(*listeners_) : std::make_shared<List>();
    const ListenerId id = ++lastId_;
    next->push_back({id, who, std::move(fn)});
    listeners_ = std::move(next);
    return id;
  }
  template <class Pred>
  void EraseFirst(Pred pred) {
    if (!listeners_) return;
    for (std::size_t i = 0; i < listeners_->size(); ++i) {
      if (pred((*listeners_)[i])) return EraseAt(i);
    }
  }
  template <class Pred>
  void EraseLast(Pred pred) {
    if (!listeners_) return;
    for (std::size_t i = listeners_->size(); i-- > 0;) {
      if (pred((*listeners_)[i])) return EraseAt(i);
    }
  }
  void EraseAt(std::size_t index) {
    auto next = std::make_shared<List>(*listeners_);
    next->erase(next->begin() + static_cast<std::ptrdiff_t>(index));
    listeners_ = std::move(next);
  }

  std::shared_ptr<const List> listeners_;
  ListenerId lastId_ = 0;
};

}  // namespace engine
